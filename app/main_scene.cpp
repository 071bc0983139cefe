/*
 * Assembles the scene: managers first, then the main canvas with its screens, panels and bar, then
 * a separate canvas for popups, and finally the features that connect them. Each builder takes
 * references to pieces made before it, so the order of calls in BuildMainScene follows these
 * dependencies. The screens and popups are registered with their managers near the end, once they
 * exist. MainSceneParts gathers pointers to the pieces along the way and is returned to the
 * caller. BuildCreate ties picture import to the game manager through callbacks that look the
 * manager up when they run.
 */
#include "main_scene.h"

#include "app_settings.h"
#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/main_screen.h"
#include "coloring/replay_exporter.h"
#include "coloring/select_level_popup.h"
#include "economy/game_manager_fly_coin.h"
#include "economy/not_enough_currency_popup.h"
#include "foundation/confirmation_window.h"
#include "foundation/permissions_popup.h"
#include "foundation/popup_manager.h"
#include "foundation/screen_manager.h"
#include "foundation/settings_popup.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scene_managers.h"
#include "screens/coin_flights.h"
#include "screens/connectivity.h"
#include "screens/content_delivery.h"
#include "screens/create_popup.h"
#include "screens/daily_reward_panel.h"
#include "screens/home.h"
#include "screens/picture_import.h"
#include "screens/player_pictures.h"
#include "screens/popups.h"
#include "screens/save_notice.h"
#include "screens/sync_notice.h"
#include "screens/tasks_panel.h"
#include "social/leaderboard_panel.h"
#include "ui_kit.h"

