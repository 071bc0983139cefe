// The player's live task entries (the active sub-tasks, their progress and whether their award was
// collected), kept as one JSON text under "TASK_DATA" in the preferences store and written after
// every change. Entries are shared objects: the task logic changes an entry it got from GetData and
// hands the same object back to AddOrUpdateData. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tintaro {

class Prefs;

struct TaskDataItem {
  int task_chain_id = 0;
  int task_sub_id = 0;
  int progress = 0;  // may pass the target
  std::int16_t award_is_get = 0;
};

using TaskDataItemPtr = std::shared_ptr<TaskDataItem>;

class TaskData {
 public:
  static constexpr const char* kPrefsKey = "TASK_DATA";
  // Where an unreadable "TASK_DATA" text is kept for inspection.
  static constexpr const char* kDamagedPrefsKey = "TASK_DATA_DAMAGED";
  static constexpr const char* kDefaultText =
      "[{'task_chain_id':1,'task_sub_id':1,'progress':0,'award_is_get':0}]";

  explicit TaskData(Prefs& prefs) : prefs_(prefs) {}

  // Reads "TASK_DATA" (or the default text), passes each entry in order to AddOrUpdateData, then
  // calls `cb` before returning.
  void GetTaskDataFromDB(const std::function<void()>& cb);
  // Replaces the first entry of the same pair in place, or appends; sorts by chain id; saves.
  void AddOrUpdateData(TaskDataItemPtr itemData);
  // The first entry of that pair, or null.
  TaskDataItemPtr GetData(int chainId, int subId) const;
  // Removes the first entry of that pair and saves; nothing at all when there is none.
  void RemoveData(int chainId, int subId);
  // Deletes "TASK_DATA", empties the list and reads it again: the single default entry, saved.
  void ResetData(const std::function<void()>& cb);
  // The live list, in order.
  const std::vector<TaskDataItemPtr>& taskDatas() const { return m_taskDatas; }

  // The list as stored: compact JSON, members in field order.
  std::string ToJsonText() const;

 private:
  void SaveDataToDB();

  Prefs& prefs_;
  std::vector<TaskDataItemPtr> m_taskDatas;
  // While the stored entries are read back: each still goes through AddOrUpdateData, but the
  // store is written once at the end, not once per entry.
  bool loading_ = false;
};

}  // namespace tintaro
