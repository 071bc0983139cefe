// Scrolls a library category of many levels from top to bottom in the whole app: headless on the
// accelerated backend, the built content's levels all in one category, frames drawn and read
// back and paced at 60 Hz, each cell coming into view loading and decoding its level's thumbnail
// for real. Reports the frame times against a still frame of the same screen, how often a cell
// in view was still blank, the most thumbnails held against the most cells shown, and the
// process's resident memory. BENCH_SCROLL_SIZE=WxH picks the window (default 1080x1920).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "coloring/library_screen.h"
#include "coloring/load_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/ui/controls.h"
#include "support/app_bench.h"

using namespace tintaro;
using namespace tintaro::bench;

namespace {

constexpr float kSpeed = 30;  // canvas units per frame: 1,800 units per second, a brisk swipe

std::vector<std::string> LibraryLevels() {
  std::vector<std::string> ids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ContentFolder() / "levels", ec)) {
    const std::string id = entry.path().filename().string();
    if (id.rfind("stress_", 0) != 0 && ContentHasLevel(id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

int main() {
  AppBenchOptions options;
  if (const char* size = std::getenv("BENCH_SCROLL_SIZE"))
    std::sscanf(size, "%dx%d", &options.width, &options.height);
  options.levels = LibraryLevels();
  if (options.levels.size() < 50) {
    std::fprintf(stderr, "bench_library_scroll: the built content has %zu levels (build it)\n",
                 options.levels.size());
    return 1;
  }
  std::string error;
  std::unique_ptr<AppBench> app = AppBench::Create(options, &error);
  if (!app || !app->WaitForHome(30)) {
    std::fprintf(stderr, "bench_library_scroll: %s\n", app ? "no home screen" : error.c_str());
    return 1;
  }
  LibraryScreen* screen = app->GetEngine().FindFirst<LibraryScreen>();
  LoadManager* loads = LoadManager::Instance();
  if (!screen || !screen->levelListHandler || !loads) {
    std::fprintf(stderr, "bench_library_scroll: no library grid\n");
    return 1;
  }
  ScrollRect& scroll = *screen->levelListScrollView;
  scroll.inertia = false;
  // The first screenful drawn, then still frames of it as the baseline.
  for (int i = 0; i < 600; ++i) {
    int drawn = 0;
    const int shown = app->ShownCells(&drawn);
    if (shown > 0 && drawn == shown) break;
    AppBench::Pace(app->Frame());
  }
  std::vector<double> still;
  for (int i = 0; i < 60; ++i) {
    still.push_back(app->Frame());
    AppBench::Pace(still.back());
  }
  const double rssBefore = RssMb();

  const float bottom =
      screen->levelListContainer->RectT().GetRect().height - scroll.ViewRect().GetRect().height;
  std::vector<double> frames;
  std::size_t mostHeld = 0;
  int mostShown = 0;
  long cellFrames = 0, blankCellFrames = 0;
  for (float y = kSpeed; y < bottom + kSpeed; y += kSpeed) {
    scroll.SetContentAnchoredPosition({0, std::min(y, bottom)});
    const double ms = app->Frame();
    frames.push_back(ms);
    int drawn = 0;
    const int shown = app->ShownCells(&drawn);
    cellFrames += shown;
    blankCellFrames += shown - drawn;
    mostShown = std::max(mostShown, shown);
    mostHeld = std::max(mostHeld, loads->ThumbnailCount());
    AppBench::Pace(ms);
  }
  std::printf("window %dx%d; %zu levels in the category, %zu frames from top to bottom\n",
              options.width, options.height, options.levels.size(), frames.size());
  std::printf("still frame median %.1f ms\n", Median(still));
  std::printf("scroll frame median %.1f ms, p95 %.1f ms, worst %.1f ms\n", Median(frames),
              Percentile(frames, 0.95), Max(frames));
  std::printf("cells in view still blank: %.1f %% of %ld cell frames\n",
              cellFrames ? 100.0 * blankCellFrames / cellFrames : 0.0, cellFrames);
  std::printf("most thumbnails held: %zu, most cells shown: %d; full levels held: %zu\n", mostHeld,
              mostShown, loads->GetSortedLevelLoadHandlers().size());
  std::printf("resident memory: %.0f MB before scrolling, %.0f MB after, peak %.0f MB\n", rssBefore,
              RssMb(), PeakRssMb());
  std::printf("scroll frame / still frame: %.2f x\n",
              Median(still) > 0 ? Median(frames) / Median(still) : 0.0);
  std::printf("library scroll p95 frame: %.1f ms\n", Percentile(frames, 0.95));
  return 0;
}
