#include "coloring/library_screen.h"

#include "coloring/category_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_list_item.h"
#include "coloring/picture_creator.h"
#include "foundation/game_event_manager.h"
#include "foundation/utilities.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

GameManager* ReadyGameManager() {
  GameManager* gameManager = GameManager::Exists() ? GameManager::Instance() : nullptr;
  // The catalogue counts as loaded once it has a category; an app without any has nothing to show.
  return gameManager && !gameManager->Categories().empty() ? gameManager : nullptr;
}

const char* const kLevelEvents[] = {
    GameEventManager::LevelPlayedEvent, GameEventManager::LevelCompletedEvent,
    GameEventManager::LevelProgressDeletedEvent, GameEventManager::LevelUnlockedEvent};

}  // namespace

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
  if (!LevelContentReachable()) {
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
  categoryLevelDataCache.emplace();
  SetupCategoryList();
}

void LibraryScreen::OnShowing() {
  if (!LevelContentReachable()) {
    SetRetryButtonActive(true);
    return;
  }
  if (levelListHandler) levelListHandler->Refresh();
}

void LibraryScreen::Update() {
  if (InitializeFT) return;
  if (!ReadyGameManager()) {
    Log::Warning(kNotReadyWarning);
    return;
  }
  InitializeFT = true;
  SetupCategoryList();
  SetupLibraryList();
}

void LibraryScreen::OnDestroy() {
  eventSubscriptions_.Clear();
  // Items of the grid give back their load references in their own destruction step.
  levelListHandler.reset();
  Screen::OnDestroy();
}

// Lists.
void LibraryScreen::SetupCategoryList() {
  if (!BuildTabs(true, false)) return;
  SelectCategory(1);
}

void LibraryScreen::SetupLibraryList() {
  // Offline the retry button stays up here too: hiding it would leave the player without a way
  // back when the lists are built while the content cannot be reached.
  if (!BuildTabs(false, true)) return;
  SelectCategory(1);
  DisplayCategory(1);
  PreloadCategory(1);
}

