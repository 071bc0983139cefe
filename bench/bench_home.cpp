// Start to the first home frame with thumbnails: the whole app headless on the accelerated
// backend with the built content, frames paced at 60 Hz as the window's vsync paces them. The
// main scene builds under the authored splash, so two times are reported:
// - the home ready: the first frame in which every thumbnail cell in view has drawn its picture
//   (decoded from the content, as on a phone), whether or not the splash still covers it; this is
//   what start-up costs without the authored wait ("first home frame");
// - the home shown: the first frame with the splash gone, every cell in view drawn and no texture
//   left to upload, as the player first sees it (it includes the authored splash).
// Also the worst frame on the way and for a second after, the idle home frame against one
// full-screen quad on the same device, and the peak resident memory of the process.
// BENCH_HOME_SIZE=WxH picks the window (default 1080x1920); BENCH_HOME_SPLASH=S the splash's
// seconds (default: the app's); BENCH_HOME_FRAMES=1 prints every frame; BENCH_HOME_DUMP=1 the
// draw list of the first shown home frame; BENCH_HOME_SMAPS=1 the resident memory of each mapping.
// Then two levels are opened and left in turn: the resident memory in them and after them
// (BENCH_HOME_NO_LEVELS=1 leaves them out, e.g. for a heap profile of the home alone).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/app_bench.h"

using namespace tintaro;
using namespace tintaro::bench;

