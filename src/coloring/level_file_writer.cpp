/*
 * Turns a level in memory into the bytes the parser reads, in one front-to-back pass. Each region
 * is checked against what the layout cannot express before its record is appended, and the first
 * mismatch ends the encoding with a reason. Colour alpha and the atlas count are not written; the
 * parser sets alpha to 1 and derives the count from the atlas indices.
 */
#include "coloring/level_file_writer.h"

#include <algorithm>
#include <cmath>

#include "coloring/level_file_format.h"

namespace tintaro {

namespace {

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Components are stored as whole numbers 0..255; the parser divides by 255.
bool ColorComponent(float value, std::int32_t& out) {
  // Negated so that NaN, which fails both comparisons, is refused too.
  if (!(value >= 0.0f && value <= 1.0f)) return false;
  // Rounds to nearest: 0.5 gives 127.5, stored as 128.
  out = static_cast<std::int32_t>(std::lround(value * level_file::kColorScale));
  return true;
}

}  // namespace

bool EncodeLevelFile(const LevelFileData& data, std::string& bytes, std::string* error) {
  using level_file::AppendFloat32;
  using level_file::AppendInt32;
  std::string out;
  AppendInt32(out, data.imageWidth);
  AppendInt32(out, data.imageHeight);
  AppendInt32(out, static_cast<std::int32_t>(data.colors.size()));
  for (size_t i = 0; i < data.colors.size(); ++i) {
    const LevelColor& color = data.colors[i];
    std::int32_t r, g, b;
    if (!ColorComponent(color.r, r) || !ColorComponent(color.g, g) || !ColorComponent(color.b, b))
      return Refuse(error, "colour " + std::to_string(i) + " has a component outside 0..1");
    AppendInt32(out, r);
    AppendInt32(out, g);
    AppendInt32(out, b);
  }
  AppendInt32(out, static_cast<std::int32_t>(data.regions.size()));
  for (size_t k = 0; k < data.regions.size(); ++k) {
    const Region& region = data.regions[k];
    const std::string name = "region " + std::to_string(k);
    // Ids are not stored: the parser numbers regions by position, so another id would be lost.
    if (region.id != static_cast<int>(k))
      return Refuse(error, name + " has id " + std::to_string(region.id));
    const int w = region.bounds.Width(), h = region.bounds.Height();
    if (region.pixelsByX != level_file::PixelsByX(w, h))
      return Refuse(error, name + ": pixelsByX must be (width < height)");
    const std::int32_t lines = level_file::LineBlockCount(w, h);
    // A box 0 wide and 5 high needs 0 lines; a negative count also means none.
    if (static_cast<std::int64_t>(region.pixelsInRegion.size()) != std::max(lines, 0))
      return Refuse(error, name + " has " + std::to_string(region.pixelsInRegion.size()) +
                               " lines of runs; its box needs " + std::to_string(lines));
    AppendInt32(out, region.colorIndex);
    AppendInt32(out, region.bounds.minX);
    AppendInt32(out, region.bounds.minY);
    AppendInt32(out, w);
    AppendInt32(out, h);
    AppendInt32(out, region.numberX);
    AppendInt32(out, region.numberY);
    AppendInt32(out, region.numberSize);
    for (const PixelRunSpan line : region.pixelsInRegion) {
      // N counts values, not runs: 3 runs give 6.
      AppendInt32(out, static_cast<std::int32_t>(line.size() * 2));
      for (const PixelRun run : line) {
        AppendInt32(out, run[0]);
        AppendInt32(out, run[1]);
      }
    }
    AppendInt32(out, region.atlasIndex);
    for (float uv : region.atlasUvs)
      AppendFloat32(out, uv);
  }
  // Assigned only here, so a refused level leaves `bytes` untouched.
  bytes = std::move(out);
  return true;
}

}  // namespace tintaro