bool LibraryScreen::BuildTabs(bool checkConnectivity, bool preload) {
  GameManager* gameManager = ReadyGameManager();
  if (!gameManager) {
    Log::Warning(kNotReadyWarning);
    return false;
  }
  if (categoryListItemPool) categoryListItemPool->ReturnAllObjectsToPool();
  activeCategoryListItems.clear();
  const bool online = LevelContentReachable();
  if (checkConnectivity && !online) {
    SetRetryButtonActive(true);
    return false;
  }
  SetRetryButtonActive(!online);
  if (!categoryListItemPool) return false;
  const std::vector<CategoryData>& categories = gameManager->Categories();
  for (int i = 0; i <= static_cast<int>(categories.size()); ++i) {
    auto* tab = categoryListItemPool->GetObject<CategoryListItem>(categoryListContainer);
    if (!tab) {
      Log::Error("[LibraryScreen] The tab template \"" + categoryListItemTemplate +
                 "\" has no CategoryListItem.");
      return false;
    }
    tab->Object().SetAsLastSibling();
    activeCategoryListItems.push_back(tab);
    tab->Setup(i == 0 ? std::string(kAllCategoryName)
                      : categories[static_cast<std::size_t>(i - 1)].displayName);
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
  if (levelListHandler) {
    levelListHandler->UpdateDataObjects(found->second.Levels());
    return;
  }
  if (!levelListContainer || !levelListScrollView) return;
  levelListHandler = std::make_unique<RecyclableListHandler<LevelData*>>(
      found->second.Levels(), levelListItemTemplate, levelListContainer->RectT(),
      *levelListScrollView);
  levelListHandler->OnListItemClicked = [](LevelData* const& level) {
    if (GameManager* gameManager = GameManager::Instance()) gameManager->LevelSelected(level);
  };
  levelListHandler->Setup();
}

void LibraryScreen::SelectCategory(int index) {
  const int count = static_cast<int>(activeCategoryListItems.size());
  if (activeCategoryIndex >= 0 && activeCategoryIndex < count)
    activeCategoryListItems[static_cast<std::size_t>(activeCategoryIndex)]->SetSelected(false);
  if (index >= 0 && index < count) {
    activeCategoryListItems[static_cast<std::size_t>(index)]->SetSelected(true);
    activeCategoryIndex = index;
  }
}

void LibraryScreen::OnCategoryClicked(int index) {
  if (!LevelContentReachable()) {
    SetRetryButtonActive(true);
    return;
  }
  SetRetryButtonActive(false);
  if (index == activeCategoryIndex) return;
  SelectCategory(index);
  DisplayCategory(index);
}

void LibraryScreen::OnLevelGameEvent(const std::string&, const Payload&) {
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
  Destroy(Object());
  engine.LoadScene(scene);
}

void LibraryScreen::SetRetryButtonActive(bool active) {
  if (NetretryButton) NetretryButton->SetActive(active);
}

// Building in code.
namespace {

RectTransform& AddRect(SceneObject& parent, const std::string& name) {
  SceneObject& object = parent.GetEngine().CreateObject(name, &parent);
  return object.AddComponent<RectTransform>();
}

RectTransform& AddStretched(SceneObject& parent, const std::string& name, float inset = 0) {
  RectTransform& rect = AddRect(parent, name);
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetOffsetMin({inset, inset});
  rect.SetOffsetMax({-inset, -inset});
  return rect;
}

Image& AddImage(SceneObject& parent, const std::string& name, Color color, bool raycast = false) {
  Image& image = AddStretched(parent, name).Object().AddComponent<Image>();
  image.SetColor(color);
  image.raycastTarget = raycast;
  return image;
}

Text& AddText(SceneObject& parent, const std::string& name, int fontSize, Color color) {
  Text& text = AddStretched(parent, name).Object().AddComponent<Text>();
  text.SetFontSize(fontSize);
  text.SetAlignment(TextAnchor::MiddleCenter);
  text.SetColor(color);
  text.raycastTarget = false;
  return text;
}

// A badge in a corner of the cell: `corner` x, y in 0..1.
SceneObject& AddBadge(SceneObject& cell, const std::string& name, Vec2 corner, Color color) {
  RectTransform& rect = AddRect(cell, name);
  rect.SetAnchors(corner, corner);
  rect.SetPivot(corner);
  rect.SetSizeDelta({56, 56});
  Image& image = rect.Object().AddComponent<Image>();
  image.SetColor(color);
  image.raycastTarget = false;
  rect.Object().SetActive(false);
  return rect.Object();
}

}  // namespace

void RegisterLibraryTemplates(Engine& engine, const LibraryScreenSettings& settings) {
  if (!engine.HasTemplate(settings.categoryListItemTemplate))
    engine.RegisterTemplate(settings.categoryListItemTemplate, [settings](SceneObject& root) {
      RectTransform& rect = root.GetOrAddComponent<RectTransform>();
      rect.SetSizeDelta({settings.tabWidth, settings.tabHeight});
      root.AddComponent<Image>().SetColor(settings.tabBackground);
      root.AddComponent<Button>();
      Text& label = AddText(root, "label", settings.tabFontSize, Color::White());
      RectTransform& underlineRect = AddRect(root, "underline");
      underlineRect.SetAnchors({0, 0}, {1, 0});
      underlineRect.SetPivot({0.5f, 0});
      underlineRect.SetSizeDelta({0, 8});
      Image& underline = underlineRect.Object().AddComponent<Image>();
      underline.raycastTarget = false;
      CategoryListItem& item = root.AddComponent<CategoryListItem>();
      item.categoryText = &label;
      item.underlineObject = &underline;
    });
  if (!engine.HasTemplate(settings.levelListItemTemplate))
    engine.RegisterTemplate(settings.levelListItemTemplate, [settings](SceneObject& root) {
      RectTransform& rect = root.GetOrAddComponent<RectTransform>();
      rect.SetAnchors({0, 0}, {1, 1});
      rect.SetSizeDelta({0, 0});
      root.AddComponent<Image>().SetColor(settings.cellBackground);
      root.AddComponent<Button>();
      // The thumbnail is fitted into this frame, centred.
      RectTransform& frame = AddStretched(root, "picture_frame", 8);
      RectTransform& pictureRect = AddRect(frame.Object(), "picture");
      pictureRect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
      pictureRect.SetPivot({0.5f, 0.5f});
      PictureCreator& picture = pictureRect.Object().AddComponent<PictureCreator>();
      SceneObject& loading = AddImage(root, "loading", {0.85f, 0.85f, 0.85f, 1}).Object();
      LevelListItem& item = root.AddComponent<LevelListItem>();
      item.pictureCreator = &picture;
      item.loadingIndicator = &loading;
      item.completedIndicator = &AddBadge(root, "completed", {1, 0}, {0.2f, 0.7f, 0.3f, 1});
      item.playedIndicator = &AddBadge(root, "played", {1, 0}, {0.95f, 0.65f, 0.1f, 1});
      item.lockedIndicator = &AddBadge(root, "locked", {1, 1}, {0.3f, 0.3f, 0.3f, 1});
      RectTransform& cost = AddRect(root, "coin_cost");
      cost.SetAnchors({0, 0}, {1, 0});
      cost.SetPivot({0.5f, 0});
      cost.SetSizeDelta({0, 56});
      cost.Object().AddComponent<Image>().SetColor({0, 0, 0, 0.6f});
      cost.Object().GetComponent<Image>()->raycastTarget = false;
      item.coinCostText = &AddText(cost.Object(), "amount",
                                   static_cast<int>(settings.coinCostFontSize), Color::White());
      item.coinCostContainer = &cost.Object();
      cost.Object().SetActive(false);
    });
}

LibraryScreen& BuildLibraryScreen(SceneObject& parent, const LibraryScreenSettings& settings) {
  Engine& engine = parent.GetEngine();
  RegisterLibraryTemplates(engine, settings);
  Engine::BuildScope build(engine);
  RectTransform& rootRect = AddStretched(parent, "LibraryScreen");
  SceneObject& root = rootRect.Object();
  root.AddComponent<Image>().SetColor(settings.background);

  // Tabs: a horizontal scroll view along the top.
  RectTransform& tabView = AddRect(root, "category_scroll");
  tabView.SetAnchors({0, 1}, {1, 1});
  tabView.SetPivot({0.5f, 1});
  tabView.SetSizeDelta({0, settings.tabHeight});
  tabView.Object().AddComponent<Image>().SetColor(settings.tabBackground);
  tabView.Object().AddComponent<Mask>().showMaskGraphic = true;
  ScrollRect& tabScroll = tabView.Object().AddComponent<ScrollRect>();
  tabScroll.vertical = false;
  tabScroll.movementType = ScrollRect::MovementType::Clamped;
  RectTransform& tabContent = AddRect(tabView.Object(), "category_list");
  tabContent.SetAnchors({0, 0}, {0, 1});
  tabContent.SetPivot({0, 0.5f});
  tabContent.SetSizeDelta({0, 0});
  auto& tabLayout = tabContent.Object().AddComponent<HorizontalLayoutGroup>();
  tabLayout.childForceExpandWidth = false;
  tabLayout.childForceExpandHeight = true;
  tabLayout.childControlHeight = true;
  tabContent.Object().AddComponent<ContentSizeFitter>().horizontalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  tabScroll.content = &tabContent;

  // The grid: a vertical scroll view below the tabs.
  RectTransform& gridView = AddRect(root, "level_scroll");
  gridView.SetAnchors({0, 0}, {1, 1});
  gridView.SetOffsetMin({0, 0});
  gridView.SetOffsetMax({0, -settings.tabHeight});
  gridView.Object().AddComponent<Image>().SetColor(settings.background);
  gridView.Object().AddComponent<Mask>();
  ScrollRect& gridScroll = gridView.Object().AddComponent<ScrollRect>();
  gridScroll.horizontal = false;
  RectTransform& gridContent = AddRect(gridView.Object(), "level_list");
  gridContent.SetAnchors({0, 1}, {1, 1});
  gridContent.SetPivot({0.5f, 1});
  gridContent.SetSizeDelta({0, 0});
  GridLayoutGroup& grid = gridContent.Object().AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = settings.columns;
  grid.spacing = settings.spacing;
  const float pad = static_cast<float>(settings.padding);
  grid.padding = {pad, pad, pad, pad};
  grid.childAlignment = TextAnchor::UpperCenter;
  gridContent.Object().AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  gridScroll.content = &gridContent;

  // The retry button, shown while the content cannot be reached.
  RectTransform& retryRect = AddRect(root, "NetretryButton");
  retryRect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  retryRect.SetSizeDelta({480, 140});
  retryRect.Object().AddComponent<Image>().SetColor({0.72f, 0.23f, 0.68f, 1});
  Button& retry = retryRect.Object().AddComponent<Button>();
  AddText(retryRect.Object(), "label", 44, Color::White()).SetText("Retry");

  LibraryScreen& screen = root.AddComponent<LibraryScreen>();
  screen.id = settings.screenId;
  screen.categoryListItemTemplate = settings.categoryListItemTemplate;
  screen.categoryListContainer = &tabContent.Object();
  screen.NetretryButton = &retryRect.Object();
  screen.levelListItemTemplate = settings.levelListItemTemplate;
  screen.levelListContainer = &grid;
  screen.levelListScrollView = &gridScroll;
  Ref<LibraryScreen> self(&screen);
  retry.onClick += [self] {
    if (LibraryScreen* s = self.Get()) s->DestroyAndReloadLibraryScreen();
  };
  return screen;
}

}  // namespace tintaro
