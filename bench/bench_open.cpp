// bench_open: the whole app, headless on the accelerated backend at 1080 x 1920, opening a level
// from the home screen: the time from the tap to the picture shown, and the worst frame on the
// way, for a normal level and the 4096 x 4096 stress level of 10,000 regions. The baseline,
// measured in the same run, is reading the same files and decoding them alone (level file parsed,
// atlases decoded) one after the other on one thread. Each timed open runs in an app of its own.
//
// Memory is measured apart, in ONE app, as a player has it: the levels opened and left in turn
// many times, and the memory held at home after each leave (once the app's clean-up after a
// leave is over) printed beside the first home's. Apps made one after the other in one process
// do not show it: each starts on the heap the previous one left, so their figures creep with the
// process, not with the opens.
//
// Each level is opened twice: with frames of a fixed 1/60 s, as the other app benchmarks step, and
// with frames that advance the clock by their wall time, as the window's frame loop does. On a
// slow machine the fixed step stretches the screens' fade (15 frames) over far more wall time than
// a player sees; the second figure is what the player gets.
//
// Usage: bench_open [runs]   (BENCH_OPEN_REPEAT=<n>: opens in the memory run, default 6;
// BENCH_OPEN_ONLY=<level id>: that level's opens alone)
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
  std::vector<double> shown, alone, worst;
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
    LeaveLevel(*bench);
  }
  result.ran = true;
  result.shownMs = Median(shown);
  result.worstFrameMs = Max(worst);
  result.aloneMs = Median(alone);
  std::printf(
      "open %s%s: tap to shown %.1f ms, worst frame %.1f ms (goal <= 33 ms); read + decode of "
      "its files alone %.1f ms; open/read+decode %.2f x\n",
      id.c_str(), wallClock ? " (wall-clock frames)" : "", result.shownMs, result.worstFrameMs,
      result.aloneMs, result.aloneMs > 0 ? result.shownMs / result.aloneMs : 0);
  std::fflush(stdout);
  return result;
}

struct Memory {
  bool ran = false;
  double firstHomeMb = 0, lastHomeMb = 0;
  double keptAfterFirstMb = 0;  // at home after the first leave of `ids[0]`, over the first home
  int opens = 0;
};

// At home once the app is done with what a leave let go: the level released, its file freed,
// the app's quiet moment after that (freed memory given back) and the renderer's (its frame
// buffers shrunk to the home's frames, after 5 s of them) passed.
double SettledHomeMb(AppBench& bench) {
  auto start = std::chrono::steady_clock::now();
  while (MsSince(start) < 6000)
    AppBench::Pace(bench.Frame());
  return RssMb();
}

// `opens` opens of `ids` in turn in one app, each left for home; memory printed after each.
Memory RepeatedOpens(const std::vector<std::string>& ids, int opens) {
  Memory memory;
  std::string error;
  AppBenchOptions options{1080, 1920, ids};
  options.wallClock = true;
  std::unique_ptr<AppBench> bench = AppBench::Create(options, &error);
  if (!bench || !bench->WaitForHome(30)) {
    std::printf("memory over repeated opens: skipped (%s)\n", error.c_str());
    return memory;
  }
  memory.firstHomeMb = SettledHomeMb(*bench);
  const RssKinds first = RssByKind();
  std::printf(
      "memory over repeated opens in one app (1080x1920):\n  at the first home: %.0f MB (heap "
      "%.0f, other anonymous %.0f, files %.0f MB)\n",
      memory.firstHomeMb, first.heap, first.anonymous, first.files);
  for (int n = 0; n < opens; ++n) {
    const std::size_t index = static_cast<std::size_t>(n) % ids.size();
    if (!bench->OpenLevel(static_cast<int>(index), 60)) {
      std::printf("  open %d of %s: the level did not open\n", n + 1, ids[index].c_str());
      return memory;
    }
    for (int i = 0; i < 8 && bench->UploadsPending(); ++i)
      bench->Frame();
    const double openMb = RssMb();
    if (!bench->LeaveLevel(30)) {
      std::printf("  open %d of %s: the level was not released\n", n + 1, ids[index].c_str());
      return memory;
    }
    const double homeMb = SettledHomeMb(*bench);
    if (n == 0) memory.keptAfterFirstMb = homeMb - memory.firstHomeMb;
    memory.lastHomeMb = homeMb;
    memory.opens = n + 1;
    const RssKinds kinds = RssByKind();
    std::printf(
        "  open %2d (%s): %.0f MB open, %.0f MB at home after it (%+.0f MB over the first home; "
        "heap %.0f, other anonymous %.0f, files %.0f MB)\n",
        n + 1, ids[index].c_str(), openMb, homeMb, homeMb - memory.firstHomeMb, kinds.heap,
        kinds.anonymous, kinds.files);
    std::fflush(stdout);
  }
  memory.ran = true;
  return memory;
}

}  // namespace
}  // namespace tintaro::bench

int main(int argc, char** argv) {
  using namespace tintaro::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // BENCH_OPEN_ONLY=<level id>: that level alone, fixed steps then wall-clock frames (profiling).
  if (const char* only = std::getenv("BENCH_OPEN_ONLY"); only && *only) {
    Open(only, runs, false);
    Open(only, runs, true);
    return 0;
  }
  const char* repeat = std::getenv("BENCH_OPEN_REPEAT");
  const int opens = repeat ? std::max(1, std::atoi(repeat)) : 6;
  Memory memory = RepeatedOpens({"stress_stained_glass", "040_glass_huge"}, opens);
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
  if (memory.ran) {
    std::printf("memory at home after %d opens: %.0f MB (%+.0f MB over the first home, %.0f MB)\n",
                memory.opens, memory.lastHomeMb, memory.lastHomeMb - memory.firstHomeMb,
                memory.firstHomeMb);
    std::printf("memory kept after leaving the stress level: %.0f MB (goal: about 0)\n",
                memory.keptAfterFirstMb);
  }
  std::printf("worst frame while opening: %.1f ms\n",
              std::max(normal.worstFrameMs, stress.worstFrameMs));
  std::printf("open/read+decode: %.2f x (goal <= 1.5 x)\n", stress.shownMs / stress.aloneMs);
  return 0;
}
