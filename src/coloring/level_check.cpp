/*
 * Validates a parsed level from the outside in: picture size and atlas count first, then region by
 * region, down to the pixel runs. It stops at the first fault, so later tests can build on earlier
 * ones, for example treating the box as well-formed when runs are compared with it. The level is
 * not changed, and the reason is written only on failure.
 */
#include "coloring/level_check.h"

#include <cmath>
#include <utility>

#include "coloring/level_file_data.h"

namespace tintaro {

namespace {

// Returns false so that a caller can report and leave in one statement. With a null reason the
// text is dropped.
bool Fail(std::string* reason, std::string text) {
  if (reason) *reason = "level check failed: " + std::move(text);
  return false;
}

std::string RegionName(const Region& region) {
  return "region " + std::to_string(region.id);
}

std::string Range(int low, int high) {
  return std::to_string(low) + ".." + std::to_string(high);
}

}  // namespace

bool LevelCheck::Check(const LevelFileData& data, std::string* reason) {
  const int width = data.imageWidth;
  const int height = data.imageHeight;
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
    return Fail(reason, "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is outside 1.." + std::to_string(kMaxImageSide) + " per side");
  // Both sides can be within their limit while the area is not: 16384 x 4096 is exactly the
  // 67108864 allowed, 16384 x 4097 is refused.
  if (std::int64_t{width} * height > kMaxImageArea)
    return Fail(reason, "picture area " + std::to_string(std::int64_t{width} * height) +
                            " pixels is above " + std::to_string(kMaxImageArea));
  if (data.atlases < 1 || data.atlases > kMaxAtlases)
    return Fail(reason, "atlas count " + std::to_string(data.atlases) + " is outside 1.." +
                            std::to_string(kMaxAtlases));
  const int colors = static_cast<int>(data.colors.size());

  for (std::size_t k = 0; k < data.regions.size(); ++k) {
    const Region& region = data.regions[k];
    // An id must equal its position, so ids can index the region list and have no gaps or
    // duplicates. Ids 0, 1, 3 fail at position 2.
    if (region.id != static_cast<int>(k))
      return Fail(reason, "region at position " + std::to_string(k) + " has id " +
                              std::to_string(region.id));
    const RegionBounds& b = region.bounds;
    // Box edges are inclusive: in a picture 100 wide maxX may be 99 but not 100, and minX may
    // equal maxX for a single column.
    if (b.minX < 0 || b.minY < 0 || b.minX > b.maxX || b.minY > b.maxY || b.maxX >= width ||
        b.maxY >= height)
      return Fail(reason, RegionName(region) + " box x " + Range(b.minX, b.maxX) + ", y " +
                              Range(b.minY, b.maxY) + " is not inside the picture " +
                              std::to_string(width) + " x " + std::to_string(height));
    // There is no lower bound: with 12 colours, 0..11 and any negative index pass. Negative marks
    // a region that needs no colouring, as AllRegionsColored treats it.
    if (region.colorIndex >= colors)
      return Fail(reason, RegionName(region) + " colour index " +
                              std::to_string(region.colorIndex) + " is outside the palette of " +
                              std::to_string(colors) + " colours");
    // Unlike the colour index, a negative atlas index is refused.
    if (region.atlasIndex < 0 || region.atlasIndex >= data.atlases)
      return Fail(reason, RegionName(region) + " atlas index " + std::to_string(region.atlasIndex) +
                              " is outside the " + std::to_string(data.atlases) + " atlases");
    if (region.numberX < 0 || region.numberX >= width || region.numberY < 0 ||
        region.numberY >= height)
      return Fail(reason, RegionName(region) + " number position " +
                              std::to_string(region.numberX) + ", " +
                              std::to_string(region.numberY) + " is not inside the picture");
    // A label may be larger than a tiny picture (the format's own two-pixel example has size 4);
    // it only has to stay a size a picture could have.
    if (region.numberSize < 0 || region.numberSize > kMaxImageSide)
      return Fail(reason, RegionName(region) + " number size " + std::to_string(region.numberSize) +
                              " is outside 0.." + std::to_string(kMaxImageSide));
    // NaN and infinities are refused; the range is not tested, so finite values outside 0..1 pass.
    for (float uv : region.atlasUvs)
      if (!std::isfinite(uv))
        return Fail(reason, RegionName(region) + " has an atlas coordinate that is not finite");

    // One line per column (pixelsByX) or row of the box; each run inside the box along its line.
    const bool byX = region.pixelsByX;
    // Lines run along the longer side. A box 3 wide and 8 high must be stored by columns; a square
    // one, by rows.
    if (byX != (b.Width() < b.Height()))
      return Fail(reason, RegionName(region) + " is stored by " + (byX ? "columns" : "rows") +
                              " but its box asks for the other");
    const std::size_t lines = static_cast<std::size_t>(byX ? b.Width() : b.Height());
    // A line carries no coordinate of its own, only its place in the list, so the count must match
    // the box exactly.
    if (region.pixelsInRegion.size() != lines)
      return Fail(reason, RegionName(region) + " has " +
                              std::to_string(region.pixelsInRegion.size()) +
                              " pixel lines for a box of " + std::to_string(lines));
    // Runs along a column are y ranges and runs along a row are x ranges, so the limits come from
    // the other axis than the line count.
    const int low = byX ? b.minY : b.minX;
    const int high = byX ? b.maxY : b.maxX;
    std::size_t line = 0;
    for (const PixelRunSpan runs : region.pixelsInRegion) {
      // Both run ends are inclusive. For limits 10..20, the run 18..20 passes and 18..21 fails.
      // Runs are judged singly, so their order or overlap is not part of the guarantee, and a line
      // without runs passes.
      for (const PixelRun run : runs)
        if (run[0] > run[1] || run[0] < low || run[1] > high)
          return Fail(reason, RegionName(region) + " line " + std::to_string(line) + " run " +
                                  Range(run[0], run[1]) + " is not inside " + Range(low, high));
      ++line;
    }
  }
  return true;
}

}  // namespace tintaro
