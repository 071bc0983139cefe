// The region map thumbnail of a level: a small picture whose every pixel names the region most of
// its area lies in and how much of that area is not line art. The content build writes it beside
// the level (thumb.png); the library cells tint it with the player's progress, so a thumbnail
// never needs the level's full-size atlases. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <vector>

#include "coloring/level_file_data.h"

namespace tintaro {

// The longest side of a map thumbnail the content build writes, in pixels.
inline constexpr int kThumbnailMaxSide = 256;

// RGBA8, rows from the top. R, G, B: the position of the pixel's main region in the level file + 1
// as a 24-bit number, most significant byte first (0: no region, line art only). A: 255 times the
// share of the pixel's area that lies inside regions (the rest is line art).
struct RegionThumbnail {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The map of a level at most `maxSide` pixels on its longest side, made from the regions' pixel
// runs: each map pixel averages a whole box of picture pixels, so outlines thinner than a map
// pixel stay continuous (as lighter line art) instead of breaking up. Runs outside the picture
// are ignored. An empty picture gives an empty map.
RegionThumbnail MakeRegionThumbnail(const LevelFileData& data, int maxSide = kThumbnailMaxSide);

// The region position a map pixel names, or -1 for none.
inline int ThumbnailRegionAt(const std::uint8_t* pixel) {
  return ((pixel[0] << 16) | (pixel[1] << 8) | pixel[2]) - 1;
}

}  // namespace tintaro
