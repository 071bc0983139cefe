// libFuzzer entry for the level file parser: any bytes either parse or fail with a format error
// whose offset lies inside the file, never crash, hang or allocate out of proportion; what parses
// keeps the format's invariants.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "coloring/level_file_format.h"
#include "coloring/level_file_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tintaro::LevelFileParseResult result = tintaro::TryParseLevelFile(bytes);
  if (!result.data) {
    Check(result.errorOffset <= size);
    Check(!result.error.empty());
    return 0;
  }
  const tintaro::LevelFileData& level = *result.data;
  Check(level.atlases >= 1);
  // Every colour took 12 bytes and every region at least 52.
  Check(level.colors.size() <= size / tintaro::level_file::kColorEntrySize);
  Check(level.regions.size() <= size / tintaro::level_file::kMinRegionSize);
  for (std::size_t i = 0; i < level.regions.size(); ++i) {
    const tintaro::Region& region = level.regions[i];
    Check(region.id == static_cast<int>(i));
    // The count is clamped where 1 + the largest index would not fit.
    Check(region.atlasIndex < level.atlases || level.atlases == INT32_MAX);
    Check(region.pixelsByX ==
          tintaro::level_file::PixelsByX(region.bounds.Width(), region.bounds.Height()));
  }
  return 0;
}