namespace tintaro::app {

void ImportOnStart::Update() {
  // Works once: clearing the path below turns later updates into no-ops. The path travels as the
  // popup's payload.
  if (file.empty()) return;
  if (PopupManager* popups = PopupManager::Instance())
    popups->Show(CreatePicturePopup::kPopupId, {file});
  file.clear();
}

namespace {

// The Create card, the import behind it and the button on the home screen's bar.
void BuildCreate(const Kit& kit, const MainSceneInputs& inputs, SceneObject& managers,
                 MainSceneParts& parts) {
  // Lives on the managers' object, while its card sits on the popup overlay. Both
  // parts.popupOverlay and parts.home are dereferenced below, so they must be set before this
  // function is called.
  PictureImport& import = managers.AddComponent<PictureImport>();
  import.pictures = inputs.playerPictures;
  // A local copy of the pointer for the callback to capture; the inputs themselves need not
  // outlive the build for it, but the PlayerPictures object must.
  PlayerPictures* pictures = inputs.playerPictures;
  import.idTaken = [](const std::string& id) {
    GameManager* game = GameManager::Exists() ? GameManager::Instance() : nullptr;
  // With no game manager there are no levels to clash with, so every id counts as free.
  if (!game) return false;
  // Compares against the whole catalogue, not just the player's own pictures, so a new picture
  // cannot take the id of any level the game already lists.
  for (LevelData* level : game->AllLevels())
    if (level->Id() == id) return true;
  return false;
};
import.addLevel = [pictures](const std::string& id)->LevelData *
{ GameManager* game = GameManager::Exists() ? GameManager::Instance() : nullptr;
if (!game || !pictures) return nullptr;
// The picture must already be in the player's collection when this is called, because the level is
// made from the stored entry with that id. An id that is not found gives null and adds nothing.
for (const PlayerPicture& picture : pictures->Pictures())
  if (picture.id == id) return game->AddPlayerLevel(PlayerPictures::MakeLevel(picture));
return nullptr;
};  // namespace
CreatePicturePopup& popup =
    BuildCreatePopup(kit, *parts.popupOverlay, import, inputs.picturesFolder);
// The callback runs long after this function has returned, so it holds the home screen through a
// Ref and tests it before use.
Ref<MainScreen> home(parts.home);
popup.onCreated = [home](const std::string&) {
  // The new picture leads My Works.
  if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("main");
  // The home screen is brought up first and then switched to its sub-screen, so the player lands
  // there from wherever the card was opened.
  if (MainScreen* main = home.Get()) main->ShowSubScreen("my_works");
};
AddCreateButton(kit, *parts.home, [] {
  if (PopupManager* popups = PopupManager::Instance()) popups->Show(CreatePicturePopup::kPopupId);
});
// The component is added only when a file was given at start; it opens the Create card from its
// Update, after the popup table has been filled.
if (!inputs.importFile.empty()) {
  parts.importOnStart = &managers.AddComponent<ImportOnStart>();
  parts.importOnStart->file = inputs.importFile;
}
parts.import = &import;
parts.createPopup = &popup;
parts.playerPictures = pictures;
}  // namespace tintaro::app

}  // namespace

MainSceneParts BuildMainScene(Engine& engine, const MainSceneInputs& inputs) {
  const Kit kit{engine, inputs.look, inputs.settings};
  // The settings are dereferenced here and again for the leaderboard and the shell, so
  // inputs.settings must not be null.
  SceneManagers managers =
      BuildSceneManagers(engine, *inputs.settings, inputs.assets, inputs.categories);
  MainSceneParts parts;

  SceneObject& root = engine.CreateObject("canvas");
  MakeCanvas(root, 0);
  AddImage(AddStretched(engine, root, "background"), nullptr, theme::kBackground);
  parts.screens = &AddStretched(engine, root, "screens");
  // Pulls the top edge down by the bar's height, so that screens stay clear of the top bar. The
  // panels get the same inset below.
  parts.screens->GetComponent<RectTransform>()->SetOffsetMax({0, -kTopBarHeight});
  MainScreen& home = BuildHomeScreen(kit, *parts.screens);
  GameScreenParts game = BuildGameScreen(kit, *parts.screens);
  parts.panels = &AddStretched(engine, root, "panels");
  parts.panels->GetComponent<RectTransform>()->SetOffsetMax({0, -kTopBarHeight});
  parts.topBar = BuildTopBar(kit, root);
  parts.effects = &AddStretched(engine, root, "effects");
  parts.tasks = &BuildTasks(kit, {parts.panels, &parts.topBar});
  parts.saveNotice = &BuildSaveFailureNotice(kit, *parts.effects);
  parts.syncNotice = &BuildSyncNotice(kit, *parts.effects);

  // The overlay must exist before the popup builders that follow, as each one attaches its card to
  // it.
  parts.popupOverlay = &engine.CreateObject("popup_canvas");
  MakeCanvas(*parts.popupOverlay, 10);
  Popup& levelSelected = BuildLevelSelectedPopup(kit, *parts.popupOverlay);
  Popup& settings = BuildSettingsPopup(kit, *parts.popupOverlay);
  Popup& permissions = BuildPermissionsPopup(kit, *parts.popupOverlay);
  parts.account = BuildAccountPanel(kit, *parts.popupOverlay, inputs.account);
  // Takes the account parts, so the account panel has to be built first.
  parts.social = BuildSocialLoginPanel(kit, *parts.popupOverlay, parts.account);
  // The exit question belongs to the screen manager directly and is therefore absent from the
  // popup table below.
  managers.screens->confirmationWindow = &BuildExitQuestion(kit, *parts.popupOverlay);
  NotEnoughCurrencyPopup& notEnoughCoins = BuildNotEnoughPopup(kit, *parts.popupOverlay, "coins");
  NotEnoughCurrencyPopup& notEnoughHints = BuildNotEnoughPopup(kit, *parts.popupOverlay, "hints");
  // Set before BuildCreate, which reads it to place the Create button and to return to the home
  // screen.
  parts.home = &home;
  BuildCreate(kit, inputs, managers.screens->Object(), parts);

  SceneObject& managerObject = managers.screens->Object();
  parts.coinFlights = BuildCoinFlights(kit, managerObject, *parts.effects, parts.topBar);
  // Connects the coin flights to the reward button of the coins popup; the hints popup is not
  // connected here.
  parts.coinFlights.flyCoin->rewardAdButton = notEnoughCoins.rewardAdButton;
  FlyCompletionAwards(*game.screen, parts.coinFlights);
  parts.dailyReward = &BuildDailyRewardPanel(kit, *parts.panels, managerObject);
  parts.content = BuildContentDelivery(kit, managerObject, home, *parts.panels);
  parts.connectivity = BuildConnectivity(kit, parts.topBar, managerObject, inputs.connectivity);
  parts.share = &BuildSharePanel(kit, *parts.panels, inputs.share);
  parts.leaderboard =
      &BuildLeaderboardPopup(kit, *parts.popupOverlay, inputs.settings->leaderboardStatistic,
                             inputs.settings->leaderboardTop);
  // Comes after content delivery and the leaderboard because it is given the load manager of the
  // one and the popup of the other.
  parts.shell = BuildShell(kit, {inputs.loadingSeconds, inputs.settings->loadingMinimumSeconds,
                                 parts.content.loadManager, managers.screens, parts.popupOverlay,
                                 parts.leaderboard, inputs.underSplash});

  managers.screens->screens = {&home, game.screen};
  // Ties each id to its popup, which is how a call such as Show with CreatePicturePopup::kPopupId
  // finds the card. A new popup needs an entry here as well as a builder call above.
  managers.popups->popupInfos = {{SelectLevelPopup::kPopupId, &levelSelected},
                                 {"permissions", &permissions},
                                 {"settings", &settings},
                                 {"not_enough_coins", &notEnoughCoins},
                                 {"not_enough_hints", &notEnoughHints},
                                 {kAccountPopupId, parts.account.popup},
                                 {CreatePicturePopup::kPopupId, parts.createPopup},
                                 {kSocialLoginPopupId, parts.social.popup},
                                 {kLeaderboardPopupId, parts.leaderboard}};

  parts.gameScreen = game.screen;
  parts.replayPlayer = game.replayPlayer;
  parts.replayExporter = game.replayExporter;
  // The game screen may come without an exporter, so the gallery folder is set only when there is
  // one.
  if (parts.replayExporter) parts.replayExporter->folder = inputs.galleryFolder;
  parts.pictureArea = game.pictureArea;
  parts.colorList = game.colorList;
  parts.levelLoadingIndicator = game.loadingIndicator;
  parts.levelCompleteUI = game.completionPanel;
  parts.notification = game.notification;
  parts.notificationText = game.notificationText;
  return parts;
}

}  // namespace tintaro::app
