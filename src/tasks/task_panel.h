// The task panel: the live task entries as a recycling list of TaskItemUI rows, a collect-all
// button and a close button. Opened at start-up and from the home screen; key C resets the task
// entries. Built from the object template "TaskPanel" under the UI root. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/recyclable_list_handler.h"
#include "foundation/ui_component.h"

namespace tintaro {

class TaskItemUI;

class TaskPanel : public UIComponent {
 public:
  static constexpr const char* kTemplate = "TaskPanel";

  // Authored.
  ScrollRect* scrollList = nullptr;
  RectTransform* listContent = nullptr;  // the scroll content, with the layout placing the rows
  std::string rowTemplate = "TaskItem";  // object template of a row; its root carries a TaskItemUI
  Button* oneKeyGetAwardBtn = nullptr;
  Button* closeBtn = nullptr;
  RectTransform* rewardAdButton = nullptr;  // where coin flights of the collect-all start
  Text* scoreText = nullptr;                // shows the amount the collect-all paid

  // A copy of "TaskPanel" under the UI root, or null (logged) without a root or template.
  static TaskPanel* Show(Engine& engine);

  // Sets the row count to the number of entries and redraws every visible row.
  void RefreshAll();
  int RowCount() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void PopulateItem(TaskItemUI& row, int rowIndex);
  void OnCollectAll(int errorCode, const std::optional<std::string>& awards);

  std::unique_ptr<RecyclableListHandler<int>> list_;
};

}  // namespace tintaro
