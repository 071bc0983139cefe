/*
 * Lets a driver outside the scene play the game and read its state. Commands check that the main
 * scene is up, then act through the game's own managers, items and popups, and give false with a
 * reason when they cannot. Loads, replay exports and imports finish later, so a start is followed
 * by polling the matching query; the replay poll also starts a queued export. DescribeState
 * gathers what the managers hold and the widgets show into one JSON dump. The scene's parts are
 * borrowed through one pointer, which is null until the main scene is set.
 */
#include "game_automation.h"

#include <algorithm>
#include <functional>

#include "coloring/color_list.h"
#include "coloring/color_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/level_list_item.h"
#include "coloring/level_save_data.h"
#include "coloring/load_manager.h"
#include "coloring/my_works_screen.h"
#include "coloring/picture_area.h"
#include "coloring/picture_scroll_area.h"
#include "coloring/replay_exporter.h"
#include "coloring/replay_player.h"
#include "content/check_update_and_download.h"
#include "content/discover_components.h"
#include "content/network_latency_checker.h"
#include "content/network_signal_monitor.h"
#include "content/remote_image_manager.h"
#include "economy/coin_manager.h"
#include "economy/coin_manager2.h"
#include "economy/currency_manager.h"
#include "economy/daily_reward.h"
#include "economy/not_enough_currency_popup.h"
#include "foundation/confirmation_window.h"
#include "foundation/popup_manager.h"
#include "foundation/save_failure_notice.h"
#include "foundation/screen_manager.h"
#include "platform/content_service.h"
#include "platform/progress_sync.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "platform/ui/text.h"
#include "screens/create_popup.h"
#include "screens/daily_reward_panel.h"
#include "screens/picture_import.h"
#include "screens/player_pictures.h"
#include "screens/sync_notice.h"
#include "social/account_controller.h"
#include "social/click_handler.h"
#include "social/error_log_to_ui_text.h"
#include "social/leaderboard_panel.h"
#include "social/loading.h"
#include "tasks/mainx.h"

