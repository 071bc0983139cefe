// bench_level_parse: the level file parse as a load runs it (the loader hands its buffer over, the
// level reads its runs in place from it) beside the machine's memcpy of the same bytes, in the
// same run, for two generated 4096 x 4096 levels: 10,000 regions (6.45 MB) and 50,000 regions.
// For each: the heap the parsed level holds (the kept file counted), the time to free it on the
// calling thread, and what the main thread pays when the load manager's background releaser frees
// it. When run from the build folder, the content build's stress levels are parsed as well.
// Last lines: "parse/memcpy 50k: <ratio> x", then "parse/memcpy: <ratio> x" (10,000 regions).
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "coloring/level_file_parser.h"
#include "coloring/level_file_writer.h"
#include "coloring/load_manager.h"
#include "foundation/background_releaser.h"

// Live heap bytes, counted by the program's own operator new and delete (over malloc, which g++
// takes for a mismatch once it inlines them).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> liveBytes{0};
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  liveBytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSize = 4096;
constexpr int kRuns = 15;

// A grid of columns x rows regions; every third line of a cell has a hole, so lines hold one or
// two runs; tall and wide boxes alternate so both orientations are parsed.
tintaro::LevelFileData MakeLevel(int columns, int rows) {
  const auto edgeX = [columns](int i) {
    return static_cast<int>(static_cast<long long>(i) * kSize / columns);
  };
  const auto edgeY = [rows](int i) {
    return static_cast<int>(static_cast<long long>(i) * kSize / rows);
  };
  tintaro::LevelFileData data;
  data.imageWidth = kSize;
  data.imageHeight = kSize;
  for (int c = 0; c < 24; ++c)
    data.colors.push_back(
        {(c * 37 % 256) / 255.0f, (c * 91 % 256) / 255.0f, (c * 53 % 256) / 255.0f, 1.0f});
  data.regions.reserve(static_cast<std::size_t>(columns) * rows);
  const int atlasSize = columns * rows / 4;
  for (int cy = 0; cy < rows; ++cy) {
    for (int cx = 0; cx < columns; ++cx) {
      tintaro::Region r;
      r.id = static_cast<int>(data.regions.size());
      r.colorIndex = (cx * 7 + cy * 3) % 24;
      int x0 = edgeX(cx), x1 = edgeX(cx + 1) - 1, y0 = edgeY(cy), y1 = edgeY(cy + 1) - 1;
      if ((cx + cy) % 2) x1 -= 1;
      r.bounds = tintaro::RegionBounds(x0, y0, x1, y1);
      r.numberX = (x0 + x1) / 2;
      r.numberY = (y0 + y1) / 2;
      r.numberSize = std::min(r.bounds.Width(), r.bounds.Height()) / 2;
      r.pixelsByX = r.bounds.Width() < r.bounds.Height();
      int lines = r.pixelsByX ? r.bounds.Width() : r.bounds.Height();
      int lo = r.pixelsByX ? y0 : x0, hi = r.pixelsByX ? y1 : x1;
      const int hole = std::max(1, (hi - lo) / 4);
      for (int i = 0; i < lines; ++i) {
        if (i % 3 == 1)
          r.pixelsInRegion.push_back({{lo, lo + hole}, {lo + hole + 2, hi}});
        else
          r.pixelsInRegion.push_back({{lo, hi}});
      }
      r.atlasIndex = r.id / atlasSize;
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

struct Figures {
  bool ok = false;
  double ratio = 0;
};

// Parse, memcpy, heap and release of one level file's bytes. `expected`, when given, is what the
// parse must give back.
Figures Measure(const char* name, std::shared_ptr<const std::string> bytes,
                const tintaro::LevelFileData* expected) {
  Figures figures;
  const double megabytes = static_cast<double>(bytes->size()) / 1e6;
  tintaro::LevelFileParseResult first = tintaro::TryParseLevelFile(bytes);
  if (!first.data) {
    std::fprintf(stderr, "bench_level_parse: %s does not parse: %s\n", name, first.error.c_str());
    return figures;
  }
  if (expected && !(*first.data == *expected)) {
    std::fprintf(stderr, "bench_level_parse: %s: the parse does not match the level written\n",
                 name);
    return figures;
  }
  std::printf("%s: %d x %d pixels, %zu regions, %zu colours, %.2f MB\n", name,
              first.data->imageWidth, first.data->imageHeight, first.data->regions.size(),
              first.data->colors.size(), megabytes);
  first.data.reset();

  // What a parsed level holds beyond the file (which the level keeps and the loader shares).
  const long long before = liveBytes.load();
  auto held = std::make_unique<tintaro::LevelFileData>(tintaro::ParseLevelFileContents(bytes));
  const long long records = liveBytes.load() - before;
  held.reset();

  // Each parse's level is freed before the next (outside the timed part), as a level is released
  // before the next opens; the slowest parse (fresh memory from the system) is reported too.
  std::size_t checksum = 0;
  std::vector<double> parses;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    held = std::make_unique<tintaro::LevelFileData>(tintaro::ParseLevelFileContents(bytes));
    parses.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    checksum += held->regions.size();
    held.reset();
  }
  std::sort(parses.begin(), parses.end());
  const double slowestParse = parses.back();
  const double parse = parses[parses.size() / 2];
  std::vector<char> target(bytes->size());
  const double copy = MedianSeconds(kRuns * 5, [&] {
    std::memcpy(target.data(), bytes->data(), bytes->size());
    checksum += static_cast<unsigned char>(target[bytes->size() / 2]);
  });

  // Freeing where it is let go, and handing it to the releaser as the load manager does.
  std::vector<double> inlineFree, handedOff;
  auto releaser = std::make_shared<tintaro::BackgroundReleaser>();
  for (int i = 0; i < kRuns; ++i) {
    auto level = std::make_unique<tintaro::LevelFileData>(tintaro::ParseLevelFileContents(bytes));
    auto start = Clock::now();
    level.reset();
    inlineFree.push_back(std::chrono::duration<double>(Clock::now() - start).count());

    std::shared_ptr<const tintaro::LevelFileData> shared =
        tintaro::LoadManager::ShareLevel(tintaro::ParseLevelFileContents(bytes), releaser);
    start = Clock::now();
    shared.reset();
    handedOff.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    releaser->Flush();
  }
  std::sort(inlineFree.begin(), inlineFree.end());
  std::sort(handedOff.begin(), handedOff.end());

  const double fileMb = megabytes;
  const double heapMb = fileMb + static_cast<double>(records) / 1e6;
  figures.ratio = (megabytes / parse) / (megabytes / copy);
  std::printf("  parse: %.3f ms (median of %d), %.0f MB/s; the slowest: %.3f ms\n", parse * 1e3,
              kRuns, megabytes / parse, slowestParse * 1e3);
  std::printf("  memcpy: %.3f ms (median of %d), %.0f MB/s\n", copy * 1e3, kRuns * 5,
              megabytes / copy);
  std::printf("  heap: %.2f MB = the kept file %.2f MB + records %.2f MB (%.2f x the file)\n",
              heapMb, fileMb, static_cast<double>(records) / 1e6, heapMb / fileMb);
  std::printf("  release on the calling thread: %.3f ms (median), %.3f ms (worst)\n",
              inlineFree[inlineFree.size() / 2] * 1e3, inlineFree.back() * 1e3);
  std::printf(
      "  release through the background releaser, main thread: %.4f ms (median), "
      "%.4f ms (worst)\n",
      handedOff[handedOff.size() / 2] * 1e3, handedOff.back() * 1e3);
  std::printf("  (checksum %zu)\n", checksum);
  figures.ok = true;
  return figures;
}

std::shared_ptr<const std::string> Encode(const tintaro::LevelFileData& level) {
  std::string bytes;
  std::string error;
  if (!tintaro::EncodeLevelFile(level, bytes, &error)) {
    std::fprintf(stderr, "bench_level_parse: cannot encode the level: %s\n", error.c_str());
    return nullptr;
  }
  return std::make_shared<const std::string>(std::move(bytes));
}

std::shared_ptr<const std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>());
}

}  // namespace

int main() {
  for (const char* id : {"stress_stained_glass", "stress_stained_glass_50k"}) {
    const std::filesystem::path path = std::filesystem::path("content/levels") / id / "bytes.bytes";
    if (auto bytes = ReadFile(path)) Measure(id, bytes, nullptr);
  }

  const tintaro::LevelFileData tenK = MakeLevel(100, 100);
  const tintaro::LevelFileData fiftyK = MakeLevel(250, 200);
  auto tenKBytes = Encode(tenK);
  auto fiftyKBytes = Encode(fiftyK);
  if (!tenKBytes || !fiftyKBytes) return 1;
  const Figures big = Measure("generated 50k", fiftyKBytes, &fiftyK);
  const Figures stress = Measure("generated 10k", tenKBytes, &tenK);
  if (!big.ok || !stress.ok) return 1;
  std::printf("parse/memcpy 50k: %.4f x\n", big.ratio);
  std::printf("parse/memcpy: %.4f x\n", stress.ratio);
  return 0;
}
