// Cost of one tap on a large picture: TryColorRegion at the number point of every region of a
// generated 4096 x 4096 level with 10,000 regions, in random order, through the game manager with
// its content loaded by the load manager. The baseline, measured in the same run, is the plain walk
// over every region in file order that the hit-test grid replaces.
// Then the same level with 50,000 regions tapped cold, as in the app: between two taps a frame's
// worth of other work (here: streaming through 32 MB, about what a frame's draw lists and meshes
// touch) evicts the caches, so the tap's grid cells, runs and save record come from memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "coloring/game_manager.h"
#include "coloring/level_file_format.h"
#include "coloring/level_file_writer.h"
#include "coloring/load_manager.h"
#include "coloring/region_grid.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "platform/analytics.h"
#include "platform/content_service.h"
#include "platform/log.h"
#include "platform/memory_content_service.h"
#include "platform/scene.h"

namespace tintaro {
namespace {

constexpr int kSide = 4096;
constexpr int kPerSide = 100;     // 100 x 100 regions
constexpr int kPerSide50k = 224;  // 224 x 224 = 50,176 regions
constexpr int kColdTaps = 400;
constexpr std::size_t kFrameBytes = 32u << 20;
constexpr int kColors = 24;

// Rectangles of about 41 x 41 pixels; each third one is split into an L shape by leaving out its
// top-right quarter, so runs differ per line. Colours cycle over the palette.
LevelFileData MakeLevel(int perSide) {
  LevelFileData data;
  data.imageWidth = data.imageHeight = kSide;
  for (int c = 0; c < kColors; ++c)
    data.colors.push_back({static_cast<float>(c) / kColors, 0.5f, 0.5f, 1});
  auto edge = [perSide](int i) { return i * kSide / perSide; };
  for (int row = 0; row < perSide; ++row) {
    for (int col = 0; col < perSide; ++col) {
      Region r;
      r.id = static_cast<int>(data.regions.size());
      r.colorIndex = r.id % kColors;
      const int x0 = edge(col), x1 = edge(col + 1) - 1, y0 = edge(row), y1 = edge(row + 1) - 1;
      r.bounds = RegionBounds(x0, y0, x1, y1);
      r.pixelsByX = r.bounds.Width() < r.bounds.Height();
      const bool lShape = r.id % 3 == 0;
      const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
      if (r.pixelsByX) {
        for (int x = x0; x <= x1; ++x)
          r.pixelsInRegion.push_back({{y0, lShape && x > midX ? midY : y1}});
      } else {
        for (int y = y0; y <= y1; ++y)
          r.pixelsInRegion.push_back({{x0, lShape && y > midY ? midX : x1}});
      }
      r.numberX = (x0 + midX) / 2;  // inside the L as well
      r.numberY = (y0 + midY) / 2;
      r.numberSize = std::min(r.bounds.Width(), r.bounds.Height()) / 2;
      data.regions.push_back(std::move(r));
    }
  }
  return data;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

// The managers with one generated level served from memory, started and loaded.
struct LoadedGame {
  MemoryContentService content;
  Engine engine;
  GameManager* game = nullptr;
  const LevelFileData* loaded = nullptr;
  double loadMs = 0;

  bool Load(const LevelFileData& level);
  ~LoadedGame() { engine.Shutdown(); }
};

bool LoadedGame::Load(const LevelFileData& level) {
  std::string bytes, error;
  if (!EncodeLevelFile(level, bytes, &error)) {
    std::fprintf(stderr, "cannot encode the level: %s\n", error.c_str());
    return false;
  }
  content.anyImage = std::make_shared<ContentImage>(1, 1, Rgba8{255, 255, 255, 255});
  content.files[level_file::LevelFileAddress("levels/big")] =
      std::make_shared<const std::string>(std::move(bytes));
  {
    Engine::BuildScope build(engine);
    SceneObject& root = engine.CreateObject("managers");
    root.AddComponent<GameEventManager>();
    root.AddComponent<LoadManager>().SetContentService(&content);
    root.AddComponent<CurrencyManager>().currencyInfos = {{"coins", 0, {}}, {"hints", 0, {}}};
    game = &root.AddComponent<GameManager>();
    CategoryData category;
    category.displayName = "Bench";
    category.levels.push_back(std::make_shared<LevelData>(TextAsset{"big", "big\nlevels/big"}));
    category.levels[0]->coinsToAward = 10;
    game->categories.push_back(std::move(category));
  }
  engine.StepFrames(1, 1.0 / 60);
  LevelData* levelData = game->Categories()[0].levels[0].get();
  game->StartLevel(levelData);
  const auto loadStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 3000 && !levelData->LevelFileData(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.StepFrames(1, 1.0 / 60);
  }
  loaded = levelData->LevelFileData();
  if (!loaded) {
    std::fprintf(stderr, "the level did not load\n");
    return false;
  }
  loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
               .count();
  return true;
}

using Clock = std::chrono::steady_clock;
double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Median of taps at the number points of `kColdTaps` random regions of a 50,000-region level,
// each after a frame's worth of other memory traffic.
double ColdTapsUs(std::size_t& regions) {
  const LevelFileData level = MakeLevel(kPerSide50k);
  regions = level.regions.size();
  LoadedGame g;
  if (!g.Load(level)) return -1;
  bool completed = false, hint = false, coins = false;
  g.game->TryColorRegion(-1, -1, 0, completed, hint, coins);  // builds the grid
  std::vector<std::uint64_t> frame(kFrameBytes / sizeof(std::uint64_t), 1);
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, regions - 1);
  std::vector<double> taps;
  std::uint64_t sink = 0;
  for (int i = 0; i < kColdTaps; ++i) {
    for (std::uint64_t& word : frame)
      sink += word++;
    const Region& r = g.loaded->regions[pick(random)];
    const auto t0 = Clock::now();
    g.game->TryColorRegion(r.numberX, r.numberY, r.colorIndex, completed, hint, coins);
    taps.push_back(Micros(Clock::now() - t0));
  }
  if (sink == 0) std::printf(" ");
  return Median(taps);
}

int Run() {
  Log::SetStderrLevel(LogLevel::Error);
  // First, alone: the managers are found as the first of their kind, so two games at once would
  // share one load manager.
  std::size_t regions50k = 0;
  const double cold = ColdTapsUs(regions50k);
  const LevelFileData level = MakeLevel(kPerSide);
  LoadedGame g;
  if (!g.Load(level)) return 1;
  GameManager* game = g.game;
  const LevelFileData* loaded = g.loaded;
  const double loadMs = g.loadMs;

  std::vector<int> order(level.regions.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));

