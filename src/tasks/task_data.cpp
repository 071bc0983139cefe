#include "tasks/task_data.h"

#include <algorithm>
#include <optional>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tintaro {
namespace {
constexpr const char* kTag = "[TaskData] ";
}  // namespace

void TaskData::GetTaskDataFromDB(const std::function<void()>& cb) {
  std::string text = prefs_.HasKey(kPrefsKey) ? prefs_.GetString(kPrefsKey) : kDefaultText;
  std::string error;
  std::optional<JsonValue> root = JsonValue::Parse(text, &error);
  if (!root || !root->IsArray()) {
    // Without this the player would have no task ever again: keep the text, start over.
    Log::Error(std::string(kTag) + "The stored task entries cannot be read" +
               (error.empty() ? "" : " (" + error + ")") + "; kept them under " + kDamagedPrefsKey +
               " and started from the first task");
    prefs_.SetString(kDamagedPrefsKey, text);
    root = JsonValue::Parse(kDefaultText);
  }
  loading_ = true;
  for (const JsonValue& entry : root->Items()) {
    if (!entry.IsObject()) continue;
    auto item = std::make_shared<TaskDataItem>();
    item->task_chain_id = static_cast<int>(entry["task_chain_id"].AsInt());
    item->task_sub_id = static_cast<int>(entry["task_sub_id"].AsInt());
    item->progress = static_cast<int>(entry["progress"].AsInt());
    item->award_is_get = static_cast<std::int16_t>(entry["award_is_get"].AsInt());
    AddOrUpdateData(std::move(item));
  }
  loading_ = false;
  // The list as read goes to the store in one write, and none when it is what was stored (each
  // entry's own write cost a file write and sync on the main thread at every start).
  SaveDataToDB();
  if (cb) cb();
}

void TaskData::AddOrUpdateData(TaskDataItemPtr itemData) {
  if (!itemData) return;
  auto same = std::find_if(m_taskDatas.begin(), m_taskDatas.end(), [&](const TaskDataItemPtr& e) {
    return e->task_chain_id == itemData->task_chain_id && e->task_sub_id == itemData->task_sub_id;
  });
  if (same != m_taskDatas.end())
    *same = std::move(itemData);
  else
    m_taskDatas.push_back(std::move(itemData));
  // Stable, so entries of one chain keep their order from run to run.
  std::stable_sort(m_taskDatas.begin(), m_taskDatas.end(),
                   [](const TaskDataItemPtr& a, const TaskDataItemPtr& b) {
                     return a->task_chain_id < b->task_chain_id;
                   });
  SaveDataToDB();
}

TaskDataItemPtr TaskData::GetData(int chainId, int subId) const {
  for (const TaskDataItemPtr& entry : m_taskDatas)
    if (entry->task_chain_id == chainId && entry->task_sub_id == subId) return entry;
  return nullptr;
}

void TaskData::RemoveData(int chainId, int subId) {
  auto it = std::find_if(m_taskDatas.begin(), m_taskDatas.end(), [&](const TaskDataItemPtr& e) {
    return e->task_chain_id == chainId && e->task_sub_id == subId;
  });
  if (it == m_taskDatas.end()) return;
  m_taskDatas.erase(it);
  SaveDataToDB();
}

void TaskData::ResetData(const std::function<void()>& cb) {
  prefs_.DeleteKey(kPrefsKey);
  m_taskDatas.clear();
  GetTaskDataFromDB(cb);
}

std::string TaskData::ToJsonText() const {
  JsonValue list = JsonValue::MakeArray();
  for (const TaskDataItemPtr& entry : m_taskDatas) {
    JsonValue item = JsonValue::MakeObject();
    item.Set("task_chain_id", entry->task_chain_id);
    item.Set("task_sub_id", entry->task_sub_id);
    item.Set("progress", entry->progress);
    item.Set("award_is_get", static_cast<int>(entry->award_is_get));
    list.Append(std::move(item));
  }
  return list.Dump();
}

void TaskData::SaveDataToDB() {
  if (loading_) return;
  prefs_.SetString(kPrefsKey, ToJsonText());
  // Task steps are rare and each one must survive a crash: write through at once (the store
  // writes only when the text changed).
  prefs_.Save();
}

}  // namespace tintaro
