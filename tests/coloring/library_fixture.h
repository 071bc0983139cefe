// A headless scene for the library, My Works, popup and shortcut tests: the picture scene's
// generated levels, content service, load manager and game manager, plus the event bus, a popup
// manager, a canvas and a content service in front whose reachability the test switches.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coloring/game_manager.h"
#include "coloring/level_list_item.h"
#include "coloring/library_screen.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_image.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup_manager.h"
#include "picture_fixture.h"
#include "platform/analytics.h"
#include "screens/home.h"
#include "screens/library.h"
#include "screens/my_works.h"
#include "screens/popups.h"
#include "ui_kit.h"

namespace tintaro::testing {

// Forwards to another content service and answers IsContentReachable as the test says.
class SwitchableContentService final : public ContentService {
 public:
  explicit SwitchableContentService(std::unique_ptr<ContentService> inner)
      : inner_(*inner), owned_(std::move(inner)) {}
  bool reachable = true;

  ContentOperationPtr Initialize() override { return inner_.Initialize(); }
  ContentOperationPtr LoadBytes(const std::string& a) override { return inner_.LoadBytes(a); }
  ContentOperationPtr LoadImage(const std::string& a) override { return inner_.LoadImage(a); }
  void Release(const ContentOperationPtr& op) override { inner_.Release(op); }
  bool IsContentReachable() const override { return reachable; }
  std::size_t LoadedResourceCount() const override { return inner_.LoadedResourceCount(); }

 private:
  ContentService& inner_;
  std::unique_ptr<ContentService> owned_;
};

// Keeps every analytics event in memory.
class RecordingAnalytics final : public AnalyticsLogger {
 public:
  struct Event {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
  };
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& p) override {
    events.push_back({name, p});
  }
  std::vector<Event> events;
};

class LibrarySceneTest : public PictureSceneTest {
 protected:
  LibrarySceneTest() {
    SceneObject& managers = *engine.FindObject("managers");
    events = &managers.AddComponent<GameEventManager>();
    popups = &managers.AddComponent<PopupManager>();
    Step();  // the event bus starts delivering
    canvas = &MakeCanvas(600, 900);
    canvas->Object().GetOrAddComponent<RectTransform>();
  }

  // Puts a switchable service in front of a fresh one on the content folder, in place of the
  // fixture's.
  SwitchableContentService& InFront() {
    std::unique_ptr<AddressableContentService> inner = MakeContent();
    content = inner.get();
    return engine.Services().content.Emplace<SwitchableContentService>(std::move(inner));
  }

  // Adds `count` 2 x 2 grid levels named "<prefix><i>" to category `category` (made when
  // missing, named "Category <n>").
  std::vector<LevelData*> AddLevels(int category, const std::string& prefix, int count) {
    std::vector<CategoryData>& categories = gameManager->categories;
    while (static_cast<int>(categories.size()) <= category)
      categories.push_back({"Category " + std::to_string(categories.size()), {}});
    static const GridLevel kLevel = MakeGridLevel({});
    std::vector<LevelData*> added;
    for (int i = 0; i < count; ++i) {
      LevelData& level = AddLevel(prefix + std::to_string(i), kLevel);
      std::shared_ptr<LevelData> shared = categories[0].levels.back();
      if (category != 0) {
        categories[0].levels.pop_back();
        categories[static_cast<std::size_t>(category)].levels.push_back(shared);
      }
      added.push_back(&level);
    }
    return added;
  }

  // Colours region `region` of a 2 x 2 grid level that is active (cell 16, colour region % 2).
  bool ColorRegion(int region) {
    bool completed = false, hint = false, coins = false;
    return gameManager->TryColorRegion((region % 2) * 16 + 8, (region / 2) * 16 + 8, region % 2,
                                       completed, hint, coins);
  }
  // Starts the level, waits for it and colours the given regions of it.
  void Play(LevelData& level, std::initializer_list<int> regions) {
    StartAndLoad(level);
    for (int region : regions)
      EXPECT_TRUE(ColorRegion(region)) << level.Id() << " region " << region;
  }

  LibraryScreen& MakeLibrary() {
    LibraryScreen& screen = app::BuildLibraryScreen(kit, canvas->Object());
    screen.Initialize();
    Step(2);
    return screen;
  }

  // The visible cells of a grid, by entry.
  static std::vector<LevelListItem*> Cells(RecyclableListHandler<LevelData*>& list) {
    std::vector<LevelListItem*> cells;
    for (int i = list.TopItemIndex(); i <= list.BottomItemIndex(); ++i)
      if (auto* cell = dynamic_cast<LevelListItem*>(list.ItemAt(i))) cells.push_back(cell);
    return cells;
  }

  bool AllCellsDrawn(RecyclableListHandler<LevelData*>& list) {
    for (LevelListItem* cell : Cells(list))
      if (cell->loadingIndicator->ActiveSelf()) return false;
    return !Cells(list).empty();
  }

  // The level a cell draws: its thumbnail's, or with a picture creator the creator's.
  static std::string DrawnLevel(const LevelListItem& cell) {
    if (cell.thumbnailImage) return cell.DrawnLevelId();
    const auto& images = cell.pictureCreator->pictureImages;
    return images.empty() ? std::string() : images[0]->levelId;
  }
  // The thumbnail reference cells hold on a level, or null.
  const ThumbnailLoadHandler* Held(const std::string& levelId) const {
    return loadManager->FindThumbnail(levelId);
  }

  // In front of the fixture's content service, in the engine's services.
  SwitchableContentService& network = InFront();
  // The app's builder kit, without its texts: labels show their keys.
  app::Kit kit{engine, app::Look::Make(nullptr)};
  GameEventManager* events = nullptr;
  PopupManager* popups = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace tintaro::testing
