/*
 * Adds progress to a single task entry at the press of a button and closes with that press. Show
 * hands the ids and the callback to Init, and Advance reads them later, so Init has to run before
 * a button is pressed.
 */
#include "tasks/tips_panel.h"

#include "tasks/global_obj.h"
#include "tasks/mainx.h"

namespace tintaro {

TipsPanel* TipsPanel::Show(Engine& engine, int chainId, int subId, std::function<void()> cb) {
  SceneObject* copy = GlobalObj::InstantiateUnderCanvas(engine, kTemplate);
  TipsPanel* panel = copy ? copy->GetComponent<TipsPanel>() : nullptr;
  if (panel) panel->Init(chainId, subId, std::move(cb));
  return panel;
}

void TipsPanel::Init(int chainId, int subId, std::function<void()> cb) {
  m_taskChainId = chainId;
  m_tasksubId = subId;
  updateTaskDataCb = std::move(cb);
}

void TipsPanel::Start() {
  Ref<TipsPanel> self(this);
  if (closeBtn)
    closeBtn->onClick = [self] {
      if (self) self->GetEngine().Destroy(self->Object());
    };
  if (addProgressBtn)
    addProgressBtn->onClick = [self] {
      if (self) self->Advance(false);
    };
  if (onekeyBtn)
    onekeyBtn->onClick = [self] {
      if (self) self->Advance(true);
    };
}

// The panel goes at the end of the frame, so the answer below still reaches the callback.
void TipsPanel::Advance(bool finish) {
  GetEngine().Destroy(Object());
  if (!Mainx::Exists()) return;
  Mainx& tasks = *Mainx::Instance();
  int delta = 1;
  if (finish) {
    const TaskCfgItem* row = tasks.Cfg().GetCfgItem(m_taskChainId, m_tasksubId);
    if (!row) return;
    // The full target is added to what is there: an entry at 2 of 3 ends at 5, still finished.
    delta = row->target_amount;
  }
  // The answer captures a copy of the callback, so it needs nothing from the panel. It runs
  // whatever the result code is.
  std::function<void()> cb = updateTaskDataCb;
  tasks.Logic().AddProgress(m_taskChainId, m_tasksubId, delta, [cb](int, bool) {
    if (cb) cb();
  });
}

}  // namespace tintaro
