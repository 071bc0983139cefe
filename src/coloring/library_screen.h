// The library screen: a row of category tabs ("All" first, then one per category of the game
// manager) over a recyclable grid of thumbnails of the selected tab's levels. Tapping a thumbnail
// hands its level to the game manager. Level content comes from the content service, so every
// step checks that it can be reached and shows the retry button when it cannot. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/game_event_manager.h"
#include "foundation/object_pool.h"
#include "foundation/recyclable_list_handler.h"
#include "foundation/screen.h"

namespace tintaro {

class CategoryListItem;
class GridLayoutGroup;
class LevelData;
class ScrollRect;

class LibraryScreen : public Screen {
 public:
  static constexpr const char* kAllCategoryName = "All";
  static constexpr const char* kNotReadyWarning = "GameManager 或 Categories 尚未初始化。";

  // A tab's level list: the game manager's own list, read when the tab is displayed, so that a
  // change of level order there shows at once.
  struct CategoryLevels {
    const std::vector<LevelData*>* allLevels = nullptr;                       // tab 0
    const std::vector<std::shared_ptr<LevelData>>* categoryLevels = nullptr;  // tabs 1..
    std::vector<LevelData*> Levels() const;
  };

  // Authored.
  std::string categoryListItemTemplate;  // engine template whose root carries a CategoryListItem
  SceneObject* categoryListContainer = nullptr;
  SceneObject* NetretryButton = nullptr;
  std::string levelListItemTemplate;  // engine template whose root carries a LevelListItem
  GridLayoutGroup* levelListContainer = nullptr;
  ScrollRect* levelListScrollView = nullptr;

  // State.
  bool InitializeFT = false;
  std::unique_ptr<ObjectPool> categoryListItemPool;
  std::unique_ptr<RecyclableListHandler<LevelData*>> levelListHandler;
  std::vector<CategoryListItem*> activeCategoryListItems;
  std::optional<std::map<int, CategoryLevels>> categoryLevelDataCache;
  int activeCategoryIndex = 0;
  // The game manager's level order the grid was filled with.
  std::uint64_t shownLevelOrder = 0;

  // Screen.
  void Initialize() override;

  void SetupCategoryList();
  void SetupLibraryList();
  // Destroys the screen and loads the active scene again (the retry button's action).
  void DestroyAndReloadLibraryScreen();
  // The tab handler: what a tap on tab `index` does.
  void OnCategoryClicked(int index);
  void OnLevelGameEvent(const std::string& eventId, const Payload& data);

 protected:
  void OnShowing() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Builds the tabs; `checkConnectivity` tests it for the retry button, otherwise it is hidden.
  bool BuildTabs(bool checkConnectivity, bool preload);
  void PreloadCategory(int index);
  void DisplayCategory(int index);
  void SelectCategory(int index);
  void SetRetryButtonActive(bool active);

  GameEventSubscriptions eventSubscriptions_;
};

}  // namespace tintaro
