// The task start-up: owns the task table, the task logic and the sprite cache for the whole run;
// when first activated it finds the UI root "Canvas", loads the table and the stored entries and
// opens the task panel. Also the tasks' seams to the rest of the app: the currency payments and
// the coin flight. A scene singleton; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton_component.h"
#include "tasks/sprite_manager.h"
#include "tasks/task_cfg.h"
#include "tasks/task_logic.h"

namespace tintaro {

class Prefs;
class RectTransform;
class Resources;

class Mainx : public SingletonComponent<Mainx> {
 public:
  // The child of the UI root that holds flying coins; moved last so that coins draw above panels.
  static constexpr const char* kCoinContainerName = "CoinAnimationContainer1";

  Mainx();
  ~Mainx() override;

  // Authored (set before the creation step); null: the engine's services.
  Prefs* prefs = nullptr;
  Resources* resources = nullptr;
  bool openPanelAtStart = true;
  std::string canvasName = "Canvas";  // the scene object the panels open under
  // Flies `amount` of a currency from `from` to its balance; the app connects it to the coin
  // animations. Unset, awards are paid without a flight.
  std::function<void(const std::string& currencyId, int amount, RectTransform* from)> playFlyCoin;

  TaskCfg& Cfg() { return *cfg_; }
  TaskLogic& Logic() { return *logic_; }
  SpriteManager& Sprites() { return *sprites_; }

  // Gives `amount` of a currency and flies coins from `from`; false when nothing could be paid.
  bool Pay(const std::string& currencyId, int amount, RectTransform* from);
  // The names of the open task panels ("TaskPanel", "TipsPanel", "AwardPanel") in drawing order.
  std::vector<std::string> OpenPanels() const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  std::unique_ptr<TaskCfg> cfg_;
  std::unique_ptr<TaskLogic> logic_;
  std::unique_ptr<SpriteManager> sprites_;
  std::unique_ptr<Prefs> fallbackPrefs_;
};

}  // namespace tintaro