namespace tintaro::app {
namespace {

// The level shown on the game screen, with its content loaded; else null.
LevelData* LoadedLevel(const MainSceneParts& parts) {
  GameManager* game = GameManager::Instance();
  ScreenManager* screens = ScreenManager::Instance();
  if (!game || !screens || screens->CurrentScreenId() != GameScreen::kScreenId) return nullptr;
  LevelData* level = game->ActiveLevelData();
  // Callers dereference the file data and the picture container without another test, so a
  // non-null result has to vouch for both.
  if (!level || !level->LevelFileData() || !parts.pictureArea ||
      !parts.pictureArea->pictureContainer)
    return nullptr;
  return level;
}

// Coins still flying (both kinds of flight), the balances as the top bar shows them while they
// fly, and the daily reward's last paid date.
JsonValue TextOf(const Text* text) {
  // A missing label becomes JSON null, while a label with no text becomes an empty string, so a
  // reader of the dump can tell the two apart.
  return text ? JsonValue(text->GetText()) : JsonValue();
}

// The shell and sharing as the player sees them: the start-up overlay, the question on screen,
// the leaderboard, the share panel and the kept error log.
void DescribeShell(Engine& engine, const MainSceneParts* parts, JsonValue& dump) {
  JsonValue shell = JsonValue::MakeObject();
  const Shell* s = parts ? &parts->shell : nullptr;
  const bool loading = s && s->overlay && s->overlay->ActiveInHierarchy();
  // The splash covers the main scene for its first second while that builds beneath it.
  shell.Set("splashShown", engine.FindObject("splash_canvas") != nullptr);
  shell.Set("loadingShown", loading);
  shell.Set("loadingText", s && s->loading ? TextOf(s->loading->m_Text) : JsonValue());
  // Given only while the overlay is up, unlike the loading text above, which is reported whenever
  // its label exists.
  shell.Set("preDownloadText", loading ? TextOf(s->preDownloadText) : JsonValue());
  shell.Set("shortcutText", s ? TextOf(s->shortcutText) : JsonValue());
  JsonValue question;
  for (ConfirmationWindow* window : engine.FindAll<ConfirmationWindow>())
    if (window->IsShown()) question = TextOf(window->messageText);
  shell.Set("question", std::move(question));
  const LeaderboardPanel* board = parts ? parts->leaderboard : nullptr;
  JsonValue leaderboard = JsonValue::MakeObject();
  leaderboard.Set("shown", board && board->GetState() != Popup::State::Hidden);
  leaderboard.Set("status", board ? TextOf(board->statusText) : JsonValue());
  leaderboard.Set("rows", board ? TextOf(board->rowsText) : JsonValue());
  leaderboard.Set("self", board ? TextOf(board->selfText) : JsonValue());
  shell.Set("leaderboard", std::move(leaderboard));
  JsonValue share = JsonValue::MakeObject();
  const SharePanel* panel = parts ? parts->share : nullptr;
  const ClickHandler* handler = panel ? panel->handler : nullptr;
  share.Set("open", panel && panel->IsOpen());
  share.Set("picture", handler ? JsonValue(handler->downloadedfilePath) : JsonValue());
  share.Set("retryShown",
            handler && handler->NetretryButton && handler->NetretryButton->ActiveSelf());
  share.Set("status", handler ? TextOf(handler->statusText) : JsonValue());
  shell.Set("share", std::move(share));
  shell.Set("errors", ErrorLogToUIText::instance ? TextOf(ErrorLogToUIText::instance->errorText)
                                                 : JsonValue());
  dump.Set("shell", std::move(shell));
}

void DescribeEconomy(const MainSceneParts* parts, JsonValue& dump) {
  int flying = 0;
  if (CoinManager::Exists()) flying += CoinManager::Instance()->CoinsInFlight();
  if (CoinManager2::Exists()) flying += CoinManager2::Instance()->numCoinsAnimating;
  dump.Set("coinsInFlight", flying);
  // Taken from the labels in the top bar, while the balances in DescribeState come from
  // CurrencyManager; the two can differ while coins are in flight.
  JsonValue shown = JsonValue::MakeObject();
  if (parts) {
    if (Text* coins = parts->topBar.coins.amount) shown.Set("coins", coins->GetText());
    if (Text* hints = parts->topBar.hints.amount) shown.Set("hints", hints->GetText());
  }
  dump.Set("shownBalances", std::move(shown));
  dump.Set("dailyReward", DailyReward::Exists() ? JsonValue(DailyReward::Instance()->LastPaidDate())
                                                : JsonValue());
  dump.Set("dailyRewardOpen", parts && parts->dailyReward && parts->dailyReward->IsOpen());
  // The not-enough popup on top, with the texts it shows.
  JsonValue offer;
  // Later popups overwrite earlier ones, so with two such popups active the one nearer the end of
  // the list, which is the top, is described.
  if (PopupManager* popups = PopupManager::Instance())
    for (Popup* popup : popups->activePopups)
      if (auto* notEnough = dynamic_cast<NotEnoughCurrencyPopup*>(popup)) {
        offer = JsonValue::MakeObject();
        offer.Set("currency", notEnough->currencyId);
        offer.Set("title", notEnough->titleText ? notEnough->titleText->GetText() : "");
        offer.Set("message", notEnough->messageText ? notEnough->messageText->GetText() : "");
      }
  dump.Set("notEnoughPopup", std::move(offer));
}

// The live task entries in list order and the open task panels.
void DescribeTasks(Mainx* tasks, JsonValue& dump) {
  JsonValue entries = JsonValue::MakeArray();
  JsonValue panels = JsonValue::MakeArray();
  if (tasks) {
    for (const TaskDataItemPtr& entry : tasks->Logic().taskDatas()) {
      // The entry holds the progress; its goal is looked up in the configuration by chain and sub
      // id, and a row that is not found gives a null target.
      const TaskCfgItem* row = tasks->Cfg().GetCfgItem(entry->task_chain_id, entry->task_sub_id);
      JsonValue item = JsonValue::MakeObject();
      item.Set("chain", entry->task_chain_id);
      item.Set("sub", entry->task_sub_id);
      item.Set("progress", entry->progress);
      item.Set("target", row ? JsonValue(row->target_amount) : JsonValue());
      item.Set("collected", entry->award_is_get != 0);
      entries.Append(std::move(item));
    }
    for (const std::string& name : tasks->OpenPanels())
      panels.Append(name);
  }
  dump.Set("tasks", std::move(entries));
  dump.Set("panels", std::move(panels));
}

// There is no default case, so compilers that check enum switches can point out a phase added
// later; the empty string at the end covers values outside the enum.
const char* PhaseName(PictureImport::Phase phase) {
  switch (phase) {
    case PictureImport::Phase::Idle:
      return "idle";
    case PictureImport::Phase::Working:
      return "working";
    case PictureImport::Phase::Done:
      return "done";
    case PictureImport::Phase::Refused:
      return "refused";
    case PictureImport::Phase::Cancelled:
      return "cancelled";
  }
  return "";
}

// My Works as listed, the player's own pictures and the Create card's import.
void DescribeOwnPictures(const MainSceneParts* parts, Engine& engine, JsonValue& dump) {
  JsonValue works = JsonValue::MakeArray();
  if (parts)
    for (MyWorksScreen* screen : engine.FindAll<MyWorksScreen>())
      for (LevelData* level : screen->myWorksLevelDatas)
        works.Append(level->Id());
  dump.Set("myWorks", std::move(works));
  JsonValue own = JsonValue::MakeArray();
  if (parts && parts->playerPictures)
    for (const PlayerPicture& picture : parts->playerPictures->Pictures()) {
      JsonValue item = JsonValue::MakeObject();
      item.Set("id", picture.id);
      item.Set("name", picture.name);
      item.Set("regions", picture.regions);
      item.Set("colors", picture.colors);
      own.Append(std::move(item));
    }
  dump.Set("ownPictures", std::move(own));
  JsonValue import;
  if (parts && parts->import) {
    const PictureImport& running = *parts->import;
    import = JsonValue::MakeObject();
    import.Set("phase", PhaseName(running.GetPhase()));
    import.Set("progress", static_cast<double>(running.Progress()));
    import.Set("status", running.StatusText());
    import.Set("problem", running.Problem());
    import.Set("file", running.File());
    import.Set("level", running.LevelId());
    // A card that is closing no longer counts as shown, although one that is still opening does.
    const Popup* card = parts->createPopup;
    import.Set("cardShown", card && card->GetState() != Popup::State::Hidden &&
                                card->GetState() != Popup::State::Hidding);
  }
  dump.Set("import", std::move(import));
}

}  // namespace

// True promises that both the scene's parts and the GameManager exist, which the commands below
// rely on when they dereference them. The parts pointer alone is not enough, since it stays set
// after the managers are gone.
bool AppAutomation::SceneReady(std::string& error) const {
  if (parts_ && GameManager::Instance()) return true;
  error = "the main scene is not loaded yet (wait for the splash to end)";
  return false;
}

bool AppAutomation::SelectLevel(int category, int level, std::string& error) {
  if (!SceneReady(error)) return false;
  GameManager& game = *GameManager::Instance();
  const auto& categories = game.Categories();
  // Indices count from 0, and negative ones are refused before the cast to an unsigned size
  // further down: with 3 categories, 0 to 2 pass and 3 is refused.
  if (category < 0 || category >= static_cast<int>(categories.size())) {
    error = "no category " + std::to_string(category) + " (the catalogue has " +
            std::to_string(categories.size()) + ")";
    return false;
  }
  const auto& levels = categories[static_cast<std::size_t>(category)].levels;
  if (level < 0 || level >= static_cast<int>(levels.size())) {
    error = "no level " + std::to_string(level) + " in category " + std::to_string(category) +
            " (it has " + std::to_string(levels.size()) + ")";
    return false;
  }
  // True means that the click was made, not that the level opened: loading goes on afterwards and
  // a popup may come up instead, which LevelShown reports.
  game.OnSimulateLevelButtonClick(category, level);
  return true;
}

// Turns a picture pixel into the screen point where a tap would land on it, in stages: the bounds
// of the picture, the position through the container's transform, the visible view, and last what
// is drawn on top. Each stage refuses with its own reason.
std::optional<Vec2> AppAutomation::ScreenPointOfPicturePixel(int px, int py, std::string& error) {
  if (!SceneReady(error)) return std::nullopt;
  LevelData* level = LoadedLevel(*parts_);
  if (!level) {
    error = "no level is loaded on the game screen";
    return std::nullopt;
  }
  const LevelFileData& data = *level->LevelFileData();
  if (px < 0 || py < 0 || px >= data.imageWidth || py >= data.imageHeight) {
    error = "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") is outside the " +
            std::to_string(data.imageWidth) + " x " + std::to_string(data.imageHeight) + " picture";
    return std::nullopt;
  }
  // The centre of the pixel in the picture container, whose local units are picture pixels.
  RectTransform& container = *parts_->pictureArea->pictureContainer;
  // The container's rect need not start at 0, so its origin is added: with rect.x at -50, pixel 10
  // has its centre at -50 + 10 + 0.5 = -39.5 in local units.
  const Rect rect = container.GetRect();
  const Vec2 screen = container.LocalToScreen(
      {rect.x + static_cast<float>(px) + 0.5f, rect.y + static_cast<float>(py) + 0.5f});
  RectTransform& viewport = parts_->pictureArea->RectT();
  // Zoomed in, the container can be larger than the picture area, so a valid pixel can lie beyond
  // the area's own rectangle.
  if (!viewport.ContainsScreenPoint(screen)) {
    error = "pixel (" + std::to_string(px) + ", " + std::to_string(py) +
            ") is outside the picture view at the current zoom";
    return std::nullopt;
  }
  // A tap there must reach the picture, not a button or panel drawn over it.
  if (UISystem* ui = engine_.Services().ui.get()) {
    std::vector<Canvas*> canvases = ui->Canvases();
    // Goes from the last canvas to the first, taking later ones as drawn above; the first canvas
    // with a hit settles the answer.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
      std::vector<Graphic*> hits;
      (*it)->RaycastAll(screen, hits);
      if (hits.empty()) continue;
      SceneObject& top = hits.front()->Object();
      // The hit graphic may sit deep inside the picture area, so its parents are climbed until the
      // viewport is met or the root is passed.
      for (SceneObject* o = &top; o; o = o->Parent())
        if (o == &viewport.Object()) return screen;
      error = "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") is covered by \"" +
              top.Name() + "\"";
      return std::nullopt;
    }
  }
  // Reached when there is no UI system, or when no canvas has a graphic at this point that could
  // take the tap.
  return screen;
}

