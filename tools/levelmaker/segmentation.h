// Turns a flat-colour picture into regions: line art, drawn outlines, fragment merging and the
// palette. The first step of making a level. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace tintaro::levelmaker {

struct SegmentOptions {
  // A pixel whose brightest channel is below this is line art (so pure blue is a colour).
  int darkThreshold = 56;
  // Colours closer than this (RGB distance) are one colour.
  int mergeDistance = 20;
  // More fill colours than this are merged, nearest pairs first.
  int maxColors = 30;
  // Areas smaller than this fraction of the picture join the neighbour they share the longest
  // border with, or become line art when they touch no colour.
  double fragmentFraction = 0.001;
  // Width of the drawn outlines as a fraction of the picture width; 0 draws none.
  double outlineFraction = 0.004;
  // Draw an outline around the picture's edge.
  bool frame = true;
  // Side in pixels of the smallest square every region must hold (the tappable size; see
  // TappableSide). Areas that would be smaller join their most similar neighbour before the
  // outlines are drawn; what is still smaller afterwards becomes line art. 0 keeps every area.
  int minRegionSide = 0;
};

inline constexpr std::int32_t kLinePixel = -1;
// The key of line-art pixels given to SegmentKeys.
inline constexpr std::uint32_t kLineKey = 0xffffffffu;

struct Segmentation {
  int width = 0;
  int height = 0;
  // Region id per pixel, rows top to bottom; kLinePixel for line art and outlines.
  std::vector<std::int32_t> labels;
  // Fill colours 0xRRGGBB in palette order.
  std::vector<std::uint32_t> palette;
  // Palette index of each region; regions are numbered in the order their first pixel is met
  // reading rows top to bottom.
  std::vector<int> regionColor;
  // Outline width used, in pixels.
  int outlineWidth = 0;
};

// Returns false with a message when the picture is empty.
bool Segment(const RgbaImage& image, const SegmentOptions& options, Segmentation& out,
             std::string& error);

// The same from a key per pixel (0xRRGGBB fill colours, 0xffffffff line art), as the photo
// converter makes them.
bool SegmentKeys(std::vector<std::uint32_t> keys, int width, int height,
                 const SegmentOptions& options, Segmentation& out, std::string& error);

// Connected areas (4-neighbour) of equal keys: component id per pixel, ids in order of the first
// pixel met. Exposed for the tests and the generator.
int LabelComponents(const std::vector<std::uint32_t>& keys, int width, int height,
                    std::vector<std::int32_t>& components);

}  // namespace tintaro::levelmaker
