// bench_pan: the whole app, headless on the accelerated backend, panning and pinching a picture at
// its highest zoom: the 4096 x 4096 stress levels of 10,000 and 50,000 regions at 540 x 960 and
// 1080 x 1920. Every frame is the app's full frame (input, UI, meshes, draw) ended by a read-back,
// so the GPU work counts. The baseline, measured in the same run on the same device, is a frame of
// one full-screen textured quad. A level missing from the built content is skipped.
//
// Usage: bench_pan [frames]; BENCH_PAN_ONLY=<level name> <width>x<height> (e.g. "50k 540x960")
// runs that case alone (for profiling); BENCH_PAN_NO_NUMBERS=1 hides the colour numbers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coloring/color_numbers_text.h"
#include "coloring/picture_scroll_area.h"
#include "platform/scene.h"
#include "support/app_bench.h"

namespace tintaro::bench {
namespace {

struct Case {
  const char* name;
  const char* level;
  double goal;  // pan frame / quad frame
};

struct Result {
  bool ran = false;
  double ratio = 0;
};

Result Run(const Case& c, int width, int height, int frames) {
  Result result;
  std::string error;
  std::unique_ptr<AppBench> bench = AppBench::Create({width, height, {c.level}}, &error);
  if (!bench) {
    std::printf("pan %s %dx%d: skipped (%s)\n", c.name, width, height, error.c_str());
    return result;
  }
  const char* failed = !bench->WaitForHome(30)    ? "the home screen did not show"
                       : !bench->OpenLevel(0, 60) ? "the level did not open"
                       : !bench->ZoomToMax()      ? "the picture did not zoom in"
                                                  : nullptr;
  if (failed) {
    std::printf("pan %s %dx%d: skipped (%s)\n", c.name, width, height, failed);
    return result;
  }
  // BENCH_PAN_NO_NUMBERS: without the colour numbers, to tell their share of the frame.
  if (std::getenv("BENCH_PAN_NO_NUMBERS"))
    if (ColorNumbersText* numbers = bench->GetEngine().FindFirst<ColorNumbersText>())
      numbers->Object().SetActive(false);
  for (int i = 0; i < 10; ++i)
    bench->Frame();

  // Pan: one finger circles, so the picture keeps moving under the viewport.
  const float cx = width / 2.0f, cy = height * 0.4f, radius = width * 0.3f;
  std::vector<double> pan, pinch, quad;
  bench->Press(0, cx + radius, cy);
  bench->Frame();
  for (int i = 1; i <= frames; ++i) {
    const double a = 2 * M_PI * i / 90.0;
    bench->Move(0, cx + radius * static_cast<float>(std::cos(a)),
                cy + radius * static_cast<float>(std::sin(a)));
    pan.push_back(bench->Frame());
    if (i % 4 == 0) quad.push_back(bench->FullScreenQuadFrame());
  }
  bench->Release(0, cx + radius, cy);
  bench->Frame();
  // What shows of the picture is drawn from its quads in view only: the same frame drawn from
  // every quad must not differ.
  bench->Frame();
  const std::uint64_t culled = bench->Pixels().Hash();
  bench->DrawWholeFrames(true);
  bench->Frame();
  const bool same = culled == bench->Pixels().Hash();
  bench->DrawWholeFrames(false);
  if (!same) {
    std::printf("pan %s %dx%d: the frame drawn from the quads in view differs from the whole one\n",
                c.name, width, height);
    std::exit(1);
  }

  // Pinch: fingers close and open again by up to 80 pixels.
  ColorNumbersText* numbers = bench->GetEngine().FindFirst<ColorNumbersText>();
  auto pinchFrames = [&](std::vector<double>& out) {
    const std::uint64_t version = numbers ? numbers->MeshVersion() : 0;
    float d = 400;
    bench->Press(0, cx - d / 2, cy);
    bench->Press(1, cx + d / 2, cy);
    bench->Frame();
    for (int i = 1; i <= frames / 2; ++i) {
      d = 400 - 80 * static_cast<float>(std::fabs(std::sin(M_PI * i / 30.0)));
      bench->Move(0, cx - d / 2, cy);
      bench->Move(1, cx + d / 2, cy);
      out.push_back(bench->Frame());
    }
    bench->Release(0, cx - d / 2, cy);
    bench->Release(1, cx + d / 2, cy);
    bench->Frame();
    return numbers ? numbers->MeshVersion() - version : 0;
  };
  // At the top of the zoom range, where every number shows at any step.
  const std::uint64_t topRebuilds = pinchFrames(pinch);
  if (std::getenv("BENCH_PAN_DUMP")) bench->DumpLastList();
  const std::size_t triangles = bench->LastTriangles(), commands = bench->LastCommands();
  // Within the zoom band where numbers appear: every step moves the size threshold, so the
  // numbers' mesh is built again in each frame.
  std::vector<double> bandPinch;
  std::uint64_t bandRebuilds = 0;
  if (PictureScrollArea* scroll = bench->GetEngine().FindFirst<PictureScrollArea>()) {
    scroll->ZoomTo(0, 0, scroll->MinZoom() + 0.5f * (scroll->MaxZoom() - scroll->MinZoom()));
    for (int i = 0; i < 40; ++i)
      bench->Frame();
    bandRebuilds = pinchFrames(bandPinch);
  }

  const double quadMs = Median(quad), panMs = Median(pan);
  std::printf("pan %s %dx%d: %zu triangles in %zu draw commands a frame\n", c.name, width, height,
              triangles, commands);
  result.ran = true;
  result.ratio = quadMs > 0 ? panMs / quadMs : 0;
  std::printf(
      "pan %s %dx%d: pan frame %.2f ms (p95 %.2f, worst %.2f), pinch frame %.2f ms (p95 %.2f), "
      "full-screen quad frame %.2f ms; pan/quad %.2f x (goal <= %.0f x)\n",
      c.name, width, height, panMs, Percentile(pan, 0.95), Max(pan), Median(pinch),
      Percentile(pinch, 0.95), quadMs, result.ratio, c.goal);
  std::printf(
      "pan %s %dx%d: pinch frame where numbers appear %.2f ms (p95 %.2f), numbers built %llu "
      "times in %zu frames (%llu at the top of the zoom)\n",
      c.name, width, height, Median(bandPinch), Percentile(bandPinch, 0.95),
      static_cast<unsigned long long>(bandRebuilds), bandPinch.size(),
      static_cast<unsigned long long>(topRebuilds));
  std::fflush(stdout);
  return result;
}

}  // namespace
}  // namespace tintaro::bench

int main(int argc, char** argv) {
  using namespace tintaro::bench;
  const int frames = argc > 1 ? std::max(20, std::atoi(argv[1])) : 120;
  const Case tenK{"10k", "stress_stained_glass", 2};
  const Case fiftyK{"50k", "stress_stained_glass_50k", 3};
  Result r[2][2];
  const int sizes[2][2] = {{540, 960}, {1080, 1920}};
  const char* only = std::getenv("BENCH_PAN_ONLY");
  for (int s = 0; s < 2; ++s)
    for (int l = 0; l < 2; ++l) {
      const Case& c = l == 0 ? tenK : fiftyK;
      const std::string name = std::string(c.name) + " " + std::to_string(sizes[s][0]) + "x" +
                               std::to_string(sizes[s][1]);
      if (!only || name == only) r[l][s] = Run(c, sizes[s][0], sizes[s][1], frames);
    }
  if (r[1][1].ran) std::printf("pan/quad 50k 1080x1920: %.2f x\n", r[1][1].ratio);
  std::printf("pan/quad 10k 1080x1920: %.2f x\n", r[0][1].ratio);
  return r[0][1].ran ? 0 : 1;
}
