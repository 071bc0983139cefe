// The tips panel: two ways to advance one task entry, one progress step or finishing it at once,
// and a close button. Lives for one action. Built from the object template "TipsPanel" under the
// UI root. Main thread only.
#pragma once

#include <functional>

#include "foundation/ui_component.h"

namespace tintaro {

class TipsPanel : public UIComponent {
 public:
  static constexpr const char* kTemplate = "TipsPanel";

  // Authored.
  Button* closeBtn = nullptr;
  Button* addProgressBtn = nullptr;
  Button* onekeyBtn = nullptr;

  int m_taskChainId = 0;
  int m_tasksubId = 0;
  // Runs after progress was added.
  std::function<void()> updateTaskDataCb;

  // A copy of "TipsPanel" under the UI root acting on (chainId, subId), or null (logged).
  static TipsPanel* Show(Engine& engine, int chainId, int subId, std::function<void()> cb);
  void Init(int chainId, int subId, std::function<void()> cb);

 protected:
  void Start() override;

 private:
  void Advance(bool finish);
};

}  // namespace tintaro
