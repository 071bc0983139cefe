/*
 * Turns the task table's JSON into a map of chains, each a map of sub-task rows. LoadCfg fetches
 * the text and hands it to LoadCfgText, which empties the table and fills it row by row, passing
 * over bad rows without giving up the rest. GetCfgItem returns pointers into that map, so another
 * load makes earlier ones invalid.
 */
#include "tasks/task_cfg.h"

#include <optional>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[TaskCfg] ";

int IntMember(const JsonValue& row, std::string_view name) {
  return static_cast<int>(row[name].AsInt());
}

// The award is a JSON text inside a string; a row written with the object itself is taken too.
std::string TextMember(const JsonValue& row, std::string_view name) {
  const JsonValue& value = row[name];
  if (value.IsObject() || value.IsArray()) return value.Dump();
  // A number is taken as its digits, so a member written as 5 reads the same as "5".
  if (value.IsNumber()) return value.Dump();
  return value.AsString();
}

}  // namespace

bool TaskCfg::LoadCfg() {
  // Cleared here too, because a missing resource returns before LoadCfgText and must not leave the
  // old rows.
  m_cfg.clear();
  std::optional<std::string> text = resources_ ? resources_->LoadText(kResourceName) : std::nullopt;
  if (!text) {
    Log::Error(std::string(kTag) + "The task table \"" + kResourceName + "\" cannot be read");
    return false;
  }
  return LoadCfgText(*text);
}

bool TaskCfg::LoadCfgText(const std::string& text) {
  m_cfg.clear();
  std::string error;
  std::optional<JsonValue> root = JsonValue::Parse(text, &error);
  if (!root || !root->IsArray()) {
    Log::Error(std::string(kTag) + "The task table is not a JSON array" +
               (error.empty() ? "" : " (" + error + ")"));
    return false;
  }
  for (const JsonValue& row : root->Items()) {
    if (!row.IsObject()) {
      Log::Error(std::string(kTag) + "Skipped a task row that is not an object: " + row.Dump());
      continue;
    }
    TaskCfgItem item;
    item.task_chain_id = IntMember(row, "task_chain_id");
    item.task_sub_id = IntMember(row, "task_sub_id");
    item.icon = TextMember(row, "icon");
    item.desc = TextMember(row, "desc");
    item.task_target = TextMember(row, "task_target");
    item.target_amount = IntMember(row, "target_amount");
    item.award = TextMember(row, "award");
    item.open_chain = TextMember(row, "open_chain");
    // The first row of a chain creates its inner map: chain 2, sub-task 1 lands in m_cfg[2][1].
    auto& chain = m_cfg[item.task_chain_id];
    // Tested before the insert so that the repeat is reported; emplace alone would keep the first
    // row silently.
    if (chain.count(item.task_sub_id)) {
      Log::Error(std::string(kTag) + "Refused a second row for chain " +
                 std::to_string(item.task_chain_id) + " sub-task " +
                 std::to_string(item.task_sub_id) + "; the first one is kept");
      continue;
    }
    chain.emplace(item.task_sub_id, std::move(item));
  }
  // Skipped rows do not make the load fail.
  return true;
}

const TaskCfgItem* TaskCfg::GetCfgItem(int chainId, int taskSubId) const {
  // Uses find rather than [], so asking for an unknown chain adds nothing to the table.
  auto chain = m_cfg.find(chainId);
  if (chain == m_cfg.end()) return nullptr;
  auto row = chain->second.find(taskSubId);
  return row == chain->second.end() ? nullptr : &row->second;
}

}  // namespace tintaro
