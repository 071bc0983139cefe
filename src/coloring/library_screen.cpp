/*
 * Runs the library screen: it builds the category tabs, fills the level grid for the selected tab
 * and reacts to taps, level events and lost connectivity. Initialize prepares the pool, the event
 * subscriptions and the cache, and Update waits for the game manager's catalogue before it builds
 * the lists once. Tab indices run one ahead of the category positions, since tab 0 holds all
 * levels. PreloadCategory caches where a tab's levels are, and DisplayCategory shows only tabs
 * found in that cache, so preloading has to come first.
 */
#include "coloring/library_screen.h"

#include "coloring/category_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_list_item.h"
#include "coloring/picture_creator.h"
#include "foundation/game_event_manager.h"
#include "foundation/utilities.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// Gives null both when there is no manager and when its catalogue is empty, so callers need a
// single test for not ready. A non-null result therefore guarantees that tab 1 has a category
// behind it.
GameManager* ReadyGameManager() {
  GameManager* gameManager = GameManager::Exists() ? GameManager::Instance() : nullptr;
  // The catalogue counts as loaded once it has a category; an app without any has nothing to show.
  return gameManager && !gameManager->Categories().empty() ? gameManager : nullptr;
}

const char* const kLevelEvents[] = {
    GameEventManager::LevelPlayedEvent, GameEventManager::LevelCompletedEvent,
    GameEventManager::LevelProgressDeletedEvent, GameEventManager::LevelUnlockedEvent};

}  // namespace

// Makes a fresh list at each call, in the order the manager's list has at that moment. The raw
// pointers do not keep the levels alive.
std::vector<LevelData*> LibraryScreen::CategoryLevels::Levels() const {
  std::vector<LevelData*> levels;
  if (allLevels) levels = *allLevels;
  if (categoryLevels) {
    levels.reserve(categoryLevels->size());
    for (const std::shared_ptr<LevelData>& level : *categoryLevels)
      levels.push_back(level.get());
  }
  return levels;
}

// Screen.
void LibraryScreen::Initialize() {
  Screen::Initialize();
  activeCategoryListItems.clear();
  categoryListItemPool =
      std::make_unique<ObjectPool>(GetEngine(), categoryListItemTemplate, 1, categoryListContainer,
                                   ObjectPool::PoolBehaviour::SceneObject);
  if (levelListContainer) Utilities::SetGridCellSize(*levelListContainer);
  // Leaving here skips the subscriptions and the cache. Without the cache DisplayCategory does
  // nothing, so the grid stays empty until the screen is built anew.
  if (!LevelContentReachable(GetEngine())) {
    SetRetryButtonActive(true);
    return;
  }
  SetRetryButtonActive(false);
  if (GameEventManager* events = GameEventManager::Instance()) {
    for (const char* eventId : kLevelEvents)
      eventSubscriptions_.Add(*events, eventId, [this](const std::string& id, const Payload& data) {
        OnLevelGameEvent(id, data);
      });
  }
  // Creates an empty map, which differs from no map at all: PreloadCategory and DisplayCategory
  // refuse to work until it exists.
  categoryLevelDataCache.emplace();
  SetupCategoryList();
}

void LibraryScreen::OnShowing() {
  if (!LevelContentReachable(GetEngine())) {
    SetRetryButtonActive(true);
    return;
  }
  if (levelListHandler) levelListHandler->Refresh();
}

void LibraryScreen::Update() {
  if (InitializeFT) {
    // The game manager reorders its lists in place (ToggleLevelOrder); the grid holds a copy of
    // the shown tab's list, which is refilled in the new order.
    GameManager* gameManager = ReadyGameManager();
    // DisplayCategory stores the version it shows, so one change of order leads to one refill
    // rather than one per frame.
    if (gameManager && levelListHandler && gameManager->LevelOrderVersion() != shownLevelOrder)
      DisplayCategory(activeCategoryIndex);
    return;
  }
  // Tried again at the next update, since InitializeFT is still false.
  if (!ReadyGameManager()) {
    Log::Warning(kNotReadyWarning);
    return;
  }
  // Set before the lists are built, so the setup runs once even if one of its steps gives up
  // early.
  InitializeFT = true;
  SetupCategoryList();
  SetupLibraryList();
}

