// bench_levelmaker: time to make a level (segmentation, outlines, numbers, runs, atlas layout;
// not the PNG encoding, reported apart) from generated 1024 x 1024 and 2048 x 2048 pictures.
// A memcpy of the 2048 picture is the baseline measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "level_maker.h"
#include "picture_generator.h"

using namespace tintaro::levelmaker;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median time of `runs` makes of one picture; fills `level` with the last one.
double TimeMake(const RgbaImage& picture, const MakeOptions& options, int runs, MadeLevel& level) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::string error;
    const auto start = Clock::now();
    if (!MakeLevel(picture, options, level, error)) {
      std::fprintf(stderr, "bench_levelmaker: %s\n", error.c_str());
      std::exit(1);
    }
    times.push_back(Ms(start));
  }
  return Median(times);
}

}  // namespace

int main() {
  MakeOptions options;
  options.segment.fragmentFraction = 0.00002;
  options.segment.outlineFraction = 0.002;
  struct Size {
    int side, cells, runs;
  };
  const Size sizes[] = {{1024, 600, 7}, {2048, 2400, 5}};
  double results[2] = {0, 0};
  double baseline = 0;
  for (int k = 0; k < 2; ++k) {
    StainedGlassOptions glass;
    glass.width = glass.height = sizes[k].side;
    glass.cells = sizes[k].cells;
    glass.seed = 9;
    glass.leadWidth = sizes[k].side / 512 + 2;
    const RgbaImage picture = GenerateStainedGlass(glass);
    if (k == 1) {
      std::vector<std::uint8_t> copy(picture.pixels.size());
      std::vector<double> times;
      for (int i = 0; i < 9; ++i) {
        const auto start = Clock::now();
        std::memcpy(copy.data(), picture.pixels.data(), copy.size());
        times.push_back(Ms(start));
      }
      baseline = Median(times);
      if (copy[copy.size() / 2] != picture.pixels[copy.size() / 2]) return 1;
    }
    MadeLevel level;
    results[k] = TimeMake(picture, options, sizes[k].runs, level);
    std::vector<std::uint8_t> png;
    std::string error;
    const auto start = Clock::now();
    size_t bytes = 0;
    for (const RgbaImage& atlas : level.atlases) {
      EncodePng(atlas, png, error);
      bytes += png.size();
    }
    std::printf(
        "%d x %d: %zu regions, %zu colours, %zu atlas(es); make %.1f ms (median of %d), "
        "atlas PNGs %.1f ms (%zu KiB)\n",
        sizes[k].side, sizes[k].side, level.data.regions.size(), level.data.colors.size(),
        level.atlases.size(), results[k], sizes[k].runs, Ms(start), bytes / 1024);
  }
  std::printf("baseline: memcpy of the 2048 picture (16 MiB): %.2f ms\n", baseline);
  std::printf("1024 picture: %.1f ms\n", results[0]);
  std::printf("2048 picture: %.1f ms\n", results[1]);
  return 0;
}
