// Scrolls the library's "All" grid of 500 levels from top to bottom at a steady speed, with real
// thumbnail cells: each visible cell loads its level through the load manager (parsed on the
// worker, atlas from an in-memory content service that answers in the next frame) and draws it.
// Reports the median and worst frame time against an empty frame of the same scene, the number
// of level loads started, and the most levels held at once against the most cells shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coloring/game_manager.h"
#include "coloring/level_file_writer.h"
#include "coloring/library_screen.h"
#include "coloring/load_manager.h"
#include "foundation/game_event_manager.h"
#include "platform/content_service.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "screens/library.h"
#include "ui_kit.h"

using namespace tintaro;

namespace {

constexpr int kCategories = 5;
constexpr int kLevelsPerCategory = 100;
constexpr int kGrid = 8;      // regions per side
constexpr int kCell = 32;     // pixels per region cell: 256 x 256 pictures
constexpr float kSpeed = 30;  // canvas units per frame: 1,800 units per second

// Every level address gets the same level file; every atlas address the same atlas. Loads
// complete in the next frame's input stage, as a cached remote store would.
class MemoryContentService final : public ContentService {
 public:
  MemoryContentService(Engine& engine, std::shared_ptr<const std::string> levelFile,
                       std::shared_ptr<const ContentImage> atlas)
      : engine_(engine), levelFile_(std::move(levelFile)), atlas_(std::move(atlas)) {
    hook_ = engine_.AddHook(FrameStage::Input, [this] { Poll(); });
  }
  ~MemoryContentService() override { engine_.RemoveHook(hook_); }

  ContentOperationPtr Initialize() override {
    auto op = std::make_shared<ContentOperation>("catalog");
    op->Succeed();
    return op;
  }
  ContentOperationPtr LoadBytes(const std::string& address) override {
    ++levelLoads;
    return Queue(address, false);
  }
  ContentOperationPtr LoadImage(const std::string& address) override {
    return Queue(address, true);
  }
  void Release(const ContentOperationPtr& op) override {
    if (op && !op->Released()) op->MarkReleased();
  }
  std::size_t LoadedResourceCount() const override { return 0; }

  int levelLoads = 0;

 private:
  ContentOperationPtr Queue(const std::string& address, bool image) {
    auto op = std::make_shared<ContentOperation>(address);
    pending_.push_back({op, image});
    return op;
  }
  void Poll() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [op, image] : pending) {
      if (op->Released()) continue;
      if (image)
        op->SucceedWithImage(atlas_);
      else
        op->SucceedWithBytes(levelFile_);
    }
  }

  Engine& engine_;
  Engine::HookHandle hook_ = 0;
  std::shared_ptr<const std::string> levelFile_;
  std::shared_ptr<const ContentImage> atlas_;
  std::vector<std::pair<ContentOperationPtr, bool>> pending_;
};

// A kGrid x kGrid picture of square regions with one-pixel gaps, and its atlas.
void MakeLevel(std::string& bytes, PixelBuffer& atlas) {
  LevelFileData data;
  data.imageWidth = data.imageHeight = kGrid * kCell;
  for (int k = 0; k < 6; ++k)
    data.colors.push_back({0.15f * k, 0.5f, 1 - 0.15f * k, 1});
  atlas = PixelBuffer(data.imageWidth, data.imageHeight, Rgba8{255, 255, 255, 0});
  const float size = static_cast<float>(data.imageWidth);
  for (int i = 0; i < kGrid * kGrid; ++i) {
    Region r;
    r.id = i;
    r.colorIndex = i % 6;
    const int cx = i % kGrid, cy = i / kGrid;
    r.bounds =
        RegionBounds(cx * kCell + 1, cy * kCell + 1, (cx + 1) * kCell - 2, (cy + 1) * kCell - 2);
    r.numberX = cx * kCell + kCell / 2;
    r.numberY = cy * kCell + kCell / 2;
    r.numberSize = kCell - 2;
    r.pixelsByX = false;
    for (int l = 0; l < r.bounds.Height(); ++l)
      r.pixelsInRegion.push_back({PixelRun{r.bounds.minX, r.bounds.maxX}});
    r.atlasUvs = {r.bounds.minX / size, r.bounds.minY / size, r.bounds.maxX / size,
                  r.bounds.maxY / size};
    for (int y = r.bounds.minY; y <= r.bounds.maxY; ++y)
      for (int x = r.bounds.minX; x <= r.bounds.maxX; ++x)
        atlas.Set(x, data.imageHeight - 1 - y, {255, 255, 255, 255});
    data.regions.push_back(std::move(r));
  }
  std::string error;
  if (!EncodeLevelFile(data, bytes, &error)) std::fprintf(stderr, "level: %s\n", error.c_str());
}

