// One row of the task panel: the task's description, icon, chain badge ("zhu" for chain 1, "zhi"
// for the others), progress as "3/5" and a bar, and a go-ahead button (unfinished: opens the tips
// panel) or a collect button (finished: collects the award and pays its hints). Its buttons are
// named after the entry ("TaskGoAhead_1_2", "TaskCollect_1_2") so scripts can press them. Main
// thread only.
#pragma once

#include <functional>

#include "foundation/clickable_list_item.h"
#include "tasks/task_data.h"

namespace tintaro {

class TaskItemUI : public RecyclableListItem<int> {
 public:
  // Authored.
  Text* desText = nullptr;
  Text* progressText = nullptr;
  Button* goAheadBtn = nullptr;
  Button* getAwardBtn = nullptr;
  Slider* progressSlider = nullptr;
  Image* icon = nullptr;
  Image* taskType = nullptr;
  RectTransform* rewardAdButton = nullptr;  // where the coin flight of a collect starts
  Text* hintText = nullptr;                 // shows the collected amount

  // Set by the panel: refreshes the whole list; places an entry in this row.
  std::function<void()> updateListCb;
  std::function<void(TaskItemUI& row, int rowIndex)> populate;

  // Fills the row from an entry; a row whose entry has no table row keeps its content.
  void UpdateUI(const TaskDataItemPtr& data);
  // The entry shown, or null.
  const TaskDataItemPtr& Shown() const { return shown_; }

  void Initialize(const int&) override {}
  void Setup(const int& rowIndex) override;
  void Refresh(const int& rowIndex) override { Setup(rowIndex); }
  void Removed() override { shown_.reset(); }

 private:
  void OnCollected(int errorCode, const std::string& award);

  TaskDataItemPtr shown_;
};

}  // namespace tintaro
