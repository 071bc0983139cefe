// Makes one level's content from a picture: regions, number placement, pixel runs, region atlases,
// and writes the level folder (bytes.bytes, atlas_<n>.png, descriptor, summary). Any thread.
#pragma once

#include <string>
#include <vector>

#include "coloring/level_file_data.h"
#include "raster.h"
#include "segmentation.h"

namespace tintaro::levelmaker {

struct MakeOptions {
  SegmentOptions segment;
  // Largest atlas side in pixels.
  int atlasMaxSize = 2048;
  // Transparent pixels between two shapes in an atlas, so a region's quad shows only its shape.
  int atlasGap = 2;
  // Quicker, larger atlas PNGs (zlib level 1).
  bool fastPng = false;
  // Numbers at each region's pole of inaccessibility where the square there is nearly as
  // large as the largest one; otherwise (and when false) in the largest square.
  bool numbersAtPoles = true;
};

struct MadeLevel {
  LevelFileData data;
  std::vector<RgbaImage> atlases;
  std::vector<int> regionArea;  // pixels of each region
  int outlineWidth = 0;
  double seconds = 0;  // time to make the level (not to write it)
};

// The tappable-size rule. At the game's highest zoom on the reference phone layout (a canvas
// 1080 units wide, the picture fitted into 1000 of them, zoom up to 2 beyond one picture pixel
// per unit) a picture pixel of a W x H level shows as 1 + 2 * min(1000 / W, 1000 / H, 1) canvas
// units. Every region must hold a square of kTappableUnits units there (about 2.5 mm on a phone,
// more than the scatter of a fingertip's contact centre; its number is drawn at least that
// big). This is the side of that square in picture pixels.
inline constexpr double kTappableUnits = 40;
int TappableSide(int imageWidth, int imageHeight);

// Segments `picture` and lays out the level. False, with a message, when the picture yields no
// region, more than 65535, or a region too large for an atlas.
bool MakeLevel(const RgbaImage& picture, const MakeOptions& options, MadeLevel& out,
               std::string& error);
// The same from a finished segmentation (the photo converter's).
bool MakeLevelFromSegmentation(Segmentation seg, const MakeOptions& options, MadeLevel& out,
                               std::string& error);

// The two lines of a level descriptor: id and asset path, with no line feed after the second
// (a trailing line feed would make a third, empty line).
std::string DescriptorText(const std::string& id, const std::string& assetPath);

// Writes bytes.bytes, atlas_<n>.png, thumb.png (the region map thumbnail the library cells draw,
// MakeRegionThumbnail), descriptor.txt and summary.json into `folder` (created when missing).
// Everything written depends on the level alone (no times), so the same inputs give the same files.
bool WriteLevelFolder(const MadeLevel& level, const std::string& folder, const std::string& id,
                      const std::string& assetPath, const MakeOptions& options, std::string& error);

// Draws a level the way the picture view does: black behind, one quad per region spanning
// minX..maxX and minY..maxY that samples the region's atlas rectangle; the shape in white, or in
// its palette colour when `filled`. Rows top to bottom.
RgbaImage RenderLevel(const LevelFileData& data, const std::vector<RgbaImage>& atlases,
                      bool filled);

}  // namespace tintaro::levelmaker
