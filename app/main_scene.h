// The main scene, built in code: the managers (save, events, currencies, sound, loading, game,
// screenshots, sharing, screens, popups), the home and game screens, the popups "level_selected",
// "permissions" and "settings", the exit question, the top bar with the balances and the back
// button. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "coloring/level_data.h"

namespace tintaro {
class ColorList;
class Engine;
class FadeGroup;
class GameScreen;
class PictureArea;
class PopupManager;
class SceneObject;
class Text;
}  // namespace tintaro

namespace tintaro::app {

struct AppSettings;
struct Look;

struct MainSceneInputs {
  const AppSettings* settings = nullptr;
  std::shared_ptr<const Look> look;
  std::filesystem::path assets;
  std::vector<CategoryData> categories;  // the catalogue; copied into the game manager
};

// What the headless driver reads from the scene; every pointer lives as long as the scene.
struct MainSceneParts {
  GameScreen* gameScreen = nullptr;
  PictureArea* pictureArea = nullptr;
  ColorList* colorList = nullptr;
  SceneObject* levelLoadingIndicator = nullptr;
  FadeGroup* levelCompleteUI = nullptr;
  FadeGroup* notification = nullptr;
  Text* notificationText = nullptr;
};

MainSceneParts BuildMainScene(Engine& engine, const MainSceneInputs& inputs);

// The splash scene: the title on the accent colour, then the main scene after `seconds`.
void BuildSplashScene(Engine& engine, const Look& look, const AppSettings& settings,
                      double seconds);

}  // namespace tintaro::app