bool AppAutomation::SelectColor(int index, std::string& error) {
  if (!SceneReady(error)) return false;
  ColorList* list = parts_->colorList;
  if (!list || !LoadedLevel(*parts_)) {
    error = "no palette is shown (no level is loaded on the game screen)";
    return false;
  }
  if (index < 0 || index >= static_cast<int>(list->colorListItems.size())) {
    error = "no palette index " + std::to_string(index) + " (the palette has " +
            std::to_string(list->colorListItems.size()) + " colours)";
    return false;
  }
  ColorListItem& item = *list->colorListItems[static_cast<std::size_t>(index)];
  // Scroll the row so that the swatch is inside the palette, as a player would before tapping.
  list->ScrollIntoView(index);
  // Clicks the item instead of writing the selected index, so what a tap sets off in the game
  // happens here too.
  item.Click();
  return true;
}

// True while the active level is still on its way. It is false also when there is no scene or no
// active level, so a caller does not wait for a load nobody asked for.
bool AppAutomation::LevelLoading() {
  GameManager* game = parts_ ? GameManager::Instance() : nullptr;
  LevelData* level = game ? game->ActiveLevelData() : nullptr;
  if (!level) return false;
  LoadManager* loads = LoadManager::Instance();
  const LevelLoadHandler* handler = loads ? loads->FindHandler(level->Id()) : nullptr;
  // The handler covers the load itself; the indicator below can cover the time when the handler is
  // done or gone but the screen has not finished showing the level.
  if (handler && handler->state == LevelLoadHandler::State::Loading) return true;
  // The game screen shows its indicator from "LevelLoading" until "LevelLoadFinished".
  return parts_->levelLoadingIndicator && parts_->levelLoadingIndicator->ActiveSelf();
}

