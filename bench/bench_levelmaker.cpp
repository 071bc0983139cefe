// bench_levelmaker: time to make a level (segmentation, outlines, numbers, runs, atlas layout;
// not the PNG encoding, reported apart) from generated 1024 x 1024 and 2048 x 2048 pictures,
// to convert a 2048 x 2048 photo-like picture into a 2048 level (quantising, merging, outlines,
// numbers) and to generate and make a 2048 mandala. A memcpy of the 2048 picture is the
// baseline measured in the same run. Single-threaded throughout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cmath>
#include <random>

#include "level_maker.h"
#include "mandala.h"
#include "photo.h"
#include "picture_generator.h"

using namespace tintaro::levelmaker;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Works on its own copy, so the caller's samples keep their order. It needs at least one value. An
// odd count gives the true middle (index 3 of 7), and an even count gives the upper of the two
// middle values.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median time of `runs` makes of one picture; fills `level` with the last one.
double TimeMake(const RgbaImage& picture, const MakeOptions& options, int runs, MadeLevel& level) {
  // The runs share one `level`, so what the caller reads afterwards comes from the last make,
  // while the returned time is the median of them all.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::string error;
    const auto start = Clock::now();
    if (!MakeLevel(picture, options, level, error)) {
      // A failed make ends the program here, so no median is taken over a partial set of runs.
      std::fprintf(stderr, "bench_levelmaker: %s\n", error.c_str());
      std::exit(1);
    }
    times.push_back(Ms(start));
  }
  return Median(times);
}

// A smooth, photo-like picture: overlapping soft blobs of colour over a gradient, with grain.
RgbaImage PhotoLike(int size) {
  // The fixed seed gives the same blobs and grain on each run of the program, which keeps timings
  // comparable. Any added, dropped or reordered `rng()` call changes the whole picture after it.
  std::mt19937 rng(5);
  struct Blob {
    double x, y, r, color[3];
  };
  std::vector<Blob> blobs(40);
  for (Blob& b : blobs) {
    b.x = rng() % size;
    b.y = rng() % size;
    // The radius runs from 0.04 to 0.238 of the side, about 82 to 487 pixels in a 2048 picture.
    b.r = size * (0.04 + (rng() % 100) / 100.0 * 0.2);
    for (double& c : b.color)
      c = rng() % 256;
  }
  RgbaImage out(size, size);
  for (int row = 0; row < size; ++row)
    for (int x = 0; x < size; ++x) {
      double c[3] = {60.0 + 120.0 * row / size, 90.0 + 80.0 * x / size, 160.0 - 60.0 * row / size};
      for (const Blob& b : blobs) {
        // Distance from the blob's centre in units of its radius, so 1 is the rim and pixels at or
        // past it are left alone.
        const double d = std::hypot(x - b.x, row - b.y) / b.r;
        if (d >= 1) continue;
        // The weight is 1 at the centre, 0.75 halfway out and falls to 0 at the rim, so a blob
        // fades in without a hard edge. Blobs are laid in vector order, so later ones cover
        // earlier ones.
        const double a = 1 - d * d;
        for (int k = 0; k < 3; ++k)
          c[k] = c[k] * (1 - a) + b.color[k] * a;
      }
      std::uint8_t* p = out.At(x, row);
      // Each channel gets its own grain of -6 to 6. The remainder is cast to int because the
      // generator's unsigned result would wrap when 6 is subtracted. Clamping comes before the
      // cast to a byte, since 252 + 6 = 258 would not fit.
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<std::uint8_t>(
            std::clamp(c[k] + static_cast<int>(rng() % 13) - 6, 0.0, 255.0));
      p[3] = 255;
    }
  return out;
}

}  // namespace