void LibraryScreen::OnDestroy() {
  // The callbacks capture this screen and refresh its list, so they are removed before either goes
  // away.
  eventSubscriptions_.Clear();
  // Items of the grid give back their load references in their own destruction step.
  levelListHandler.reset();
  Screen::OnDestroy();
}

// Lists.
void LibraryScreen::SetupCategoryList() {
  if (!BuildTabs(true, false)) return;
  // Tab 1 is the first category; the tab with all levels is 0.
  SelectCategory(1);
}

void LibraryScreen::SetupLibraryList() {
  // Offline the retry button stays up here too: hiding it would leave the player without a way
  // back when the lists are built while the content cannot be reached.
  if (!BuildTabs(false, true)) return;
  // BuildTabs has just cached the tabs when the cache exists, which is what lets DisplayCategory
  // find tab 1 here.
  SelectCategory(1);
  DisplayCategory(1);
  PreloadCategory(1);
}

// Rebuilds the whole tab row from pooled objects and returns false if the row could not be
// completed. No tab is selected afterwards; the callers do that.
bool LibraryScreen::BuildTabs(bool checkConnectivity, bool preload) {
  GameManager* gameManager = ReadyGameManager();
  if (!gameManager) {
    Log::Warning(kNotReadyWarning);
    return false;
  }
  // Tabs go back to the pool before new ones are taken, so a second build can reuse them instead
  // of adding a second row.
  if (categoryListItemPool) categoryListItemPool->ReturnAllObjectsToPool();
  activeCategoryListItems.clear();
  const bool online = LevelContentReachable(GetEngine());
  if (checkConnectivity && !online) {
    SetRetryButtonActive(true);
    return false;
  }
  // Offline, this is reached only without checkConnectivity: the tabs are then built with the
  // retry button showing.
  SetRetryButtonActive(!online);
  if (!categoryListItemPool) return false;
  const std::vector<CategoryData>& categories = gameManager->Categories();
  // Runs one past the category count for the extra first tab: three categories give tabs 0 to 3,
  // and tab 3 takes its name from categories[2].
  for (int i = 0; i <= static_cast<int>(categories.size()); ++i) {
    auto* tab = categoryListItemPool->GetObject<CategoryListItem>(categoryListContainer);
    if (!tab) {
      Log::Error("[LibraryScreen] The tab template \"" + categoryListItemTemplate +
                 "\" has no CategoryListItem.");
      return false;
    }
    // A reused tab may sit anywhere among its siblings; moving each to the end in turn puts the
    // row in index order.
    tab->Object().SetAsLastSibling();
    activeCategoryListItems.push_back(tab);
    tab->Setup(i == 0 ? std::string(kAllCategoryName)
                      : categories[static_cast<std::size_t>(i - 1)].displayName);
    // A reused tab may still carry the highlight from its earlier use.
    tab->SetSelected(false);
    tab->SetIndex(i);
    tab->OnListItemClicked = [this](int index, const std::any&) { OnCategoryClicked(index); };
    if (preload) PreloadCategory(i);
  }
  return true;
}

void LibraryScreen::PreloadCategory(int index) {
  if (!categoryLevelDataCache) {
    Log::Error("categoryLevelDataCache 未初始化！");
    return;
  }
  GameManager* gameManager = ReadyGameManager();
  if (!gameManager) {
    Log::Error("GameManager 或 Categories 尚未初始化！");
    return;
  }
  if (categoryLevelDataCache->contains(index)) return;
  std::vector<CategoryData>& categories = gameManager->Categories();
  if (index < 0 || index > static_cast<int>(categories.size())) return;
  // Holds pointers into the manager's own vectors, so a new order there needs no new cache entry.
  // They stay valid only while those vectors stay in place; growing the category vector could move
  // its elements and leave them dangling.
  CategoryLevels levels;
  if (index == 0)
    levels.allLevels = &gameManager->AllLevels();  // builds the list on first use
  else
    levels.categoryLevels = &categories[static_cast<std::size_t>(index - 1)].levels;
  categoryLevelDataCache->emplace(index, levels);
}

