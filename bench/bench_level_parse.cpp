// bench_level_parse: parse throughput of a large level file (4096 x 4096 pixels, 10,000 regions,
// generated here) beside the machine's memcpy throughput over the same bytes, in the same run.
// Last line: "parse/memcpy: <ratio> x" (parse MB/s over memcpy MB/s).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coloring/level_file_parser.h"
#include "coloring/level_file_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSize = 4096;
constexpr int kCells = 100;  // 100 x 100 regions
constexpr int kRuns = 9;

int Edge(int i) {
  return static_cast<int>(static_cast<long long>(i) * kSize / kCells);
}

// A grid of regions; every third line of a cell has a hole, so lines hold one or two runs.
tintaro::LevelFileData MakeLevel() {
  tintaro::LevelFileData data;
  data.imageWidth = kSize;
  data.imageHeight = kSize;
  for (int c = 0; c < 24; ++c)
    data.colors.push_back(
        {(c * 37 % 256) / 255.0f, (c * 91 % 256) / 255.0f, (c * 53 % 256) / 255.0f, 1.0f});
  data.regions.reserve(kCells * kCells);
  for (int cy = 0; cy < kCells; ++cy) {
    for (int cx = 0; cx < kCells; ++cx) {
      tintaro::Region r;
      r.id = static_cast<int>(data.regions.size());
      r.colorIndex = (cx * 7 + cy * 3) % 24;
      // Alternate tall and wide boxes so both orientations are parsed.
      int x0 = Edge(cx), x1 = Edge(cx + 1) - 1, y0 = Edge(cy), y1 = Edge(cy + 1) - 1;
      if ((cx + cy) % 2) x1 -= 1;
      r.bounds = tintaro::RegionBounds(x0, y0, x1, y1);
      r.numberX = (x0 + x1) / 2;
      r.numberY = (y0 + y1) / 2;
      r.numberSize = std::min(r.bounds.Width(), r.bounds.Height()) / 2;
      r.pixelsByX = r.bounds.Width() < r.bounds.Height();
      int lines = r.pixelsByX ? r.bounds.Width() : r.bounds.Height();
      int lo = r.pixelsByX ? y0 : x0, hi = r.pixelsByX ? y1 : x1;
      for (int i = 0; i < lines; ++i) {
        tintaro::PixelLine line;
        if (i % 3 == 1)
          line = {{lo, lo + 9}, {lo + 14, hi}};
        else
          line = {{lo, hi}};
        r.pixelsInRegion.push_back(std::move(line));
      }
      r.atlasIndex = r.id / 2500;
      r.atlasUvs = {0.1f, 0.2f, 0.3f, 0.4f};
      data.regions.push_back(std::move(r));
    }
  }
  data.atlases = 4;
  return data;
}

template <typename F>
double MedianSeconds(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  tintaro::LevelFileData level = MakeLevel();
  std::string bytes;
  std::string error;
  if (!tintaro::EncodeLevelFile(level, bytes, &error)) {
    std::fprintf(stderr, "bench_level_parse: cannot encode the level: %s\n", error.c_str());
    return 1;
  }
  double megabytes = static_cast<double>(bytes.size()) / 1e6;
  std::printf("level: %d x %d pixels, %zu regions, %zu colours, %.2f MB\n", kSize, kSize,
              level.regions.size(), level.colors.size(), megabytes);

  // The parse must give back what was written, or the figure means nothing.
  if (!(tintaro::ParseLevelFileContents(bytes) == level)) {
    std::fprintf(stderr, "bench_level_parse: the parse does not match the level written\n");
    return 1;
  }

  std::size_t checksum = 0;
  double parse = MedianSeconds(kRuns, [&] {
    tintaro::LevelFileData parsed = tintaro::ParseLevelFileContents(bytes);
    checksum += parsed.regions.size();
  });
  std::vector<char> target(bytes.size());
  double copy = MedianSeconds(kRuns * 5, [&] {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    checksum += static_cast<unsigned char>(target[bytes.size() / 2]);
  });

  double parseRate = megabytes / parse;
  double copyRate = megabytes / copy;
  std::printf("parse: %.2f ms (median of %d), %.1f MB/s\n", parse * 1e3, kRuns, parseRate);
  std::printf("memcpy: %.3f ms (median of %d), %.1f MB/s\n", copy * 1e3, kRuns * 5, copyRate);
  std::printf("(checksum %zu)\n", checksum);
  std::printf("parse/memcpy: %.4f x\n", parseRate / copyRate);
  return 0;
}
