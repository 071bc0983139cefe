// What a GPU reset costs the player: the frames after the renderer lost its targets' pixels or its
// whole device (every texture made again and uploaded from its pixels), on the home screen and in
// a normal and the stress level at 1080 x 1920, and whether they show what the frame before did.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "support/app_bench.h"

namespace tintaro::bench {
namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct AfterLoss {
  double first = 0, second = 0;
  bool same = false;
};

// Still frames, then the loss: the first two frames after it, and the settled frame's pixels
// against those before.
AfterLoss Lose(AppBench& bench, RenderLoss loss) {
  for (int i = 0; i < 5; ++i)
    bench.Frame();
  const PixelBuffer before = bench.Pixels();
  bench.GetEngine().Services().renderer->Device().SpoilForTests(loss);
  AfterLoss after;
  after.first = bench.Frame();
  after.second = bench.Frame();
  for (int i = 0; i < 8 && bench.UploadsPending(); ++i)
    bench.Frame();
  after.same = bench.Pixels().rgba == before.rgba;
  return after;
}

void Print(const char* where, double still, const AfterLoss& targets, const AfterLoss& device) {
  std::printf(
      "%-22s still %6.1f ms | targets lost: %6.1f, %6.1f ms, %s | device lost: %6.1f, %6.1f ms, "
      "%s\n",
      where, still, targets.first, targets.second, targets.same ? "same" : "DIFFERENT",
      device.first, device.second, device.same ? "same" : "DIFFERENT");
}

double StillFrame(AppBench& bench) {
  std::vector<double> frames;
  for (int i = 0; i < 10; ++i)
    frames.push_back(bench.Frame());
  return Median(frames);
}

}  // namespace
}  // namespace tintaro::bench

int main() {
  using namespace tintaro::bench;
  using tintaro::RenderLoss;
  double headline = 0;
  bool allSame = true;
  for (const char* id : {"040_glass_huge", "stress_stained_glass"}) {
    std::string error;
    auto bench = AppBench::Create({1080, 1920, {id}}, &error);
    if (!bench || !bench->WaitForHome(30)) {
      std::printf("%s: skipped (%s)\n", id, error.c_str());
      return 1;
    }
    if (std::string(id) == "040_glass_huge") {
      const double still = StillFrame(*bench);
      const AfterLoss targets = Lose(*bench, RenderLoss::Targets);
      const AfterLoss device = Lose(*bench, RenderLoss::Device);
      Print("home", still, targets, device);
      allSame = allSame && targets.same && device.same;
    }
    if (!bench->OpenLevel(0, 60)) {
      std::printf("%s: skipped (the level did not open)\n", id);
      return 1;
    }
    // Until the screen's fade and the picture's set-up are over.
    for (int i = 0; i < 120; ++i)
      bench->Frame();
    const double still = StillFrame(*bench);
    const AfterLoss targets = Lose(*bench, RenderLoss::Targets);
    const AfterLoss device = Lose(*bench, RenderLoss::Device);
    Print(id, still, targets, device);
    allSame = allSame && targets.same && device.same;
    headline = std::max(headline, device.first);
  }
  std::printf("the frames after a reset show the frame before: %s\n", allSame ? "yes" : "NO");
  std::printf("frame after a device loss in a level: %.1f ms\n", headline);
  return allSame ? 0 : 1;
}
