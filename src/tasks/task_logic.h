// The rules of the task chains: progress on an active sub-task, collecting one award or every
// finished one at once, and the chains' advance after a collection (the next sub-task, and the
// chains a row opens). Pays nothing itself: callers read the award text and give the currency.
// Every operation calls its callback synchronously, exactly once, before it returns. Main thread
// only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tasks/task_data.h"

namespace tintaro {

class GameManager;
class Prefs;
class TaskCfg;

class TaskLogic {
 public:
  // Result codes.
  static constexpr int kSuccess = 0;
  static constexpr int kNotFound = -1;  // no entry, no row, or nothing to collect
  static constexpr int kAlreadyCollected = -2;

  TaskLogic(TaskCfg& cfg, Prefs& prefs) : cfg_(cfg), m_taskData(prefs) {}

  const std::vector<TaskDataItemPtr>& taskDatas() const { return m_taskData.taskDatas(); }
  TaskData& Data() { return m_taskData; }

  void GetTaskData(const std::function<void()>& cb) { m_taskData.GetTaskDataFromDB(cb); }
  // Adds to the entry's progress (no upper bound); `finished`: progress reached the target.
  void AddProgress(int chainId, int subId, int deltaProgress,
                   const std::function<void(int code, bool finished)>& cb);
  // Marks the entry collected, advances its chain and answers the row's award text ("{}" on a
  // failure). Does not compare progress with the target: offered only for finished entries.
  void GetAward(int chainId, int subId, const std::function<void(int code, std::string award)>& cb);
  // Collects every finished, uncollected entry of a snapshot of the list and answers {"gold":sum};
  // -1 and no text when the sum is 0.
  void OneKeyGetAward(const std::function<void(int code, std::optional<std::string> awards)>& cb);
  void ResetAll(const std::function<void()>& cb) { m_taskData.ResetData(cb); }
  // Logs "Category {0} has {1} completed levels." for each category of the catalogue.
  void GetCompletedLevelsForAllCategories(GameManager& gameManager) const;

 private:
  void GoNext(int chainId, int subId);

  TaskCfg& cfg_;
  TaskData m_taskData;
};

}  // namespace tintaro