double Millis(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  Log::SetStderrLevel(LogLevel::Error);
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  ui.SetScreenSize(1080, 1920);

  std::string bytes;
  PixelBuffer atlas;
  MakeLevel(bytes, atlas);
  MemoryContentService content(engine, std::make_shared<const std::string>(std::move(bytes)),
                               std::make_shared<const ContentImage>(std::move(atlas)));

  SceneObject& managers = engine.CreateObject("managers");
  managers.AddComponent<GameEventManager>();
  LoadManager& loadManager = managers.AddComponent<LoadManager>();
  GameManager& gameManager = managers.AddComponent<GameManager>();
  for (int c = 0; c < kCategories; ++c) {
    CategoryData category{"Category " + std::to_string(c), {}};
    for (int l = 0; l < kLevelsPerCategory; ++l) {
      const std::string id = "c" + std::to_string(c) + "_" + std::to_string(l);
      category.levels.push_back(std::make_shared<LevelData>(TextAsset{id, id + "\nlevels/" + id}));
    }
    gameManager.categories.push_back(std::move(category));
  }

  SceneObject& canvasObject = engine.CreateObject("canvas");
  canvasObject.AddComponent<RectTransform>();
  canvasObject.AddComponent<Canvas>();
  // The app's cells, as the player sees them.
  const app::Kit kit{engine, app::Look::Make(nullptr)};
  LibraryScreen& screen = app::BuildLibraryScreen(kit, canvasObject);
  screen.Initialize();
  engine.StepFrames(2);
  screen.OnCategoryClicked(0);  // "All"
  auto& list = *screen.levelListHandler;
  ScrollRect& scroll = *screen.levelListScrollView;
  scroll.inertia = false;
  // Let the first screenful load and draw before timing.
  for (int i = 0; i < 600 && loadManager.GetSortedLevelLoadHandlers().front()->state ==
                                 LevelLoadHandler::State::Loading;
       ++i)
    engine.Step(1.0 / 60);
  engine.StepFrames(10);

  // Baseline: frames of the same scene, standing still.
  std::vector<double> still;
  for (int i = 0; i < 120; ++i) {
    auto start = std::chrono::steady_clock::now();
    engine.Step(1.0 / 60);
    still.push_back(Millis(std::chrono::steady_clock::now() - start));
  }

  const int loadsBefore = content.levelLoads;
  const float bottom =
      screen.levelListContainer->RectT().GetRect().height - scroll.ViewRect().GetRect().height;
  std::vector<double> frames;
  std::size_t mostHeld = 0;
  int mostShown = 0;
  bool heldOnlyVisible = true;
  for (float y = kSpeed; y < bottom + kSpeed; y += kSpeed) {
    auto start = std::chrono::steady_clock::now();
    scroll.SetContentAnchoredPosition({0, std::min(y, bottom)});
    engine.Step(1.0 / 60);
    frames.push_back(Millis(std::chrono::steady_clock::now() - start));
    const int shown = list.BottomItemIndex() - list.TopItemIndex() + 1;
    const std::size_t held = loadManager.GetSortedLevelLoadHandlers().size();
    mostShown = std::max(mostShown, shown);
    mostHeld = std::max(mostHeld, held);
    heldOnlyVisible = heldOnlyVisible && held <= static_cast<std::size_t>(shown);
  }
  const double worst = *std::max_element(frames.begin(), frames.end());

  std::printf("levels: %zu in the All tab, %d x %d regions each, %d columns\n",
              list.DataObjects().size(), kGrid, kGrid, screen.levelListContainer->constraintCount);
  std::printf("scroll: %zu frames of %.0f units, last window %d..%d\n", frames.size(), kSpeed,
              list.TopItemIndex(), list.BottomItemIndex());
  std::printf("level loads started while scrolling: %d (at start: %d)\n",
              content.levelLoads - loadsBefore, loadsBefore);
  std::printf(
      "most levels held at once: %zu, most cells shown: %d, held only by visible cells: %s\n",
      mostHeld, mostShown, heldOnlyVisible ? "yes" : "no");
  std::printf("frames run input, update, layout and mesh rebuilds; nothing is rendered\n");
  std::printf("still frame (baseline): median %.3f ms\n", Median(still));
  std::printf("median frame: %.3f ms\n", Median(frames));
  std::printf("worst frame: %.3f ms\n", worst);
  engine.Shutdown();
  return list.BottomItemIndex() == static_cast<int>(list.DataObjects().size()) - 1 &&
                 heldOnlyVisible
             ? 0
             : 1;
}
