/*
 * Paints a Voronoi diagram as stained glass: one random seed point in each cell of a grid, each
 * pixel in the colour of its nearest seed, and dark lead where the two nearest seeds are almost
 * equally far. All random draws happen first, on the calling thread, and the seeds are only read
 * afterwards. Bands of rows are then painted in parallel, so the number of threads does not change
 * the picture.
 */
#include "picture_generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace tintaro::levelmaker {

namespace {

// Glass colours, all brighter than the line-art threshold.
constexpr std::uint32_t kGlass[] = {0xe63946, 0xf4a261, 0xe9c46a, 0x2a9d8f, 0x457b9d, 0xa8dadc,
                                    0x8ecae6, 0xffb703, 0xfb8500, 0x90be6d, 0x43aa8b, 0xb5179e,
                                    0x7209b7, 0xf72585, 0x4cc9f0, 0xcdb4db, 0xffafcc, 0xbde0fe,
                                    0xd62828, 0xfcbf49, 0x6a994e, 0xa7c957, 0x3a86ff, 0xff006e};

// Divides a 32-bit draw by 2^32, so the result lies in 0..1 with 1 itself excluded.
double Unit(std::mt19937& rng) {
  return static_cast<double>(rng()) / 4294967296.0;
}

}  // namespace

RgbaImage GenerateStainedGlass(const StainedGlassOptions& options) {
  const int w = std::max(1, options.width), h = std::max(1, options.height);
  const int cells = std::max(1, options.cells);
  // The columns follow the picture's aspect and the rows round up, so there are at least `cells`
  // pieces: 10 in a square picture give 3 columns and 4 rows, 12 pieces.
  const int gx = std::max(1, static_cast<int>(std::lround(std::sqrt(cells * double(w) / h))));
  const int gy = std::max(1, (cells + gx - 1) / gx);
  const double cw = double(w) / gx, ch = double(h) / gy;
  const int colorCount = std::clamp(options.colors, 1, static_cast<int>(std::size(kGlass)));
  std::mt19937 rng(options.seed);
  struct Seed {
    double x, y;
    std::uint32_t color;
  };
  std::vector<Seed> seeds(static_cast<size_t>(gx) * gy);
  for (int j = 0; j < gy; ++j)
    for (int i = 0; i < gx; ++i) {
      Seed& s = seeds[static_cast<size_t>(j) * gx + i];
      // Seeds stay within the middle 80 % of their cell, so two never coincide. The order of the
      // draws (x, y, colour) is part of the result: changing it changes the picture made from a
      // given seed.
      s.x = (i + 0.1 + 0.8 * Unit(rng)) * cw;
      s.y = (j + 0.1 + 0.8 * Unit(rng)) * ch;
      s.color = kGlass[rng() % colorCount];
    }
  RgbaImage out(w, h);
  const double lead = std::max(1, options.leadWidth);
  auto renderRows = [&](int rowBegin, int rowEnd) {
    for (int row = rowBegin; row < rowEnd; ++row) {
      const double py = row + 0.5;
      const int cj = std::min(gy - 1, static_cast<int>(py / ch));
      for (int x = 0; x < w; ++x) {
        const double px = x + 0.5;
        const int ci = std::min(gx - 1, static_cast<int>(px / cw));
        // With a single piece d2 keeps this huge value, so the difference of distances stays large
        // and no lead is drawn.
        double d1 = 1e300, d2 = 1e300;
        const Seed* nearest = nullptr;
        for (int j = std::max(0, cj - 2); j <= std::min(gy - 1, cj + 2); ++j)
          for (int i = std::max(0, ci - 2); i <= std::min(gx - 1, ci + 2); ++i) {
            const Seed& s = seeds[static_cast<size_t>(j) * gx + i];
            const double d = (s.x - px) * (s.x - px) + (s.y - py) * (s.y - py);
            if (d < d1) {
              d2 = d1;
              d1 = d;
              nearest = &s;
            } else if (d < d2) {
              d2 = d;
            }
          }
        // Near the bisector of the two nearest seeds the difference of distances is small.
        const bool isLead = std::sqrt(d2) - std::sqrt(d1) < lead;
        const std::uint32_t c = isLead ? 0x202020u : nearest->color;
        std::uint8_t* p = out.At(x, row);
        p[0] = static_cast<std::uint8_t>(c >> 16);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c);
        p[3] = 255;
      }
    }
  };
  // At most one thread per 64 rows, and at least one, also when the hardware count is reported as
  // 0.
  const int threads =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(1, h / 64));
  std::vector<std::thread> workers;
  // Each band ends where the next begins, so every row is painted by exactly one thread: 200 rows
  // on 3 threads split at 66 and 133.
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(renderRows, h * t / threads, h * (t + 1) / threads);
  for (std::thread& worker : workers)
    worker.join();
  return out;
}

}  // namespace tintaro::levelmaker
