// The main scene: the managers, then the layers every screen, panel and popup is built into, each
// by its builder in app/screens/. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "coloring/level_data.h"
#include "screens/account_panel.h"
#include "screens/coin_flights.h"
#include "screens/connectivity.h"
#include "screens/content_delivery.h"
#include "screens/game.h"
#include "screens/share_panel.h"
#include "screens/shell.h"
#include "screens/social_login_panel.h"
#include "screens/top_bar.h"

namespace tintaro::app {

struct AppSettings;
class CreatePicturePopup;
class DailyRewardPanel;
class SyncNotice;
struct Look;
class PictureImport;
class PlayerPictures;
}  // namespace tintaro::app

namespace tintaro {
class MainScreen;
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
  ShareSettings share;
  float loadingSeconds = 15;  // the start-up overlay's time
  // The splash covers the scene while it builds: the start-up overlay waits for Shell::Start().
  bool underSplash = false;
  // The player's own pictures (their category is in `categories` already), and a file to make a
  // picture from as soon as the scene runs (the program's --import).
  PlayerPictures* playerPictures = nullptr;
  std::string picturesFolder;  // where the Create card's path starts
  std::string importFile;
  ConnectivitySettings connectivity;  // the probe site and the pinged server
};

// Opens the Create card on a file once the scene runs (after every start-up step, so that the
// popup manager has set its popups up).
class ImportOnStart : public Component {
 public:
  std::string file;
  bool Pending() const { return !file.empty(); }

 protected:
  void Update() override;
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
  SyncNotice* syncNotice = nullptr;
  AccountPanel account;
  SocialLoginPanel social;
  ContentDelivery content;
  MainScreen* home = nullptr;
  PictureImport* import = nullptr;
  CreatePicturePopup* createPopup = nullptr;
  ImportOnStart* importOnStart = nullptr;  // null without --import
  PlayerPictures* playerPictures = nullptr;
  Connectivity connectivity;
  SharePanel* share = nullptr;
  LeaderboardPanel* leaderboard = nullptr;
  Shell shell;
};

MainSceneParts BuildMainScene(Engine& engine, const MainSceneInputs& inputs);

}  // namespace tintaro::app
