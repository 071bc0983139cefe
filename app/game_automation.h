// The game-level commands of the headless driver over the main scene: levels picked through the
// game manager, taps on picture pixels, palette clicks, and the game's part of the state dump.
// Main thread only.
#pragma once

#include "headless_driver.h"
#include "main_scene.h"

namespace tintaro {
class Engine;
}

namespace tintaro::app {

class AppAutomation : public GameAutomation {
 public:
  explicit AppAutomation(Engine& engine) : engine_(engine) {}
  // The parts of the main scene now loaded (none while the splash shows).
  void SetScene(const MainSceneParts* parts) { parts_ = parts; }

  bool SelectLevel(int category, int level, std::string& error) override;
  std::optional<Vec2> ScreenPointOfPicturePixel(int px, int py, std::string& error) override;
  bool SelectColor(int index, std::string& error) override;
  bool LevelLoading() override;
  bool LevelShown(std::string& error) override;
  bool ContentLoading() override;
  int ConnectionChecksDone() override;
  bool ConnectionCheckRunning() override;
  void DescribeState(JsonValue& dump) override;
  bool StartReplayExport(const std::string& file, std::string& error) override;
  bool ReplayExportRunning(std::string& error) override;
  bool StartImport(const std::string& file, std::string& error) override;
  bool ImportRunning() override;

 private:
  bool SceneReady(std::string& error) const;

  Engine& engine_;
  const MainSceneParts* parts_ = nullptr;
  std::string pendingReplay_;
  bool replayDone_ = false;
  std::string replayError_;
};

}  // namespace tintaro::app
