// Tap to the next presented frame in the whole app (headless accelerated, frames drawn and read
// back): a level of about 1,000, 10,000 and 50,000 regions open at its whole view, the palette's
// first colour selected, and taps on the number points of unfilled regions of that colour. The
// frame that takes the tap fills the region and draws it, so its time is the tap-to-frame time.
// BENCH_TAP_SIZE=WxH picks the window (default 1080x1920).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/level_data.h"
#include "coloring/picture_area.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/app_bench.h"

using namespace tintaro;
using namespace tintaro::bench;

namespace {

constexpr int kTaps = 20;

struct Figures {
  std::string label;
  int regions = 0;
  int filled = 0;
  std::vector<double> tapMs;
  double idleMs = 0;
  // The frame drawn whole at the whole view (what the first frame of an open draws).
  double wholeMs = 0;
  double wholeFill = 0;
  bool keptEqualsWhole = false;
  // The frames of leaving the picture for the home screen (the game screen fading out over it).
  std::vector<double> leaveMs;
};

bool MeasureTaps(const AppBenchOptions& base, const std::string& id, Figures& out) {
  AppBenchOptions options = base;
  options.levels = {id};
  std::string error;
  std::unique_ptr<AppBench> app = AppBench::Create(options, &error);
  if (!app || !app->WaitForHome(30) || !app->OpenLevel(0, 60)) {
    std::fprintf(stderr, "bench_tap: %s: %s\n", id.c_str(),
                 app ? "the level did not open" : error.c_str());
    return false;
  }
  for (int i = 0; i < 600 && app->UploadsPending(); ++i)
    app->Frame();
  std::vector<double> idle;
  for (int i = 0; i < 30; ++i)
    idle.push_back(app->Frame());
  out.idleMs = Median(idle);
  std::vector<double> whole;
  for (int i = 0; i < 7; ++i) {
    app->ForceWholeFrame();
    whole.push_back(app->Frame());
  }
  out.wholeMs = Median(whole);
  out.wholeFill = app->LastFillScreens();
  if (std::getenv("BENCH_TAP_DUMP")) app->DumpLastList();

  GameManager* game = GameManager::Instance();
  LevelData* level = game->ActiveLevelData();
  PictureArea* area = app->GetEngine().FindFirst<PictureArea>();
  if (!level || !level->LevelFileData() || !area || !area->pictureContainer) return false;
  const LevelFileData& data = *level->LevelFileData();
  out.regions = static_cast<int>(data.regions.size());
  const int height = options.height;
  // Regions of colour 0 spread over the picture.
  std::vector<const Region*> targets;
  for (const Region& region : data.regions)
    if (region.colorIndex == 0) targets.push_back(&region);
  const std::size_t step = std::max<std::size_t>(1, targets.size() / kTaps);
  for (std::size_t t = 0; t < targets.size() && out.tapMs.size() < kTaps; t += step) {
    const Region& region = *targets[t];
    const Vec2 size = area->pictureContainer->Size();
    const Vec2 screen = area->pictureContainer->LocalToScreen(
        {region.numberX + 0.5f - size.x / 2, region.numberY + 0.5f - size.y / 2});
    const float x = screen.x, y = static_cast<float>(height) - screen.y;
    app->Press(0, x, y);
    app->Release(0, x, y);
    out.tapMs.push_back(app->Frame());
    out.filled += game->GetLevelSaveData(level->Id()).coloredRegions.Contains(region.id);
    // The tap's sound and tweens settle before the next one.
    for (int i = 0; i < 5; ++i)
      app->Frame();
  }
  // Frames redrawn only where they changed must show what a whole frame shows.
  const std::uint64_t kept = app->Pixels().Hash();
  app->ForceWholeFrame();
  app->Frame();
  out.keptEqualsWhole = kept == app->Pixels().Hash();

  // Leaving: the game screen fades out over the home screen.
  ScreenManager* screens = ScreenManager::Exists() ? ScreenManager::Instance() : nullptr;
  GameScreen* screen = app->GetEngine().FindFirst<GameScreen>();
  if (screens && screen) {
    screens->Home();
    for (int i = 0; i < 120 && screen->IsVisible(); ++i)
      out.leaveMs.push_back(app->Frame());
  }
  return true;
}

}  // namespace

int main() {
  AppBenchOptions options;
  if (const char* size = std::getenv("BENCH_TAP_SIZE"))
    std::sscanf(size, "%dx%d", &options.width, &options.height);
  const std::pair<const char*, const char*> levels[] = {
      {"1k", "stress_stained_glass_1k"},
      {"10k", "stress_stained_glass"},
      {"50k", "stress_stained_glass_50k"},
  };
  std::vector<Figures> all;
  for (const auto& [label, id] : levels) {
    Figures figures;
    figures.label = label;
    if (!MeasureTaps(options, id, figures)) return 1;
    all.push_back(figures);
  }
  std::printf("window %dx%d, whole picture in view\n", options.width, options.height);
  for (const Figures& f : all)
    std::printf(
        "tap frame %s (%d regions): median %.1f ms, worst %.1f ms; idle frame %.1f ms; "
        "%d of %zu taps filled\n",
        f.label.c_str(), f.regions, Median(f.tapMs), Max(f.tapMs), f.idleMs, f.filled,
        f.tapMs.size());
  for (const Figures& f : all)
    std::printf("whole picture frame %s: %.1f ms, %.2f screens of fill\n", f.label.c_str(),
                f.wholeMs, f.wholeFill);
  for (const Figures& f : all)
    std::printf("leaving the picture %s: fade frame median %.1f ms, worst %.1f ms (%zu frames)\n",
                f.label.c_str(), Median(f.leaveMs), Max(f.leaveMs), f.leaveMs.size());
  for (const Figures& f : all)
    if (!f.keptEqualsWhole) {
      std::printf("tap %s: the frame redrawn where it changed differs from the whole frame\n",
                  f.label.c_str());
      return 1;
    }
  std::printf("tap frame 50k: %.1f ms\n", Median(all[2].tapMs));
  std::printf("tap frame 1k: %.1f ms\n", Median(all[0].tapMs));
  // The goal is set for 10,000 regions: <= 16.7 ms.
  std::printf("tap frame 10k: %.1f ms\n", Median(all[1].tapMs));
  return 0;
}
