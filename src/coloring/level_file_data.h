// The content of one level file: picture size, palette and regions with their pixel runs and atlas
// placement. Filled by the level file parser on the background worker, handed to the main thread
// once the worker stopped, read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tintaro {

// An RGBA colour, four floats 0..1.
struct LevelColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  friend bool operator==(const LevelColor&, const LevelColor&) = default;
};

// An inclusive box in picture pixels (origin bottom-left, y upwards).
struct RegionBounds {
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;

  RegionBounds() = default;
  // The arguments go in the order (minX, minY, maxX, maxY).
  RegionBounds(int minX_, int minY_, int maxX_, int maxY_)
      : minX(minX_), maxX(maxX_), minY(minY_), maxY(maxY_) {}

  // Wrapping arithmetic: a damaged file may hold any bounds, and the width it was read with comes
  // back exactly.
  int Width() const { return Span(minX, maxX); }
  int Height() const { return Span(minY, maxY); }
  friend bool operator==(const RegionBounds&, const RegionBounds&) = default;

 private:
  static int Span(int min, int max) {
    return static_cast<int>(static_cast<unsigned>(max) - static_cast<unsigned>(min) + 1u);
  }
};

// One run of pixels along a line, [start, end], absolute picture coordinates, both inclusive.
using PixelRun = std::array<int, 2>;
// The runs of one line (a column when pixelsByX, else a row).
using PixelLine = std::vector<PixelRun>;

struct Region {
  int id = 0;          // position in LevelFileData::regions
  int colorIndex = 0;  // palette index; negative: never coloured, never counts for completion
  RegionBounds bounds;
  int numberX = 0;
  int numberY = 0;
  int numberSize = 0;
  // True when runs are stored per column (entry i is x = minX + i), false per row (y = minY + i).
  bool pixelsByX = false;
  std::vector<PixelLine> pixelsInRegion;
  int atlasIndex = 0;
  // u at minX, v at minY, u at maxX, v at maxY.
  std::array<float, 4> atlasUvs{};

  friend bool operator==(const Region&, const Region&) = default;
};

struct LevelFileData {
  int imageWidth = 0;
  int imageHeight = 0;
  std::vector<LevelColor> colors;
  std::vector<Region> regions;
  int atlases = 1;  // 1 + the largest atlasIndex (taken as at least 0)

  friend bool operator==(const LevelFileData&, const LevelFileData&) = default;
};

}  // namespace tintaro