void LibraryScreen::DisplayCategory(int index) {
  if (!categoryLevelDataCache) return;
  auto found = categoryLevelDataCache->find(index);
  if (found == categoryLevelDataCache->end()) return;
  if (GameManager* gameManager = ReadyGameManager())
    shownLevelOrder = gameManager->LevelOrderVersion();
  // After the first display the same handler is kept and only its data is replaced.
  if (levelListHandler) {
    levelListHandler->UpdateDataObjects(found->second.Levels());
    return;
  }
  if (!levelListContainer || !levelListScrollView) return;
  levelListHandler = std::make_unique<RecyclableListHandler<LevelData*>>(
      found->second.Levels(), levelListItemTemplate, levelListContainer->RectT(),
      *levelListScrollView);
  // Captures nothing and looks up the manager at the tap, so the handler holds no pointer to it.
  levelListHandler->OnListItemClicked = [](LevelData* const& level) {
    if (GameManager* gameManager = GameManager::Instance()) gameManager->LevelSelected(level);
  };
  levelListHandler->Setup();
}

void LibraryScreen::SelectCategory(int index) {
  const int count = static_cast<int>(activeCategoryListItems.size());
  // The old index may lie past the end after a rebuild with fewer tabs. Clearing the old highlight
  // before setting the new one also makes selecting the same tab twice end with it highlighted.
  if (activeCategoryIndex >= 0 && activeCategoryIndex < count)
    activeCategoryListItems[static_cast<std::size_t>(activeCategoryIndex)]->SetSelected(false);
  if (index >= 0 && index < count) {
    activeCategoryListItems[static_cast<std::size_t>(index)]->SetSelected(true);
    activeCategoryIndex = index;
  }
}

void LibraryScreen::OnCategoryClicked(int index) {
  // The player's own pictures are on the device: their tab opens without the content host.
  GameManager* gameManager = ReadyGameManager();
  // Tab 0 never counts as local, and the range check protects the lookup at index - 1.
  const bool local = gameManager && index > 0 &&
                     index <= static_cast<int>(gameManager->Categories().size()) &&
                     gameManager->Categories()[static_cast<std::size_t>(index - 1)].playerMade;
  // An offline tap leaves the current tab and its grid as they are.
  if (!local && !LevelContentReachable(GetEngine())) {
    SetRetryButtonActive(true);
    return;
  }
  SetRetryButtonActive(false);
  // Tested only after the button is hidden, so tapping the current tab once the connection is back
  // still clears the button.
  if (index == activeCategoryIndex) return;
  SelectCategory(index);
  DisplayCategory(index);
}

void LibraryScreen::OnLevelGameEvent(const std::string&, const Payload&) {
  // Neither the event nor its level is looked at: the whole list refreshes, whichever of the
  // subscribed events arrives.
  if (levelListHandler) levelListHandler->Refresh();
}

void LibraryScreen::DestroyAndReloadLibraryScreen() {
  Engine& engine = GetEngine();
  const std::string scene = engine.SceneName();
  // Without a scene loaded by name there is nothing to rebuild the screen from: keep it.
  if (scene.empty()) {
    Log::Warning("[LibraryScreen] No scene was loaded by name; nothing to reload.");
    return;
  }
  // The engine reference and the scene name were taken beforehand, so nothing is read from this
  // screen once it is destroyed.
  Destroy(Object());
  engine.LoadScene(scene);
}

void LibraryScreen::SetRetryButtonActive(bool active) {
  if (NetretryButton) NetretryButton->SetActive(active);
}

}  // namespace tintaro
