// The time-lapse export of a finished picture as the "Save replay" button makes it: the drawing of
// the regions at 720 pixels, every frame drawn and encoded as an animated WebP, on one worker
// thread. Runs on the stress levels of the content build (10,000 and 50,000 regions, filled in
// region order) when they exist, else on a generated level. The last line is the 10,000-region
// figure; the goal is at most 10 s on 2 cores.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "coloring/level_file_data.h"
#include "coloring/level_file_parser.h"
#include "coloring/replay_exporter.h"
#include "coloring/time_lapse.h"
#include "platform/files.h"
#include "platform/webp_writer.h"

using namespace tintaro;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Seconds to draw and encode the replay of `file` filled in region order.
double Export(const LevelFileData& file, const char* name) {
  std::vector<int> order;
  for (const Region& region : file.regions)
    order.push_back(region.id);
  const auto start = Clock::now();
  TimeLapse lapse(file, order, 720);
  const auto prepared = Clock::now();
  const int frames =
      std::max(30, static_cast<int>(std::lround(ReplayExporter::ReplaySeconds(order.size()) * 15)));
  webp::AnimationWriter writer(lapse.Width(), lapse.Height());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(lapse.Width()) * lapse.Height() * 4);
  double drawing = 0;
  for (double fills : TimeLapsePlan(lapse.Fills(), frames)) {
    const auto a = Clock::now();
    lapse.Render(fills, pixels.data());
    drawing += Seconds(a, Clock::now());
    writer.AddFrame(pixels.data(), 67);
  }
  const std::optional<std::string> bytes = writer.Finish();
  const auto end = Clock::now();
  std::printf(
      "%s: %zu regions, %d frames at %d x %d: prepare %.2f s, draw %.2f s, encode %.2f s, "
      "total %.2f s, %zu KiB\n",
      name, file.regions.size(), frames, lapse.Width(), lapse.Height(), Seconds(start, prepared),
      drawing, Seconds(prepared, end) - drawing, Seconds(start, end),
      bytes ? bytes->size() / 1024 : 0);
  return Seconds(start, end);
}

std::optional<LevelFileData> Load(const std::filesystem::path& path) {
  std::optional<std::string> bytes = files::ReadFile(path);
  if (!bytes) return std::nullopt;
  LevelFileParseResult parsed = TryParseLevelFile(*bytes);
  return std::move(parsed.data);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path content = argc > 1 ? argv[1] : "content/levels";
  if (auto big = Load(content / "stress_stained_glass_50k" / "bytes.bytes"))
    Export(*big, "stress 50k");
  double tenK = 0;
  if (auto level = Load(content / "stress_stained_glass" / "bytes.bytes")) {
    tenK = Export(*level, "stress 10k");
  } else {
    std::printf("no stress level under %s (run from the build folder)\n", content.c_str());
  }
  std::printf("replay 10k: %.2f s\n", tenK);
  return tenK > 0 ? 0 : 1;
}
