// The authored app: where its assets and content are, and the scenes it is made of.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "options.h"

namespace tintaro {
class Engine;
class UISystem;
}  // namespace tintaro

namespace tintaro::app {

class GameAutomation;

struct AppPaths {
  std::filesystem::path assets;  // app/assets as built or installed
  std::string content;           // folder or URL of the level content
};

// Finds the assets and the sample content relative to the program (build folder or install
// prefix), unless the options name the content.
AppPaths FindAppPaths(const Options& options);

// The app on one engine: registers its scenes and owns what the scenes need beyond the engine.
class App {
 public:
  App(Engine& engine, UISystem& ui, AppPaths paths);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Loads the first scene.
  void Start();
  // The game-level commands of the headless driver; null while the game has none.
  GameAutomation* Automation() { return nullptr; }

 private:
  void BuildMainScene();

  Engine& engine_;
  UISystem& ui_;
  AppPaths paths_;
};

}  // namespace tintaro::app
