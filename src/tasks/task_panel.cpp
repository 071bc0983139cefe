/*
 * Draws the task entries owned by Mainx's logic in recycled rows and pays out a collect-all. The
 * list itself stores only the indices 0 to n - 1, and PopulateItem looks up the entry when a row
 * is placed, so a row's content follows the order of the entries. Whatever changes the entries has
 * to end in RefreshAll, which the reset key, the collect-all and each row's updateListCb do.
 */
#include "tasks/task_panel.h"

#include <numeric>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/services.h"
#include "tasks/award_panel.h"
#include "tasks/global_obj.h"
#include "tasks/mainx.h"
#include "tasks/task_item_ui.h"

namespace tintaro {
namespace {

// A count of 3 gives 0, 1, 2; a negative count gives no rows.
std::vector<int> RowIndices(int count) {
  std::vector<int> rows(static_cast<std::size_t>(std::max(count, 0)));
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

// Without a Mainx instance the panel still opens, with an empty list.
int EntryCount() {
  return Mainx::Exists() ? static_cast<int>(Mainx::Instance()->Logic().taskDatas().size()) : 0;
}

}  // namespace

TaskPanel* TaskPanel::Show(Engine& engine) {
  SceneObject* copy = GlobalObj::InstantiateUnderCanvas(engine, kTemplate);
  return copy ? copy->GetComponent<TaskPanel>() : nullptr;
}

void TaskPanel::Start() {
  if (scrollList && listContent) {
    list_ = std::make_unique<RecyclableListHandler<int>>(RowIndices(EntryCount()), rowTemplate,
                                                         *listContent, *scrollList);
    Ref<TaskPanel> self(this);
    // Set before Setup, so that the rows created there already have their populate callback.
    list_->OnListItemCreated = [self](RecyclableListItem<int>& item) {
      auto* row = dynamic_cast<TaskItemUI*>(&item);
      if (!row) return;
      row->populate = [self](TaskItemUI& placed, int rowIndex) {
        if (self) self->PopulateItem(placed, rowIndex);
      };
    };
    list_->Setup();
  }
  Ref<TaskPanel> self(this);
  if (closeBtn)
    closeBtn->onClick = [self] {
      if (self) self->GetEngine().Destroy(self->Object());
    };
  if (oneKeyGetAwardBtn)
    oneKeyGetAwardBtn->onClick = [self] {
      if (!self || !Mainx::Exists()) return;
      Mainx::Instance()->Logic().OneKeyGetAward(
          [self](int code, std::optional<std::string> awards) {
            if (self) self->OnCollectAll(code, awards);
          });
    };
}

void TaskPanel::Update() {
  UISystem* ui = GetEngine().Services().ui.get();
  if (!ui || !ui->Input().GetKeyDown(Key::C) || !Mainx::Exists()) return;
  Ref<TaskPanel> self(this);
  Mainx::Instance()->Logic().Data().ResetData([self] {
    if (self) self->RefreshAll();
  });
}

void TaskPanel::RefreshAll() {
  if (!list_) return;
  // Indices need replacing only when their number changes. Collecting an entry that has a
  // successor and opens nothing keeps the count, so a redraw is enough; if it also opens a chain,
  // one entry becomes two and {0} becomes {0, 1}.
  const int count = EntryCount();
  if (count == static_cast<int>(list_->DataObjects().size()))
    list_->Refresh();
  else
    list_->UpdateDataObjects(RowIndices(count));
}

int TaskPanel::RowCount() const {
  return list_ ? static_cast<int>(list_->DataObjects().size()) : 0;
}

void TaskPanel::PopulateItem(TaskItemUI& row, int rowIndex) {
  if (!Mainx::Exists()) return;
  const auto& entries = Mainx::Instance()->Logic().taskDatas();
  // The entries can shrink before the list is refreshed, so an index may briefly point past their
  // end; the row then keeps what it shows.
  if (rowIndex < 0 || rowIndex >= static_cast<int>(entries.size())) return;
  row.UpdateUI(entries[static_cast<std::size_t>(rowIndex)]);
  Ref<TaskPanel> self(this);
  row.updateListCb = [self] {
    if (self) self->RefreshAll();
  };
}

// The collect-all pays the sum of the collected "gold" as coins: its result carries that member
// only (a single collect pays "hint" as hints).
void TaskPanel::OnCollectAll(int errorCode, const std::optional<std::string>& awards) {
  Log::Info("errorCode\xEF\xBC\x9A " + std::to_string(errorCode) +
            ", award: " + awards.value_or(""));
  if (errorCode != 0 || !awards) return;
  std::optional<JsonValue> result = JsonValue::Parse(*awards);
  // A result that cannot be parsed counts as 0.
  const int amount = result ? static_cast<int>((*result)["gold"].AsInt()) : 0;
  if (scoreText) scoreText->SetText(std::to_string(amount));
  if (Mainx::Exists()) Mainx::Instance()->Pay("coins", amount, rewardAdButton);
  AwardPanel::Show(GetEngine(), *awards);
  // The logic has already replaced the collected entries by now, so this redraw shows their
  // successors.
  RefreshAll();
}

}  // namespace tintaro
