// bench_open: the whole app, headless on the accelerated backend at 1080 x 1920, opening a level
// from the home screen: the time from the tap to the picture shown, and the worst frame on the
// way, for a normal level and the 4096 x 4096 stress level of 10,000 regions. The baseline,
// measured in the same run, is reading the same files and decoding them alone (level file parsed,
// atlases decoded) one after the other on one thread. After each open the player goes back home:
// the memory the process holds then is compared with what it held before the open.
//
// Each level is opened twice: with frames of a fixed 1/60 s, as the other app benchmarks step, and
// with frames that advance the clock by their wall time, as the window's frame loop does. On a
// slow machine the fixed step stretches the screens' fade (15 frames) over far more wall time than
// a player sees; the second figure is what the player gets.
//
// Usage: bench_open [runs]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "coloring/level_file_data.h"
#include "coloring/level_file_parser.h"
#include "coloring/load_manager.h"
#include "foundation/screen_manager.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "support/app_bench.h"

namespace tintaro::bench {
namespace {

namespace fs = std::filesystem;

// Reads the level file and every atlas of level `id` and decodes them; milliseconds.
double ReadAndDecode(const std::string& id) {
  const fs::path folder = ContentFolder() / "levels" / id;
  auto start = std::chrono::steady_clock::now();
  std::optional<std::string> bytes = files::ReadFile(folder / "bytes.bytes");
  if (!bytes) return 0;
  LevelFileData data = ParseLevelFileContents(*bytes);
  for (int n = 0; n < data.atlases; ++n) {
    std::optional<std::string> png =
        files::ReadFile(folder / ("atlas_" + std::to_string(n) + ".png"));
    if (png) codec::Decode(*png, nullptr, codec::kAtlasLimits);
  }
  return MsSince(start);
}

struct Opened {
  bool ran = false;
  double shownMs = 0, worstFrameMs = 0, aloneMs = 0;
  double keptMb = 0;  // resident memory after leaving the level, over that before opening it
};

// Back home from the game screen, as the back button does, until the screen has faded out and
// what it held is let go (the level file is freed on the releaser's idle-priority thread).
void LeaveLevel(AppBench& bench) {
  ScreenManager::Instance()->Back();
  for (int i = 0; i < 60; ++i)
    bench.Frame();
  LoadManager::Instance()->Releaser().Flush();
  bench.Frame();
}

Opened Open(const std::string& id, int runs, bool wallClock) {
  Opened result;
  std::vector<double> shown, alone, worst, kept;
  for (int run = 0; run < runs; ++run) {
    alone.push_back(ReadAndDecode(id));
    std::string error;
    AppBenchOptions options{1080, 1920, {id}};
    options.wallClock = wallClock;
    std::unique_ptr<AppBench> bench = AppBench::Create(options, &error);
    if (!bench || !bench->WaitForHome(30)) {
      std::printf("open %s: skipped (%s)\n", id.c_str(), error.c_str());
      return result;
    }
    std::vector<double> home;
    for (int i = 0; i < 10; ++i)
      home.push_back(bench->Frame());
    if (std::getenv("BENCH_OPEN_FRAMES")) std::printf("  home frame %.1f ms\n", Median(home));
    const double homeMb = RssMb();
    std::vector<double> frames;
    std::vector<FrameFigures> figures;
    const bool detail = std::getenv("BENCH_OPEN_FRAMES") != nullptr;
    if (detail) bench->RecordFrames(&figures);
    auto start = std::chrono::steady_clock::now();
    if (!bench->OpenLevel(0, 60, &frames)) {
      std::printf("open %s: skipped (the level did not open)\n", id.c_str());
      return result;
    }
    // Shown: the frame after the load in which every texture of the picture is up.
    for (int i = 0; i < 8 && bench->UploadsPending(); ++i)
      frames.push_back(bench->Frame());
    shown.push_back(MsSince(start));
    bench->RecordFrames(nullptr);
    if (detail) {
      // What each frame of the open cost (wall and main-thread CPU) and drew.
      std::printf("  frame   wall ms  cpu ms  triangles  commands  drawn screens  uploads\n");
      for (std::size_t i = 0; i < figures.size(); ++i)
        std::printf("  %5zu  %8.1f  %6.1f  %9zu  %8zu  %13.2f  %s\n", i, figures[i].ms,
                    figures[i].cpuMs, figures[i].triangles, figures[i].commands,
                    static_cast<double>(figures[i].drawnPixels) / (1080.0 * 1920.0),
                    figures[i].uploadsPending ? "pending" : "");
      std::vector<double> after;
      for (int i = 0; i < 30; ++i)
        after.push_back(bench->Frame());
      std::printf("  game frame after the open %.1f ms (%zu triangles, %zu commands)\n",
                  Median(after), bench->LastTriangles(), bench->LastCommands());
      if (std::getenv("BENCH_PAN_DUMP")) bench->DumpLastList();
      std::printf("  frames:");
      for (double ms : frames)
        std::printf(" %.0f", ms);
      std::printf("\n");
    }
    worst.push_back(Max(frames));
    const double openMb = RssMb();
    LeaveLevel(*bench);
    kept.push_back(RssMb() - homeMb);
    std::printf(
        "  memory: %.0f MB at home, %.0f MB with the level open, %.0f MB after leaving it\n",
        homeMb, openMb, RssMb());
  }
  result.ran = true;
  result.shownMs = Median(shown);
  result.worstFrameMs = Max(worst);
  result.aloneMs = Median(alone);
  result.keptMb = Median(kept);
  std::printf(
      "open %s%s: tap to shown %.1f ms, worst frame %.1f ms (goal <= 33 ms); read + decode of "
      "its files alone %.1f ms; open/read+decode %.2f x\n",
      id.c_str(), wallClock ? " (wall-clock frames)" : "", result.shownMs, result.worstFrameMs,
      result.aloneMs, result.aloneMs > 0 ? result.shownMs / result.aloneMs : 0);
  std::fflush(stdout);
  return result;
}

}  // namespace
}  // namespace tintaro::bench

int main(int argc, char** argv) {
  using namespace tintaro::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  Opened normal = Open("040_glass_huge", runs, false);
  Opened stress = Open("stress_stained_glass", runs, false);
  if (!stress.ran) return 1;
  Opened normalWall = Open("040_glass_huge", runs, true);
  Opened stressWall = Open("stress_stained_glass", runs, true);
  if (stressWall.ran)
    std::printf(
        "wall-clock frames: worst frame while opening %.1f ms, open/read+decode %.2f x (goal "
        "<= 1.5 x)\n",
        std::max(normalWall.worstFrameMs, stressWall.worstFrameMs),
        stressWall.shownMs / stressWall.aloneMs);
  std::printf("memory kept after leaving the stress level: %.0f MB (goal: about 0)\n",
              stress.keptMb);
  std::printf("worst frame while opening: %.1f ms\n",
              std::max(normal.worstFrameMs, stress.worstFrameMs));
  std::printf("open/read+decode: %.2f x (goal <= 1.5 x)\n", stress.shownMs / stress.aloneMs);
  return 0;
}
