// Library and My Works thumbnails drawn from a level's region map (level_thumbnail_map.h): the
// line art black, unfilled regions white and the regions the player filled in their colours,
// scaled to the cell's pixel size with an area filter. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "coloring/level_file_data.h"
#include "platform/pixel_buffer.h"

namespace tintaro {

// What a thumbnail needs of the level file: its size, palette and each region's colour, without
// the pixel runs.
struct ThumbnailRegions {
  int imageWidth = 0;
  int imageHeight = 0;
  std::vector<Rgba8> palette;
  // Palette index per region position; negative: never coloured.
  std::vector<int> regionColor;

  static ThumbnailRegions From(const LevelFileData& data);
};

// A loaded thumbnail: the map and the region colours. While the player has filled nothing in
// the level, only the picture's size is read (regions without palette or region colours): a
// picture without fills is white and black whatever the colours.
struct LevelThumbnailContent {
  std::shared_ptr<const PixelBuffer> map;
  std::shared_ptr<const ThumbnailRegions> regions;
  // Counts changes of the content (the region colours arriving later), so holders redraw.
  std::uint64_t version = 0;
  bool HasColours() const { return regions && !regions->regionColor.empty(); }
};

// Draws `map` at width x height pixels (opaque). `coloredRegions` are the filled region ids
// (positions in the level file); ids the level does not have are ignored. Each output pixel
// averages the map pixels under it by area, so the picture keeps thin outlines at any size;
// a size above the map's is drawn at the map's resolution.
PixelBuffer ComposeThumbnail(const PixelBuffer& map, const ThumbnailRegions& regions,
                             const std::vector<int>& coloredRegions, int width, int height);
// The same into `rgba` (width x height x 4 bytes), with width and height at most the map's.
void ComposeThumbnailInto(const PixelBuffer& map, const ThumbnailRegions& regions,
                          const std::vector<int>& coloredRegions, int width, int height,
                          std::uint8_t* rgba);

// The size to compose a map at for a frame of frameWidth x frameHeight pixels: the picture's
// aspect kept, fitted into the frame, never above the map's own size, at least 1 x 1.
void ThumbnailComposeSize(const PixelBuffer& map, float frameWidth, float frameHeight, int& width,
                          int& height);

}  // namespace tintaro
