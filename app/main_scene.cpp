#include "main_scene.h"

#include "app_settings.h"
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
#include "screens/content_delivery.h"
#include "screens/daily_reward_panel.h"
#include "screens/home.h"
#include "screens/popups.h"
#include "screens/save_notice.h"
#include "screens/tasks_panel.h"
#include "ui_kit.h"

namespace tintaro::app {

MainSceneParts BuildMainScene(Engine& engine, const MainSceneInputs& inputs) {
  const Kit kit{engine, inputs.look, inputs.settings};
  SceneManagers managers =
      BuildSceneManagers(engine, *inputs.settings, inputs.assets, inputs.categories);
  MainSceneParts parts;

  SceneObject& root = engine.CreateObject("canvas");
  MakeCanvas(root, 0);
  AddImage(AddStretched(engine, root, "background"), nullptr, theme::kBackground);
  parts.screens = &AddStretched(engine, root, "screens");
  parts.screens->GetComponent<RectTransform>()->SetOffsetMax({0, -kTopBarHeight});
  MainScreen& home = BuildHomeScreen(kit, *parts.screens);
  GameScreenParts game = BuildGameScreen(kit, *parts.screens);
  parts.panels = &AddStretched(engine, root, "panels");
  parts.panels->GetComponent<RectTransform>()->SetOffsetMax({0, -kTopBarHeight});
  parts.topBar = BuildTopBar(kit, root);
  parts.effects = &AddStretched(engine, root, "effects");
  parts.tasks = &BuildTasks(kit, {parts.panels, &parts.topBar});
  parts.saveNotice = &BuildSaveFailureNotice(kit, *parts.effects);

  parts.popupOverlay = &engine.CreateObject("popup_canvas");
  MakeCanvas(*parts.popupOverlay, 10);
  Popup& levelSelected = BuildLevelSelectedPopup(kit, *parts.popupOverlay);
  Popup& settings = BuildSettingsPopup(kit, *parts.popupOverlay);
  Popup& permissions = BuildPermissionsPopup(kit, *parts.popupOverlay);
  parts.account = BuildAccountPanel(kit, *parts.popupOverlay, inputs.account);
  managers.screens->confirmationWindow = &BuildExitQuestion(kit, *parts.popupOverlay);
  NotEnoughCurrencyPopup& notEnoughCoins = BuildNotEnoughPopup(kit, *parts.popupOverlay, "coins");
  NotEnoughCurrencyPopup& notEnoughHints = BuildNotEnoughPopup(kit, *parts.popupOverlay, "hints");

  SceneObject& managerObject = managers.screens->Object();
  parts.coinFlights = BuildCoinFlights(kit, managerObject, *parts.effects, parts.topBar);
  parts.coinFlights.flyCoin->rewardAdButton = notEnoughCoins.rewardAdButton;
  FlyCompletionAwards(*game.screen, parts.coinFlights);
  parts.dailyReward = &BuildDailyRewardPanel(kit, *parts.panels, managerObject);
  parts.content = BuildContentDelivery(kit, managerObject, home, *parts.panels);

  managers.screens->screens = {&home, game.screen};
  managers.popups->popupInfos = {{SelectLevelPopup::kPopupId, &levelSelected},
                                 {"permissions", &permissions},
                                 {"settings", &settings},
                                 {"not_enough_coins", &notEnoughCoins},
                                 {"not_enough_hints", &notEnoughHints},
                                 {kAccountPopupId, parts.account.popup}};

  parts.gameScreen = game.screen;
  parts.replayPlayer = game.replayPlayer;
  parts.replayExporter = game.replayExporter;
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
