// Checks shared by the level maker's tests: a made level must read back through the app's parser
// as written, its runs must cover exactly its pixels, numbers must sit inside their regions and
// atlas shapes must match the runs pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coloring/level_check.h"
#include "coloring/level_file_parser.h"
#include "coloring/level_file_writer.h"
#include "level_maker.h"

namespace tintaro::levelmaker::testing {

// Region id of each picture pixel (x, y upwards) from the runs; -1 where none. Fails the test
// when two regions claim one pixel or a run leaves its box.
inline std::vector<int> RegionMapFromRuns(const LevelFileData& data) {
  std::vector<int> map(static_cast<size_t>(data.imageWidth) * data.imageHeight, -1);
  for (const Region& region : data.regions) {
    const RegionBounds& b = region.bounds;
    for (size_t i = 0; i < region.pixelsInRegion.size(); ++i) {
      for (const PixelRun& run : region.pixelsInRegion[i]) {
        EXPECT_LE(run[0], run[1]) << "region " << region.id;
        for (int t = run[0]; t <= run[1]; ++t) {
          const int x = region.pixelsByX ? b.minX + static_cast<int>(i) : t;
          const int y = region.pixelsByX ? t : b.minY + static_cast<int>(i);
          if (x < b.minX || x > b.maxX || y < b.minY || y > b.maxY) {
            ADD_FAILURE() << "region " << region.id << " has a run outside its box";
            return map;
          }
          int& slot = map[static_cast<size_t>(y) * data.imageWidth + x];
          if (slot != -1) {
            ADD_FAILURE() << "pixel " << x << "," << y << " is in regions " << slot << " and "
                          << region.id;
            return map;
          }
          slot = region.id;
        }
      }
    }
  }
  return map;
}

// Everything the round trip promises, for any made level.
inline void ExpectSoundLevel(const MadeLevel& level) {
  const LevelFileData& data = level.data;
  std::string bytes, error;
  ASSERT_TRUE(EncodeLevelFile(data, bytes, &error)) << error;
  const LevelFileParseResult parsed = TryParseLevelFile(bytes);
  ASSERT_TRUE(parsed.data.has_value()) << parsed.error << " at " << parsed.errorOffset;
  EXPECT_TRUE(*parsed.data == data) << "the parser reads back something else than was written";
  EXPECT_EQ(parsed.data->atlases, static_cast<int>(level.atlases.size()));
  // The game loads only levels that pass its check.
  std::string problem;
  EXPECT_TRUE(LevelCheck::Check(*parsed.data, &problem)) << problem;

  const std::vector<int> map = RegionMapFromRuns(data);
  const int w = data.imageWidth;
  for (const Region& region : data.regions) {
    const RegionBounds& b = region.bounds;
    SCOPED_TRACE("region " + std::to_string(region.id));
    EXPECT_EQ(region.pixelsByX, b.Width() < b.Height());
    EXPECT_GE(region.colorIndex, 0);
    EXPECT_LT(region.colorIndex, static_cast<int>(data.colors.size()));
    // The box is tight: every edge holds a pixel of the region.
    bool left = false, right = false, bottom = false, top = false;
    for (int y = b.minY; y <= b.maxY; ++y) {
      left = left || map[static_cast<size_t>(y) * w + b.minX] == region.id;
      right = right || map[static_cast<size_t>(y) * w + b.maxX] == region.id;
    }
    for (int x = b.minX; x <= b.maxX; ++x) {
      bottom = bottom || map[static_cast<size_t>(b.minY) * w + x] == region.id;
      top = top || map[static_cast<size_t>(b.maxY) * w + x] == region.id;
    }
    EXPECT_TRUE(left && right && bottom && top) << "the box is not the region's bounding box";
    // The number's square lies inside the region.
    const int s = region.numberSize;
    ASSERT_GE(s, 1);
    const int x0 = region.numberX - (s - 1) / 2, y0 = region.numberY - (s - 1) + (s - 1) / 2;
    for (int y = y0; y < y0 + s; ++y)
      for (int x = x0; x < x0 + s; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= data.imageHeight ||
            map[static_cast<size_t>(y) * w + x] != region.id) {
          ADD_FAILURE() << "the number square leaves the region at " << x << "," << y;
          return;
        }
      }
    // ... and off the box's last column and top row, which the quads leave undrawn.
    if (b.Width() > 1 && b.Height() > 1) {
      EXPECT_LT(x0 + s - 1, b.maxX) << "the number square reaches the undrawn last column";
      EXPECT_LT(y0 + s - 1, b.maxY) << "the number square reaches the undrawn top row";
    }
    // The atlas shape: the rectangle the quad samples holds exactly the region's pixels, with
    // nothing but transparency in the ring around it.
    ASSERT_GE(region.atlasIndex, 0);
    ASSERT_LT(region.atlasIndex, static_cast<int>(level.atlases.size()));
    const RgbaImage& atlas = level.atlases[region.atlasIndex];
    const int ax = static_cast<int>(std::lround(region.atlasUvs[0] * atlas.width));
    const int ayBottom = static_cast<int>(std::lround((1.0f - region.atlasUvs[1]) * atlas.height));
    const int ay = ayBottom - b.Height();
    EXPECT_EQ(std::lround(region.atlasUvs[2] * atlas.width), ax + b.Width() - 1);
    EXPECT_EQ(std::lround((1.0f - region.atlasUvs[3]) * atlas.height), ay + 1);
    for (int y = b.minY - 1; y <= b.maxY + 1; ++y)
      for (int x = b.minX - 1; x <= b.maxX + 1; ++x) {
        const int tx = ax + x - b.minX, ty = ay + b.maxY - y;
        if (tx < 0 || ty < 0 || tx >= atlas.width || ty >= atlas.height) continue;
        const bool inside = x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY &&
                            map[static_cast<size_t>(y) * w + x] == region.id;
        const std::uint8_t* p = atlas.At(tx, ty);
        if (p[3] != (inside ? 255 : 0) || (inside && (p[0] & p[1] & p[2]) != 255)) {
          ADD_FAILURE() << "atlas texel for picture pixel " << x << "," << y << " is wrong";
          return;
        }
      }
  }
  // Drawn as the picture view draws it, each region shows its own pixels (all but its box's last
  // column and row, which the quads from minX to maxX leave to the line layer).
  const RgbaImage drawn = RenderLevel(data, level.atlases, false);
  for (int y = 0; y < data.imageHeight; ++y)
    for (int x = 0; x < w; ++x) {
      const int id = map[static_cast<size_t>(y) * w + x];
      bool shown = false;
      if (id >= 0) {
        const RegionBounds& b = data.regions[id].bounds;
        shown = x < b.maxX && y < b.maxY;
      }
      if (drawn.At(x, data.imageHeight - 1 - y)[0] != (shown ? 255 : 0)) {
        ADD_FAILURE() << "drawn pixel " << x << "," << y << " is wrong";
        return;
      }
    }
}

}  // namespace tintaro::levelmaker::testing