// Wider than LevelLoading: it also covers thumbnails, loads of levels other than the active one
// and remote pictures. The checks stop at the first thing found still loading.
bool AppAutomation::ContentLoading() {
  LoadManager* loads = parts_ ? LoadManager::Instance() : nullptr;
  if (!loads) return false;
  if (loads->ThumbnailsLoading()) return true;
  for (const auto* handler : loads->GetSortedLevelLoadHandlers())
    if (handler && handler->state == LevelLoadHandler::State::Loading) return true;
  // Remote pictures on screen (the Discover banner) still arriving.
  for (const RemoteImageManager* images : engine_.FindAll<RemoteImageManager>())
    if (!images->Finished()) return true;
  return false;
}

// -1 means that nothing is watched, for lack of a scene, a monitor or a probe address; 0 means
// that a monitor has an address but has finished no check yet.
int AppAutomation::ConnectionChecksDone() {
  const NetworkSignalMonitor* monitor = parts_ ? parts_->connectivity.monitor : nullptr;
  return monitor && !monitor->probeUrl.empty() ? monitor->ChecksDone() : -1;
}

bool AppAutomation::ConnectionCheckRunning() {
  const NetworkSignalMonitor* monitor = parts_ ? parts_->connectivity.monitor : nullptr;
  return monitor && monitor->isCheckingConnectivity;
}

