// The main scene: the managers, then the layers every screen, panel and popup is built into, each
// by its builder in app/screens/. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "coloring/level_data.h"
#include "screens/account_panel.h"
#include "screens/coin_flights.h"
#include "screens/content_delivery.h"
#include "screens/game.h"
#include "screens/top_bar.h"

namespace tintaro::app {

struct AppSettings;
class DailyRewardPanel;
struct Look;
}  // namespace tintaro::app

namespace tintaro {
class Mainx;
class SaveFailureNotice;
}  // namespace tintaro

namespace tintaro::app {

struct MainSceneInputs {
  const AppSettings* settings = nullptr;
  std::shared_ptr<const Look> look;
  std::filesystem::path assets;
  std::filesystem::path galleryFolder;   // where saved replays go
  std::vector<CategoryData> categories;  // the catalogue; copied into the game manager
  AccountServices account;
};

// What later features and the headless driver reach in the scene; every pointer lives as long as
// the scene.
struct MainSceneParts {
  // Layers, bottom to top: the screens under the top bar; panels above the screens (a builder adds
  // its panel here); the top bar; effects such as coin flights, above the bar; the popup overlay
  // (its own canvas, above everything).
  SceneObject* screens = nullptr;
  SceneObject* panels = nullptr;
  TopBar topBar;
  SceneObject* effects = nullptr;
  SceneObject* popupOverlay = nullptr;

  CoinFlights coinFlights;
  DailyRewardPanel* dailyReward = nullptr;

  GameScreen* gameScreen = nullptr;
  ReplayPlayer* replayPlayer = nullptr;
  ReplayExporter* replayExporter = nullptr;
  PictureArea* pictureArea = nullptr;
  ColorList* colorList = nullptr;
  SceneObject* levelLoadingIndicator = nullptr;
  FadeGroup* levelCompleteUI = nullptr;
  FadeGroup* notification = nullptr;
  Text* notificationText = nullptr;
  Mainx* tasks = nullptr;
  SaveFailureNotice* saveNotice = nullptr;
  AccountPanel account;
  ContentDelivery content;
};

MainSceneParts BuildMainScene(Engine& engine, const MainSceneInputs& inputs);

}  // namespace tintaro::app
