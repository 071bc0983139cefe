/*
 * Shows one task entry as a list row and handles its two buttons. UpdateUI joins the entry with
 * its table row, fills the texts, pictures and progress, and chooses which button is visible. A
 * collect tap goes to the task logic, whose answer lands in OnCollected; that pays the hints and
 * then calls updateListCb.
 */
#include "tasks/task_item_ui.h"

#include <algorithm>
#include <optional>

#include "platform/json.h"
#include "platform/log.h"
#include "tasks/mainx.h"
#include "tasks/tips_panel.h"

namespace tintaro {

void TaskItemUI::Setup(const int& rowIndex) {
  if (populate) populate(*this, rowIndex);
}

void TaskItemUI::UpdateUI(const TaskDataItemPtr& data) {
  if (!data || !Mainx::Exists()) return;
  Mainx& tasks = *Mainx::Instance();
  const TaskCfgItem* row = tasks.Cfg().GetCfgItem(data->task_chain_id, data->task_sub_id);
  // An entry without a table row leaves the display and the handlers as they were.
  if (!row) return;
  // The collected amount belongs to the entry it was collected from.
  if (shown_ != data && hintText) hintText->SetText("");
  shown_ = data;
  const std::string pair =
      std::to_string(data->task_chain_id) + "_" + std::to_string(data->task_sub_id);
  Object().SetName("Task_" + pair);

  if (desText) desText->SetText(row->desc);
  if (icon) icon->SetSprite(tasks.Sprites().GetSprite(row->icon));
  if (taskType)
    taskType->SetSprite(tasks.Sprites().GetSprite(data->task_chain_id == 1 ? "zhu" : "zhi"));
  if (progressText)
    progressText->SetText(std::to_string(data->progress) + "/" +
                          std::to_string(row->target_amount));
  // Progress 3 of 4 gives 0.75. A target of zero or less shows a full bar instead of dividing by
  // it.
  if (progressSlider)
    progressSlider->SetValueWithoutNotify(
        row->target_amount > 0 ? static_cast<float>(data->progress) / row->target_amount : 1.0f);

  // Progress may pass the target, so 5 of 4 is finished too.
  const bool finished = data->progress >= row->target_amount;
  Ref<TaskItemUI> self(this);
  const int chain = data->task_chain_id, sub = data->task_sub_id;
  if (goAheadBtn) {
    goAheadBtn->Object().SetName("TaskGoAhead_" + pair);
    // Replaced on each update, so a tap acts on the entry shown now.
    goAheadBtn->onClick = [self, chain, sub, data] {
      if (!self) return;
      TipsPanel::Show(self->GetEngine(), chain, sub, [self, data] {
        // By the time this runs the row may show another entry, which must not be overwritten with
        // the old one.
        if (self && self->shown_ == data) self->UpdateUI(data);
      });
    };
    goAheadBtn->Object().SetActive(!finished);
  }
  if (getAwardBtn) {
    getAwardBtn->Object().SetName("TaskCollect_" + pair);
    getAwardBtn->onClick = [self, chain, sub] {
      if (!self || !Mainx::Exists()) return;
      Mainx::Instance()->Logic().GetAward(chain, sub, [self](int code, std::string award) {
        if (self) self->OnCollected(code, award);
      });
    };
    // With a target of 4, progress 3 shows only the go-ahead button, 4 only the collect button,
    // and once the award is collected neither is shown.
    getAwardBtn->Object().SetActive(finished && data->award_is_get == 0);
  }
}

void TaskItemUI::OnCollected(int errorCode, const std::string& award) {
  Log::Info("errorCode\xEF\xBC\x9A " + std::to_string(errorCode) + ", award: " + award);
  if (errorCode != 0) return;
  std::optional<JsonValue> value = JsonValue::Parse(award);
  // The conditional yields a temporary, and binding it to the reference keeps it alive to the end
  // of the method.
  const JsonValue& hint = value ? (*value)["hint"] : JsonValue();
  std::string amountText = hint.IsString() ? hint.AsString() : hint.IsNull() ? "" : hint.Dump();
  if (hintText) hintText->SetText(amountText);
  const int amount = static_cast<int>(JsonValue(amountText).AsInt());
  // Pay refuses zero and negative amounts itself.
  if (Mainx::Exists()) Mainx::Instance()->Pay("hints", amount, rewardAdButton);
  // Runs whatever Pay answered, and last, because a refresh may bind this row to another entry and
  // blank the hint text.
  if (updateListCb) updateListCb();
}

}  // namespace tintaro