// Tells how opening a level ended. A loaded level and a visible failure message both give true;
// otherwise the reason names the open popup, or says that no level was opened.
bool AppAutomation::LevelShown(std::string& error) {
  if (!SceneReady(error)) return false;
  if (LoadedLevel(*parts_)) return true;
  // A failed load ends the wait too once its message is on screen; the dump tells which it was.
  if (parts_->gameScreen && parts_->gameScreen->IsVisible() &&
      parts_->gameScreen->LoadFailedShown())
    return true;
  // The last active popup is the top one. Its id is found by comparing pointers in popupInfos, and
  // a popup that is not listed there falls through to the general message below.
  if (PopupManager* popups = PopupManager::Instance(); popups && !popups->activePopups.empty()) {
    for (const auto& info : popups->popupInfos)
      if (info.popup == popups->activePopups.back()) {
        error = "no level opened: the popup \"" + info.popupId + "\" is open instead";
        return false;
      }
  }
  error = "no level opened on the game screen (none was picked)";
  return false;
}

// Writes each top-level key on every call, with null or an empty container where there is nothing
// to tell, so readers of the dump need not test for missing keys. The scene's parts are
// dereferenced only through the local pointer below, which is null before the main scene and after
// shutdown.
void AppAutomation::DescribeState(JsonValue& dump) {
  // Once the app has shut down, the scene's parts are gone with its managers.
  const MainSceneParts* parts = GameManager::Instance() ? parts_ : nullptr;
  ScreenManager* screens = ScreenManager::Instance();
  PopupManager* popups = PopupManager::Instance();
  GameManager* game = parts ? GameManager::Instance() : nullptr;
  CurrencyManager* currencies = CurrencyManager::Instance();

  // Parts without a GameManager mean that the scene was up and has been shut down, hence
  // "stopped"; with no parts at all the main scene has not been set yet.
  dump.Set("scene", parts ? "main" : parts_ ? "stopped" : "splash");
  dump.Set("screen", screens ? JsonValue(screens->CurrentScreenId()) : JsonValue());
  JsonValue backStack = JsonValue::MakeArray();
  if (screens)
    for (const std::string& id : screens->backStack)
      backStack.Append(id);
  dump.Set("backStack", std::move(backStack));
  JsonValue active = JsonValue::MakeArray();
  // Ids come out in the order of activePopups, so the last one belongs to the top popup; a popup
  // missing from popupInfos is left out.
  if (popups)
    for (Popup* popup : popups->activePopups)
      for (const auto& info : popups->popupInfos)
        if (info.popup == popup) active.Append(info.popupId);
  dump.Set("popups", std::move(active));
  // What the top popup says: its shown texts in drawing order.
  std::string popupText;
  if (popups && !popups->activePopups.empty()) {
    // A std::function because the lambda calls itself for the children. An inactive object ends
    // its branch, and a parent's text comes before its children's: the texts "Title" and "Close"
    // give "Title | Close".
    std::function<void(const SceneObject&)> collect = [&](const SceneObject& object) {
      if (!object.ActiveInHierarchy()) return;
      if (const Text* text = object.GetComponent<Text>(); text && !text->GetText().empty())
        popupText += (popupText.empty() ? "" : " | ") + text->GetText();
      for (std::size_t i = 0; i < object.ChildCount(); ++i)
        collect(object.Child(i));
    };
    collect(popups->activePopups.back()->Object());
  }
  // Null says that no popup is open; an empty string says that one is open but shows no text.
  dump.Set("popupText",
           popups && !popups->activePopups.empty() ? JsonValue(popupText) : JsonValue());

  LevelData* level = game ? game->ActiveLevelData() : nullptr;
  dump.Set("activeLevel", level ? JsonValue(level->Id()) : JsonValue());
  ColorList* list = parts ? parts->colorList : nullptr;
  dump.Set("selectedColor", list ? JsonValue(list->SelectedColorIndex) : JsonValue());
  JsonValue balances = JsonValue::MakeObject();
  if (currencies) {
    balances.Set("coins", currencies->GetAmount("coins"));
    balances.Set("hints", currencies->GetAmount("hints"));
  }
  dump.Set("balances", std::move(balances));
  DescribeEconomy(parts, dump);
  DescribeShell(engine_, parts, dump);

  // The account as the player sees it; never a password, token or device secret.
  AccountController* account = AccountController::controller;
  JsonValue accountState = JsonValue::MakeObject();
  accountState.Set("signedIn", account != nullptr && account->connectedToAnAccount);
  accountState.Set("userName", account ? JsonValue(account->userName) : JsonValue());
  JsonValue statistics = JsonValue::MakeObject();
  if (account)
    for (const auto& [name, value] : account->playerData)
      statistics.Set(name, value);
  accountState.Set("statistics", std::move(statistics));
  accountState.Set(
      "status", account && account->Logtext ? JsonValue(account->Logtext->GetText()) : JsonValue());
  dump.Set("account", std::move(accountState));
  // Progress kept on the account: the document's generation, whether local progress waits to go
  // up, and the failure the player is shown.
  const ProgressSyncStatus sync = engine_.Services().ProgressSync().Status();
  JsonValue syncState = JsonValue::MakeObject();
  syncState.Set("generation", sync.generation);
  syncState.Set("pending", sync.pending);
  syncState.Set("lastError", sync.lastError.empty() ? JsonValue() : JsonValue(sync.lastError));
  syncState.Set("signedIn", sync.signedIn);
  syncState.Set("busy", sync.busy);
  syncState.Set("downloads", sync.downloads);
  syncState.Set("uploads", sync.uploads);
  syncState.Set("noticeShown", parts && parts->syncNotice && parts->syncNotice->Shown());
  dump.Set("sync", std::move(syncState));
  dump.Set("social", parts ? DescribeSocialLogin(parts->social) : JsonValue());

  // Content delivery: the catalogue in use, the update's status, the pre-download and what the
  // Discover screen shows.
  JsonValue contentState = JsonValue::MakeObject();
  ContentService* service = engine_.Services().content.get();
  contentState.Set("catalogueVersion",
                   service ? JsonValue(service->CatalogVersion()) : JsonValue());
  const CheckUpdateAndDownload* update = parts ? parts->content.update : nullptr;
  contentState.Set("updateText", update ? JsonValue(update->UpdateTextValue()) : JsonValue());
  const LoadManager* loads = parts ? parts->content.loadManager : nullptr;
  contentState.Set("preDownload", loads
                                      ? JsonValue(static_cast<double>(loads->PreDownloadProgress()))
                                      : JsonValue());
  JsonValue discover = JsonValue::MakeArray();
  for (const std::string& id : DiscoverShownLevelIds(engine_))
    discover.Append(id);
  contentState.Set("discover", std::move(discover));
  // The Discover banner's pictures: the addresses shown, in order, and the loads that failed.
  JsonValue banner = JsonValue::MakeObject();
  // Describes the first image manager found, and with none the banner is an empty object.
  // ContentLoading, in contrast, waits for all of them.
  if (const RemoteImageManager* images = engine_.FindFirst<RemoteImageManager>()) {
    JsonValue shown = JsonValue::MakeArray();
    for (const std::string& address : images->ShownAddresses())
      shown.Append(address);
    banner.Set("shown", std::move(shown));
    banner.Set("failed", images->FailedCount());
    banner.Set("finished", images->Finished());
  }
  contentState.Set("banner", std::move(banner));
  dump.Set("content", std::move(contentState));

  // The connectivity monitors: whether the indicator shows, why, and the last latency logged.
  JsonValue network = JsonValue::MakeObject();
  const NetworkSignalMonitor* monitor = parts ? parts->connectivity.monitor : nullptr;
  // A monitor can exist with no address set, and then it has nothing to probe: the probe and the
  // failure are null in that case, while the count of checks is still written.
  const bool watched = monitor && !monitor->probeUrl.empty();
  network.Set("probe", watched ? JsonValue(monitor->probeUrl) : JsonValue());
  network.Set("checks", monitor ? monitor->ChecksDone() : 0);
  network.Set("indicator", parts && parts->connectivity.indicator &&
                               parts->connectivity.indicator->ActiveInHierarchy());
  network.Set("failure",
              watched && monitor->NoConnection() ? JsonValue(monitor->LastFailure()) : JsonValue());
  const NetworkLatencyChecker* latency = parts ? parts->connectivity.latency : nullptr;
  // A negative latency stands for no measurement and is written as null, while 0 is a value and is
  // kept.
  network.Set("latencyMs", latency && latency->LastLatency() >= 0
                               ? JsonValue(latency->LastLatency())
                               : JsonValue());
  network.Set("latencyBy",
              latency && !latency->Method().empty() ? JsonValue(latency->Method()) : JsonValue());
  dump.Set("network", std::move(network));

  JsonValue levels = JsonValue::MakeObject();
  if (game)
    for (LevelData* each : game->AllLevels()) {
      // Only levels for which IsLevelPlaying holds get a record, so a missing id is not the same
      // as a record with no coloured regions.
      if (!game->IsLevelPlaying(each->Id())) continue;
      LevelSaveData& progress = game->GetLevelSaveData(each->Id());
      JsonValue record = JsonValue::MakeObject();
      JsonValue colored = JsonValue::MakeArray();
      for (int id : progress.coloredRegions)
        colored.Append(id);
      record.Set("colored", std::move(colored));
      record.Set("completed", progress.isCompleted);
      record.Set("unlocked", progress.isUnlocked);
      levels.Set(each->Id(), std::move(record));
    }
  dump.Set("levels", std::move(levels));
  // Thumbnail cells in view whose picture could not be shown (their failed look is up).
  JsonValue failedCells = JsonValue::MakeArray();
  for (LevelListItem* cell : engine_.FindAll<LevelListItem>())
    if (cell->LoadFailed() && cell->LevelId() && cell->failedIndicator &&
        cell->failedIndicator->ActiveInHierarchy())
      failedCells.Append(*cell->LevelId());
  dump.Set("thumbnailsFailed", std::move(failedCells));
  DescribeOwnPictures(parts, engine_, dump);

  const bool bannerShown = parts && parts->notification && parts->notificationText &&
                           parts->notification->Object().ActiveInHierarchy() &&
                           parts->notification->Alpha() > 0;
  dump.Set("notification",
           bannerShown ? JsonValue(parts->notificationText->GetText()) : JsonValue());
  // The panel is tied to the game screen: while that screen is not visible it is reported as not
  // shown, whatever its own alpha.
  const bool panelShown =
      parts && parts->levelCompleteUI && parts->gameScreen && parts->gameScreen->IsVisible() &&
      parts->levelCompleteUI->Object().ActiveInHierarchy() && parts->levelCompleteUI->Alpha() > 0;
  dump.Set("completionPanel", panelShown);
  // The on-screen time-lapse: whether it plays and how much of the picture it shows.
  JsonValue replay = JsonValue::MakeObject();
  replay.Set("playing", parts && parts->replayPlayer && parts->replayPlayer->Playing());
  replay.Set("shown", parts && parts->replayPlayer ? parts->replayPlayer->Shown() : 0.0f);
  // Covers an export started by the player's button too, not just one queued through
  // StartReplayExport.
  replay.Set("saving", parts && parts->replayExporter && parts->replayExporter->Busy());
  dump.Set("replay", std::move(replay));
  DescribeTasks(parts && Mainx::Exists() ? Mainx::Instance() : nullptr, dump);
  // The failed-load message (its reason) and the not-saving banner (its text), else null.
  const bool loadFailed = parts && parts->gameScreen && parts->gameScreen->IsVisible() &&
                          parts->gameScreen->LoadFailedShown();
  // An empty string still means a failure, only with no reason label to quote; null means that no
  // failure is on screen.
  dump.Set("loadFailed", loadFailed
                             ? JsonValue(parts->gameScreen->loadFailedReasonText
                                             ? parts->gameScreen->loadFailedReasonText->GetText()
                                             : std::string())
                             : JsonValue());
  const bool saveNotice = parts && parts->saveNotice && parts->saveNotice->Shown();
  dump.Set("saveNotice", saveNotice && parts->saveNotice->messageText
                             ? JsonValue(parts->saveNotice->messageText->GetText())
                             : JsonValue());

  LevelData* loaded = parts ? LoadedLevel(*parts) : nullptr;
  // The function leaves here when no level is loaded, so anything added to the dump that does not
  // depend on a level has to go above this point.
  if (!loaded) {
    dump.Set("level", JsonValue());
    return;
  }
  const LevelFileData& data = *loaded->LevelFileData();
  JsonValue described = JsonValue::MakeObject();
  described.Set("id", loaded->Id());
  described.Set("imageWidth", data.imageWidth);
  described.Set("imageHeight", data.imageHeight);
  described.Set("colors", static_cast<std::int64_t>(data.colors.size()));
  JsonValue regions = JsonValue::MakeArray();
  for (const Region& region : data.regions) {
    JsonValue r = JsonValue::MakeObject();
    r.Set("id", region.id);
    r.Set("colorIndex", region.colorIndex);
    r.Set("numberX", region.numberX);
    r.Set("numberY", region.numberY);
    r.Set("numberSize", region.numberSize);
    regions.Append(std::move(r));
  }
  described.Set("regions", std::move(regions));
  dump.Set("level", std::move(described));
}