int main() {
  AppBenchOptions options;
  if (const char* size = std::getenv("BENCH_HOME_SIZE"))
    std::sscanf(size, "%dx%d", &options.width, &options.height);
  if (const char* splash = std::getenv("BENCH_HOME_SPLASH"))
    options.splashSeconds = std::atof(splash);
  const double rssBefore = RssMb();
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  std::unique_ptr<AppBench> app = AppBench::Create(options, &error);
  if (!app) {
    std::fprintf(stderr, "bench_home: %s\n", error.c_str());
    return 1;
  }
  const double createMs = MsSince(start);
  std::vector<double> frames, underSplash;
  double readyMs = -1, shownMs = -1, rssAtReady = 0;
  int shown = 0, drawn = 0;
  std::vector<FrameFigures> figures;
  app->RecordFrames(&figures);
  const double screenPixels = double(options.width) * options.height;
  // What the last frame cost and drew: its main-thread CPU and the screens of pixels it drew.
  auto detail = [&] {
    const FrameFigures& f = figures.back();
    char text[96];
    std::snprintf(text, sizeof text, " (cpu %.1f ms, %.2f screens drawn, %zu commands)", f.cpuMs,
                  f.drawnPixels / screenPixels, f.commands);
    return std::string(text);
  };
  while (MsSince(start) < 30000) {
    const bool splash = app->SplashShown();
    const double ms = app->Frame();
    frames.push_back(ms);
    if (splash) underSplash.push_back(ms);
    shown = app->ShownCells(&drawn);
    const bool complete = shown > 0 && drawn == shown;
    if (complete && readyMs < 0) {
      readyMs = MsSince(start);
      rssAtReady = RssMb();
    }
    if (std::getenv("BENCH_HOME_FRAMES"))
      std::printf(
          "  frame %zu at %.0f ms: %.1f ms%s, %.0f MB (peak %.0f), %d of %d cells drawn%s%s\n",
          frames.size(), MsSince(start), ms, detail().c_str(), RssMb(), PeakRssMb(), drawn, shown,
          app->SplashShown() ? ", under the splash" : "",
          app->UploadsPending() ? ", uploads pending" : "");
    if (complete && !app->SplashShown() && !app->UploadsPending()) {
      shownMs = MsSince(start);
      break;
    }
    AppBench::Pace(ms);
  }
  if (std::getenv("BENCH_HOME_DUMP")) app->DumpLastList();
  if (std::getenv("BENCH_HOME_SMAPS")) {
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    char line[512], name[512] = "";
    std::vector<std::pair<double, std::string>> maps;
    while (f && std::fgets(line, sizeof line, f)) {
      unsigned long a, b;
      char rest[512] = "";
      if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %511[^\n]", &a, &b, rest) >= 2) {
        std::snprintf(name, sizeof name, "%s", rest);
        continue;
      }
      double kb;
      if (std::sscanf(line, "Rss: %lf kB", &kb) == 1 && kb > 0) maps.push_back({kb / 1024, name});
    }
    if (f) std::fclose(f);
    std::sort(maps.rbegin(), maps.rend());
    double small = 0, anon = 0;
    int smallCount = 0;
    for (auto& [mb, n] : maps) {
      if (n.empty()) anon += mb;
      if (mb >= 1) {
        std::printf("  rss %.1f MB %s\n", mb, n.c_str());
      } else {
        small += mb;
        ++smallCount;
      }
    }
    std::printf("  rss %.1f MB in %d mappings under 1 MB; anonymous %.1f MB\n", small, smallCount,
                anon);
  }
  const std::size_t framesToHome = frames.size();
  // A second more of the home screen: nothing late may stall it.
  std::vector<double> idle;
  for (int i = 0; i < 60; ++i) {
    const double ms = app->Frame();
    frames.push_back(ms);
    idle.push_back(ms);
    if (std::getenv("BENCH_HOME_FRAMES"))
      std::printf("  frame %zu at %.0f ms: %.1f ms%s, at home\n", frames.size(), MsSince(start), ms,
                  detail().c_str());
    AppBench::Pace(ms);
  }
  app->RecordFrames(nullptr);
  // Before the quad baseline: its screen-sized texture is the benchmark's, not the app's.
  const double peakRss = PeakRssMb(), rssAtHome = RssMb();
  // Levels opened from the home and left again give their memory back once they are released:
  // the first and a second one, in turn. (What the first leaves behind is kept for any level:
  // the renderer's compiled shaders, glyphs of the numbers, buffers at their high-water mark.)
  const double rssBeforeLevels = RssMb();
  const RssKinds kindsBefore = RssByKind();
  std::vector<double> inLevel, afterLevel;
  const int levels = std::getenv("BENCH_HOME_NO_LEVELS") ? 0 : 2;
  for (int level = 0; level < levels; ++level) {
    if (!app->OpenLevel(level, 30)) break;
    for (int i = 0; i < 30; ++i)
      AppBench::Pace(app->Frame());
    inLevel.push_back(RssMb());
    if (!app->LeaveLevel(30)) break;
    afterLevel.push_back(RssMb());
  }
  const RssKinds kindsAfter = RssByKind();
  std::vector<double> quads;
  for (int i = 0; i < 10; ++i)
    quads.push_back(app->FullScreenQuadFrame());
  std::printf("window %dx%d; app created in %.0f ms; %zu frames to the home shown\n", options.width,
              options.height, createMs, framesToHome);
  std::printf("thumbnails drawn: %d of %d cells in view\n", drawn, shown);
  std::printf("frames under the splash: %zu, worst %.1f ms\n", underSplash.size(),
              Max(underSplash));
  std::printf(
      "idle home frame median %.1f ms, p95 %.1f ms; one full-screen quad %.1f ms (%.2f x)\n",
      Median(idle), Percentile(idle, 0.95), Median(quads),
      Median(quads) > 0 ? Median(idle) / Median(quads) : 0.0);
  std::printf(
      "resident memory: %.0f MB before the app, %.0f MB when the home was ready, %.0f MB a "
      "second after it showed\n",
      rssBefore, rssAtReady, rssAtHome);
  if (readyMs < 0 || shownMs < 0) {
    std::fprintf(stderr, "bench_home: the thumbnails were not all drawn within 30 s\n");
    return 1;
  }
  if (afterLevel.size() == 2) {
    std::printf(
        "levels opened and left: %.0f MB at home; the first %.0f MB while it showed, %.0f MB once "
        "released; the second %.0f MB, then %.0f MB (%+.0f MB since the first was released)\n",
        rssBeforeLevels, inLevel[0], afterLevel[0], inLevel[1], afterLevel[1],
        afterLevel[1] - afterLevel[0]);
    std::printf(
        "  since the home: the heap %+.0f MB, other anonymous memory %+.0f MB, files %+.0f MB\n",
        kindsAfter.heap - kindsBefore.heap, kindsAfter.anonymous - kindsBefore.anonymous,
        kindsAfter.files - kindsBefore.files);
  } else {
    std::printf("levels opened and left: a level did not open or was not released\n");
  }
  std::printf("home shown to the player (after the authored splash): %.0f ms\n", shownMs);
  std::printf(
      "first home frame: %.0f ms (goal <= 300 ms; the home with its thumbnails ready, "
      "under the splash)\n",
      readyMs);
  std::printf("worst home frame: %.1f ms (goal <= 33 ms)\n", Max(frames));
  std::printf("home peak RSS: %.0f MB (goal <= 150 MB)\n", peakRss);
  return 0;
}
