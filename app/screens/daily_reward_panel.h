// The daily-reward panel: 300 coins once per calendar day, collected with a button whose coins
// burst to the top bar's counter. It opens by itself while today's reward is waiting. Main thread
// only.
#pragma once

#include "foundation/ui_component.h"

namespace tintaro {
class Button;
class DailyReward;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

class DailyRewardPanel : public UIComponent {
 public:
  DailyReward* reward = nullptr;
  Button* collectButton = nullptr;
  bool openAtStart = true;  // opens on its first frame while the day's reward is waiting

  void Open();
  void Close();
  // Pays the day's coins (once per date) and closes.
  void Collect();
  bool IsOpen() const { return open_; }

 protected:
  void Start() override;

 private:
  bool open_ = false;
};

// The panel in `panels`, with its DailyReward manager on `managers`.
DailyRewardPanel& BuildDailyRewardPanel(const Kit& kit, SceneObject& panels, SceneObject& managers);

}  // namespace tintaro::app
