/*
 * Moves task entries along their chains: an entry gains progress, is collected once, and then
 * gives way to its successor and to the entries its row opens. The changing state sits in
 * m_taskData, while cfg_ supplies the target, award and open_chain of each chain and sub-task
 * pair. Both ways of collecting set award_is_get to 1 before they call GoNext, which does nothing
 * for an entry not marked so.
 */
#include "tasks/task_logic.h"

#include <charconv>

#include "coloring/game_manager.h"
#include "platform/json.h"
#include "platform/log.h"
#include "tasks/task_cfg.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[TaskLogic] ";

// The whole text must be one number that fits an int: "12" gives 12 and "-3" gives -3, while
// "12x", " 12", "+3" and an empty text give nullopt.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The award's "gold" as a whole number; an award without it (or not JSON) counts 0.
int GoldOf(const std::string& award) {
  std::optional<JsonValue> value = JsonValue::Parse(award);
  if (!value || !value->Has("gold")) return 0;
  return static_cast<int>((*value)["gold"].AsInt());
}

// Only the ids are set; progress and the collected mark start at TaskDataItem's own defaults.
TaskDataItemPtr FreshEntry(int chainId, int subId) {
  auto entry = std::make_shared<TaskDataItem>();
  entry->task_chain_id = chainId;
  entry->task_sub_id = subId;
  return entry;
}

}  // namespace

void TaskLogic::AddProgress(int chainId, int subId, int deltaProgress,
                            const std::function<void(int, bool)>& cb) {
  TaskDataItemPtr entry = m_taskData.GetData(chainId, subId);
  if (!entry) {
    cb(kNotFound, false);
    return;
  }
  entry->progress += deltaProgress;
  m_taskData.AddOrUpdateData(entry);
  // The new progress is already stored here, so without a row the answer is kNotFound although the
  // entry has changed.
  const TaskCfgItem* row = cfg_.GetCfgItem(entry->task_chain_id, entry->task_sub_id);
  if (!row) {
    cb(kNotFound, false);
    return;
  }
  // A step may overshoot: 2 plus 3 against a target of 3 gives 5, which counts as finished.
  cb(kSuccess, entry->progress >= row->target_amount);
}

void TaskLogic::GetAward(int chainId, int subId, const std::function<void(int, std::string)>& cb) {
  TaskDataItemPtr entry = m_taskData.GetData(chainId, subId);
  if (!entry) {
    cb(kNotFound, "{}");
    return;
  }
  if (entry->award_is_get != 0) {
    cb(kAlreadyCollected, "{}");
    return;
  }
  // An entry without a row has no award to give: it stays uncollected.
  const TaskCfgItem* row = cfg_.GetCfgItem(chainId, subId);
  if (!row) {
    cb(kNotFound, "{}");
    return;
  }
  // The text is copied before the chain moves on, and the callback runs last, so a list redrawn
  // from it already shows the successor.
  std::string award = row->award;
  entry->award_is_get = 1;
  m_taskData.AddOrUpdateData(entry);
  GoNext(chainId, subId);
  cb(kSuccess, award);
}

void TaskLogic::OneKeyGetAward(const std::function<void(int, std::optional<std::string>)>& cb) {
  // This must be a copy of the list: GoNext removes and adds entries while the loop runs. Entries
  // that it opens are therefore not visited in this pass.
  const std::vector<TaskDataItemPtr> snapshot = m_taskData.taskDatas();
  int sum = 0;
  for (const TaskDataItemPtr& entry : snapshot) {
    // Entries without a row are left alone and count 0.
    const TaskCfgItem* row = cfg_.GetCfgItem(entry->task_chain_id, entry->task_sub_id);
    if (!row || entry->progress < row->target_amount || entry->award_is_get != 0) continue;
    entry->award_is_get = 1;
    m_taskData.AddOrUpdateData(entry);
    int gold = GoldOf(row->award);
    GoNext(entry->task_chain_id, entry->task_sub_id);
    sum += gold;
  }
  if (sum <= 0) {
    cb(kNotFound, std::nullopt);
    return;
  }
  JsonValue awards = JsonValue::MakeObject();
  awards.Set("gold", sum);
  cb(kSuccess, awards.Dump());
}

// Replaces a collected entry by sub-task subId + 1. When that has no row, the entry is just
// removed and the chain ends. Either way the row's open_chain is then followed, so a chain's last
// sub-task can still open others.
void TaskLogic::GoNext(int chainId, int subId) {
  TaskDataItemPtr entry = m_taskData.GetData(chainId, subId);
  if (!entry || entry->award_is_get != 1) return;
  const TaskCfgItem* row = cfg_.GetCfgItem(chainId, subId);
  const TaskCfgItem* next = cfg_.GetCfgItem(chainId, subId + 1);
  m_taskData.RemoveData(chainId, subId);
  if (next) m_taskData.AddOrUpdateData(FreshEntry(chainId, subId + 1));
  if (!row || row->open_chain.empty()) return;

  // Malformed pieces are logged and skipped; the others still open.
  std::string_view rest = row->open_chain;
  // One piece per turn: "2|1,3|1" opens sub-task 1 of chain 2, then sub-task 1 of chain 3. A
  // trailing comma leaves an empty last piece, which is logged like other malformed ones.
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    std::size_t bar = piece.find('|');
    std::optional<int> openChain =
        bar == std::string_view::npos ? std::nullopt : ParseInt(piece.substr(0, bar));
    std::optional<int> openSub =
        bar == std::string_view::npos ? std::nullopt : ParseInt(piece.substr(bar + 1));
    if (openChain && openSub)
      m_taskData.AddOrUpdateData(FreshEntry(*openChain, *openSub));
    else
      Log::Error(std::string(kTag) + "Skipped the piece \"" + std::string(piece) +
                 "\" of open_chain \"" + row->open_chain + "\" of chain " +
                 std::to_string(chainId) + " sub-task " + std::to_string(subId) +
                 ": it is not two numbers joined by |");
    // Must come before the step below: npos + 1 wraps to 0, so nothing would be removed and the
    // last piece would repeat forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

void TaskLogic::GetCompletedLevelsForAllCategories(GameManager& gameManager) const {
  for (const CategoryData& category : gameManager.Categories()) {
    int completed = 0;
    // The order of the tests matters: null levels are skipped first, and save data is requested
    // only for levels that IsLevelPlaying accepts.
    for (const auto& level : category.levels)
      if (level && gameManager.IsLevelPlaying(level->Id()) &&
          gameManager.GetLevelSaveData(level->Id()).isCompleted)
        ++completed;
    Log::Info("Category " + category.displayName + " has " + std::to_string(completed) +
              " completed levels.");
  }
}

}  // namespace tintaro
