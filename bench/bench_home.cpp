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
// draw list of the first shown home frame.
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
      std::printf("  frame %zu at %.0f ms: %.1f ms, %d of %d cells drawn%s%s\n", frames.size(),
                  MsSince(start), ms, drawn, shown, app->SplashShown() ? ", under the splash" : "",
                  app->UploadsPending() ? ", uploads pending" : "");
    if (complete && !app->SplashShown() && !app->UploadsPending()) {
      shownMs = MsSince(start);
      break;
    }
    AppBench::Pace(ms);
  }
  if (std::getenv("BENCH_HOME_DUMP")) app->DumpLastList();
  const std::size_t framesToHome = frames.size();
  // A second more of the home screen: nothing late may stall it.
  std::vector<double> idle;
  for (int i = 0; i < 60; ++i) {
    const double ms = app->Frame();
    frames.push_back(ms);
    idle.push_back(ms);
    AppBench::Pace(ms);
  }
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
      "resident memory: %.0f MB before the app, %.0f MB when the home was ready, %.0f MB now\n",
      rssBefore, rssAtReady, RssMb());
  if (readyMs < 0 || shownMs < 0) {
    std::fprintf(stderr, "bench_home: the thumbnails were not all drawn within 30 s\n");
    return 1;
  }
  std::printf("home shown to the player (after the authored splash): %.0f ms\n", shownMs);
  std::printf(
      "first home frame: %.0f ms (goal <= 300 ms; the home with its thumbnails ready, "
      "under the splash)\n",
      readyMs);
  std::printf("worst home frame: %.1f ms (goal <= 33 ms)\n", Max(frames));
  std::printf("home peak RSS: %.0f MB (goal <= 150 MB)\n", PeakRssMb());
  return 0;
}