bool AppAutomation::StartReplayExport(const std::string& file, std::string& error) {
  if (!SceneReady(error)) return false;
  GameManager* game = GameManager::Instance();
  LevelData* level = game ? game->ActiveLevelData() : nullptr;
  if (!level || !LoadedLevel(*parts_) || !parts_->replayExporter) {
    error = "no level is open on the game screen";
    return false;
  }
  // The outcome of an earlier export is cleared first, or the next poll would take it for the end
  // of this one.
  replayDone_ = false;
  replayError_.clear();
  // A replay the player's button started is written first; this one follows it.
  pendingReplay_ = file;
  // Polls once right away: an idle exporter starts now, a busy one leaves the file queued, and
  // both give true. A refused start gives false with its reason.
  return ReplayExportRunning(error) || error.empty();
}

// This poll also moves the work on: a queued file is started here once the exporter is free, so it
// has to be called again until it returns false. A false that leaves the error untouched means
// that the replay was written.
bool AppAutomation::ReplayExportRunning(std::string& error) {
  ReplayExporter* exporter = parts_ ? parts_->replayExporter : nullptr;
  if (!pendingReplay_.empty()) {
    if (exporter && exporter->Busy()) return true;
    GameManager* game = GameManager::Exists() ? GameManager::Instance() : nullptr;
    // The level is looked up when the export starts, not when it was requested, so a queued export
    // takes whichever level is active once the exporter is free.
    LevelData* level = game ? game->ActiveLevelData() : nullptr;
    // The request is taken off the queue before the start, so a refusal is not tried again on the
    // next call. The clear below is needed because a moved-from string may still hold text.
    const std::string file = std::move(pendingReplay_);
    pendingReplay_.clear();
    if (!exporter || !level ||
        !exporter->Start(
            *level,
            [this](const std::filesystem::path&, const std::string& reason) {
              // Runs when the exporter reports its end; an empty reason stands for success. The
              // lambda keeps a pointer to this object, which therefore has to outlive the export.
              replayDone_ = true;
              replayError_ = reason;
            },
            file)) {
      error = "the replay could not start: the level is not loaded";
      return false;
    }
    return true;
  }
  if (!replayDone_) return true;
  if (!replayError_.empty()) error = "the replay was not written: " + replayError_;
  return false;
}

bool AppAutomation::StartImport(const std::string& file, std::string& error) {
  if (!SceneReady(error)) return false;
  CreatePicturePopup* card = parts_->createPopup;
  PopupManager* popups = PopupManager::Instance();
  if (!card || !parts_->import || !popups) {
    error = "this scene has no Create card";
    return false;
  }
  // One picture at a time: a second request is refused, not queued as a replay is.
  if (parts_->import->Busy()) {
    error = "a picture is being made already";
    return false;
  }
  // A card that is open or still opening takes the path in its field and is told to create from
  // there. In the other states the popup is shown anew with the path handed over as its argument.
  if (card->GetState() == Popup::State::Shown || card->GetState() == Popup::State::Showing) {
    if (card->pathField) card->pathField->SetText(file);
    card->CreateFromField();
  } else {
    popups->Show(CreatePicturePopup::kPopupId, {file});
  }
  return true;
}

bool AppAutomation::ImportRunning() {
  if (!parts_ || !GameManager::Instance()) return true;  // the splash: --import starts later
  const PictureImport* import = parts_->import;
  if (!import) return false;
  // --import opens the card in the scene's first frame.
  return import->Busy() || (parts_->importOnStart && parts_->importOnStart->Pending());
}

}  // namespace tintaro::app