  auto micros = Micros;

  // Baseline: the walk over every region in file order, at the same points.
  std::vector<double> walk;
  walk.reserve(order.size());
  int walkHits = 0;
  for (int i : order) {
    const Region& r = loaded->regions[static_cast<std::size_t>(i)];
    const auto t0 = Clock::now();
    const int found = RegionGrid::FindByWalk(*loaded, r.numberX, r.numberY);
    walk.push_back(micros(Clock::now() - t0));
    walkHits += found == i;
  }

  // The first tap builds the grid; a tap outside the picture does it before the measurement.
  bool completed = false, hint = false, coins = false;
  const auto buildStart = Clock::now();
  game->TryColorRegion(-1, -1, 0, completed, hint, coins);
  const double buildMs = micros(Clock::now() - buildStart) / 1000;

  std::vector<double> taps;
  taps.reserve(order.size());
  int colored = 0;
  for (int i : order) {
    const Region& r = loaded->regions[static_cast<std::size_t>(i)];
    const auto t0 = Clock::now();
    const bool ok =
        game->TryColorRegion(r.numberX, r.numberY, r.colorIndex, completed, hint, coins);
    taps.push_back(micros(Clock::now() - t0));
    colored += ok;
  }

  const double frameUs = 1e6 / 60;
  std::printf("level: %d x %d, %zu regions, loaded in %.0f ms, grid built in %.2f ms\n", kSide,
              kSide, level.regions.size(), loadMs, buildMs);
  std::printf("walk over every region (baseline): median %.2f us, p99 %.2f us, %d/%zu found\n",
              Median(walk), Percentile(walk, 0.99), walkHits, order.size());
  std::printf("TryColorRegion: median %.2f us, p99 %.2f us, max %.2f us, %d/%zu coloured, %s\n",
              Median(taps), Percentile(taps, 0.99), *std::max_element(taps.begin(), taps.end()),
              colored, order.size(), completed ? "level completed" : "level NOT completed");
  std::printf("share of a 60 Hz frame: walk %.3f %%, TryColorRegion %.3f %%\n",
              100 * Median(walk) / frameUs, 100 * Median(taps) / frameUs);
  std::printf("TryColorRegion cold 50k: %.2f us (%zu regions, %d taps, %zu MB touched between)\n",
              cold, regions50k, kColdTaps, kFrameBytes >> 20);
  std::printf("TryColorRegion median: %.2f us\n", Median(taps));
  return colored == static_cast<int>(order.size()) && completed ? 0 : 1;
}

}  // namespace
}  // namespace tintaro

int main() {
  return tintaro::Run();
}