int main() {
  MakeOptions options;
  options.segment.fragmentFraction = 0.00002;
  options.segment.outlineFraction = 0.002;
  struct Size {
    int side, cells, runs;
  };
  // The second picture has four times the pixels and four times the cells, so a cell covers about
  // 1,748 pixels in both and the two results differ by scale alone.
  const Size sizes[] = {{1024, 600, 7}, {2048, 2400, 5}};
  double results[2] = {0, 0};
  double baseline = 0;
  for (int k = 0; k < 2; ++k) {
    StainedGlassOptions glass;
    glass.width = glass.height = sizes[k].side;
    glass.cells = sizes[k].cells;
    glass.seed = 9;
    // Integer division: 4 for the 1024 picture and 6 for the 2048 one.
    glass.leadWidth = sizes[k].side / 512 + 2;
    const RgbaImage picture = GenerateStainedGlass(glass);
    // The baseline is taken on the larger picture alone: 2048 x 2048 pixels of four bytes, 16 MiB.
    if (k == 1) {
      // The vector is zero-filled here, so its memory has already been touched before the first
      // timed copy.
      std::vector<std::uint8_t> copy(picture.pixels.size());
      std::vector<double> times;
      for (int i = 0; i < 9; ++i) {
        const auto start = Clock::now();
        std::memcpy(copy.data(), picture.pixels.data(), copy.size());
        times.push_back(Ms(start));
      }
      baseline = Median(times);
      // Reading a copied byte gives the copies a visible use, so the optimiser has no ground to
      // drop them.
      if (copy[copy.size() / 2] != picture.pixels[copy.size() / 2]) return 1;
    }
    MadeLevel level;
    results[k] = TimeMake(picture, options, sizes[k].runs, level);
    std::vector<std::uint8_t> png;
    std::string error;
    // Times the PNG encoding apart from the make. The clock is read again while the arguments of
    // the print below are evaluated, so printing is not counted.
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
  // The photo converter on a 2048 photo, made into a 2048 level.
  const RgbaImage photo = PhotoLike(2048);
  PhotoOptions photoOptions;
  photoOptions.size = 2048;
  std::vector<double> photoTimes;
  MadeLevel photoLevel;
  for (int i = 0; i < 3; ++i) {
    std::string error;
    // The source photo was drawn once before the loop, so the time covers the conversion alone.
    const auto start = Clock::now();
    if (!MakePhotoLevel(photo, photoOptions, photoLevel, error)) {
      std::fprintf(stderr, "bench_levelmaker: photo: %s\n", error.c_str());
      return 1;
    }
    photoTimes.push_back(Ms(start));
  }
  std::printf("photo 2048 x 2048: %zu regions, %zu colours (median of 3)\n",
              photoLevel.data.regions.size(), photoLevel.data.colors.size());
  // A 2048 mandala: drawn, rendered and made.
  std::vector<double> mandalaTimes;
  MadeLevel mandalaLevel;
  for (int i = 0; i < 3; ++i) {
    MandalaOptions mandala;
    mandala.seed = 7;
    mandala.folds = 12;
    mandala.rings = 9;
    std::string error;
    // Unlike the photo, the source picture is generated inside the timed part, so the figure
    // covers drawing as well as making.
    const auto start = Clock::now();
    RgbaImage picture;
    // The level is made only if the picture was generated, and `error` is printed for whichever of
    // the two failed.
    if (!GenerateMandala(mandala, MandalaTarget(2048), picture, error) ||
        !MakeLevel(picture, MandalaMakeOptions(2048), mandalaLevel, error)) {
      std::fprintf(stderr, "bench_levelmaker: mandala: %s\n", error.c_str());
      return 1;
    }
    mandalaTimes.push_back(Ms(start));
  }
  std::printf("mandala 2048 x 2048: %zu regions, %zu colours (median of 3)\n",
              mandalaLevel.data.regions.size(), mandalaLevel.data.colors.size());
  std::printf("baseline: memcpy of the 2048 picture (16 MiB): %.2f ms\n", baseline);
  std::printf("1024 picture: %.1f ms\n", results[0]);
  std::printf("2048 picture: %.1f ms\n", results[1]);
  std::printf("photo 2048: %.0f ms\n", Median(photoTimes));
  std::printf("mandala: %.0f ms\n", Median(mandalaTimes));
  return 0;
}
