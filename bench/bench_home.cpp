// Start to the first home frame with thumbnails: the whole app headless on the accelerated
// backend with the built content, frames paced at 60 Hz as the window's vsync paces them, until
// every thumbnail cell in view has drawn its picture (decoded from the content, as on a phone).
// Reports that time, the worst frame on the way and for a second after, and the peak resident
// memory of the process. BENCH_HOME_SIZE=WxH picks the window (default 1080x1920);
// BENCH_HOME_FRAMES=1 prints every frame.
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
  const double rssBefore = RssMb();
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  std::unique_ptr<AppBench> app = AppBench::Create(options, &error);
  if (!app) {
    std::fprintf(stderr, "bench_home: %s\n", error.c_str());
    return 1;
  }
  const double createMs = MsSince(start);
  std::vector<double> frames;
  double firstHomeMs = -1, homeSceneMs = -1, rssAtHomeScene = 0;
  int shown = 0, drawn = 0;
  while (MsSince(start) < 30000) {
    const double ms = app->Frame();
    frames.push_back(ms);
    shown = app->ShownCells(&drawn);
    if (shown > 0 && homeSceneMs < 0) {
      homeSceneMs = MsSince(start);
      rssAtHomeScene = RssMb();
    }
    if (std::getenv("BENCH_HOME_FRAMES"))
      std::printf("  frame %zu at %.0f ms: %.1f ms, %d of %d cells drawn\n", frames.size(),
                  MsSince(start), ms, drawn, shown);
    if (shown > 0 && drawn == shown) {
      firstHomeMs = MsSince(start);
      break;
    }
    AppBench::Pace(ms);
  }
  const std::size_t framesToHome = frames.size();
  // A second more of the home screen: nothing late may stall it.
  for (int i = 0; i < 60; ++i) {
    const double ms = app->Frame();
    frames.push_back(ms);
    AppBench::Pace(ms);
  }
  std::printf("window %dx%d; app created in %.0f ms; %zu frames to the home screen\n",
              options.width, options.height, createMs, framesToHome);
  std::printf("thumbnails drawn: %d of %d cells in view\n", drawn, shown);
  std::printf("home frame median %.1f ms, p95 %.1f ms\n", Median(frames), Percentile(frames, 0.95));
  std::printf(
      "the home scene's first frame (after the authored splash) at %.0f ms; its thumbnails "
      "%.0f ms later\n",
      homeSceneMs, firstHomeMs - homeSceneMs);
  std::printf(
      "resident memory: %.0f MB before the app, %.0f MB at the home scene's first frame "
      "(no thumbnail yet), %.0f MB now\n",
      rssBefore, rssAtHomeScene, RssMb());
  if (firstHomeMs < 0) {
    std::fprintf(stderr, "bench_home: the thumbnails were not all drawn within 30 s\n");
    return 1;
  }
  std::printf("first home frame: %.0f ms (goal <= 300 ms)\n", firstHomeMs);
  std::printf("worst home frame: %.1f ms (goal <= 33 ms)\n", Max(frames));
  std::printf("home peak RSS: %.0f MB (goal <= 150 MB)\n", PeakRssMb());
  return 0;
}
