/*
 * Turns a region map and a level's colours into an opaque RGBA picture. A fill colour is chosen
 * for each region first, then each map pixel is coloured and darkened by its region's share, and
 * the result is averaged across and then down to the requested size. The composing code only
 * shrinks or copies, so the output size must not exceed the map's; ThumbnailComposeSize yields
 * sizes that keep to this. All working buffers are local to a call.
 */
#include "coloring/level_thumbnail.h"

#include <algorithm>
#include <cmath>

#include "coloring/level_thumbnail_map.h"

namespace tintaro {

namespace {

// Out-of-range values are clamped before scaling, so the cast can't wrap; 0.5 becomes 127.5 and
// rounds to 128.
std::uint8_t Channel(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// A box filter from `from` to `to` pixels: for output pixel o, taps[first[o]] up to
// taps[first[o + 1]] are the source pixels under it with the share of each one's width inside it.
struct Tap {
  int source;
  float weight;
};
struct BoxFilter {
  std::vector<int> first;
  std::vector<Tap> taps;
};
// From 5 to 2 pixels the scale is 2.5: output 0 takes sources 0, 1 and 2 with weights 0.4, 0.4 and
// 0.2, and output 1 takes 2, 3 and 4 with 0.2, 0.4 and 0.4. Each output's weights add up to about
// 1, which keeps the brightness.
BoxFilter BoxTaps(int from, int to) {
  BoxFilter filter;
  filter.first.reserve(static_cast<std::size_t>(to) + 1);
  const double scale = static_cast<double>(from) / to;
  for (int o = 0; o < to; ++o) {
    filter.first.push_back(static_cast<int>(filter.taps.size()));
    const double begin = o * scale, end = (o + 1) * scale;
    const int first = static_cast<int>(std::floor(begin));
    // The upper bound keeps the source index inside the map even if rounding pushes `end` slightly
    // past `from`.
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = first; s <= last; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      if (covered > 0) filter.taps.push_back({s, static_cast<float>(covered / scale)});
    }
  }
  // The closing entry lets the last output pixel read first[o + 1] like the others.
  filter.first.push_back(static_cast<int>(filter.taps.size()));
  return filter;
}

// A non-negative channel sum rounded to a byte (half away from zero, as lround).
std::uint8_t ToByte(float sum) {
  // The cast truncates, so adding 0.5 rounds; the cap keeps 255 + 0.5, or a sum slightly above 255
  // from inexact weights, within a byte.
  return static_cast<std::uint8_t>(std::min(255.0f, sum + 0.5f));
}

}  // namespace

// Palette and region order are kept, because colour indices and region ids are positions in these
// lists. Indices are copied unchecked; ComposeThumbnailInto tests them before use.
ThumbnailRegions ThumbnailRegions::From(const LevelFileData& data) {
  ThumbnailRegions out;
  out.imageWidth = data.imageWidth;
  out.imageHeight = data.imageHeight;
  for (const LevelColor& c : data.colors)
    out.palette.push_back({Channel(c.r), Channel(c.g), Channel(c.b), 255});
  out.regionColor.reserve(data.regions.size());
  for (const Region& region : data.regions)
    out.regionColor.push_back(region.colorIndex);
  return out;
}

PixelBuffer ComposeThumbnail(const PixelBuffer& map, const ThumbnailRegions& regions,
                             const std::vector<int>& coloredRegions, int width, int height) {
  if (map.Empty() || width <= 0 || height <= 0) return {};
  // Each side is capped on its own, which meets the size condition of ComposeThumbnailInto.
  PixelBuffer out(std::min(width, map.width), std::min(height, map.height));
  ComposeThumbnailInto(map, regions, coloredRegions, out.width, out.height, out.rgba.data());
  return out;
}

void ComposeThumbnailInto(const PixelBuffer& map, const ThumbnailRegions& regions,
                          const std::vector<int>& coloredRegions, int width, int height,
                          std::uint8_t* rgba) {
  // On a refused size or an empty map nothing is written, so `rgba` keeps its former contents.
  if (map.Empty() || width <= 0 || height <= 0 || width > map.width || height > map.height) return;
  const std::size_t regionCount = regions.regionColor.size();
  // Regions start white and only filled ones with a valid palette index change. With no region
  // colours loaded the list is empty, every id is skipped and colourAt falls back to white.
  std::vector<Rgba8> fill(regionCount, Rgba8{255, 255, 255, 255});
  for (int id : coloredRegions) {
    if (id < 0 || static_cast<std::size_t>(id) >= regionCount) continue;
    const int colour = regions.regionColor[static_cast<std::size_t>(id)];
    if (colour >= 0 && static_cast<std::size_t>(colour) < regions.palette.size())
      fill[static_cast<std::size_t>(id)] = regions.palette[static_cast<std::size_t>(colour)];
  }
  // A map pixel in colour, line art black: its region's colour scaled by its share of the pixel.
  auto colourAt = [&](const std::uint8_t* px, float* c) {
    const int region = ThumbnailRegionAt(px);
    const Rgba8 f = region >= 0 && static_cast<std::size_t>(region) < regionCount
                        ? fill[static_cast<std::size_t>(region)]
                        : Rgba8{255, 255, 255, 255};
    // A pixel without a region has share 0 and comes out black. With a share byte of 51 the factor
    // is 0.2, so a channel of 200 becomes 40.
    const float inside = region >= 0 ? px[3] / 255.0f : 0.0f;
    c[0] = f.r * inside;
    c[1] = f.g * inside;
    c[2] = f.b * inside;
  };
  const std::size_t mapPixels = static_cast<std::size_t>(map.width) * map.height;
  if (width == map.width && height == map.height) {
    // At the map's own size each output pixel is one map pixel: no filtering.
    for (std::size_t i = 0; i < mapPixels; ++i) {
      float c[3];
      colourAt(&map.rgba[i * 4], c);
      std::uint8_t* px = rgba + i * 4;
      px[0] = ToByte(c[0]);
      px[1] = ToByte(c[1]);
      px[2] = ToByte(c[2]);
      px[3] = 255;
    }
    return;
  }
  std::vector<float> colour(mapPixels * 3);
  for (std::size_t i = 0; i < mapPixels; ++i)
    colourAt(&map.rgba[i * 4], &colour[i * 3]);
  // Box filter across, then down. Averaging the stored (sRGB) values keeps a thin outline as
  // dark as a designer's downscale would.
  const BoxFilter across = BoxTaps(map.width, width);
  // The intermediate picture has the output's width but still the map's height; the second pass
  // reduces the rows.
  std::vector<float> rows(static_cast<std::size_t>(width) * map.height * 3);
  for (int y = 0; y < map.height; ++y) {
    const float* line = &colour[static_cast<std::size_t>(y) * map.width * 3];
    float* out = &rows[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x, out += 3) {
      float r = 0, g = 0, b = 0;
      for (int t = across.first[static_cast<std::size_t>(x)];
           t < across.first[static_cast<std::size_t>(x) + 1]; ++t) {
        const Tap& tap = across.taps[static_cast<std::size_t>(t)];
        const float* c = line + static_cast<std::size_t>(tap.source) * 3;
        r += c[0] * tap.weight;
        g += c[1] * tap.weight;
        b += c[2] * tap.weight;
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
  }
  const BoxFilter down = BoxTaps(map.height, height);
  std::vector<float> sum(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    // One accumulator row serves all output rows, so it must be zeroed before each.
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int t = down.first[static_cast<std::size_t>(y)];
         t < down.first[static_cast<std::size_t>(y) + 1]; ++t) {
      const Tap& tap = down.taps[static_cast<std::size_t>(t)];
      const float* row = &rows[static_cast<std::size_t>(tap.source) * width * 3];
      for (std::size_t k = 0; k < sum.size(); ++k)
        sum[k] += row[k] * tap.weight;
    }
    std::uint8_t* px = rgba + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, px += 4) {
      px[0] = ToByte(sum[static_cast<std::size_t>(x) * 3]);
      px[1] = ToByte(sum[static_cast<std::size_t>(x) * 3 + 1]);
      px[2] = ToByte(sum[static_cast<std::size_t>(x) * 3 + 2]);
      px[3] = 255;
    }
  }
}

void ThumbnailComposeSize(const PixelBuffer& map, float frameWidth, float frameHeight, int& width,
                          int& height) {
  // Set before the empty test so that the caller gets a usable 1 x 1 even without a map.
  width = height = 1;
  if (map.Empty()) return;
  // The tighter side decides, and 1 prevents enlarging: a 400 x 200 map in a 100 x 100 frame takes
  // min(0.25, 0.5, 1) and gives 100 x 50.
  const float scale = std::min({frameWidth / map.width, frameHeight / map.height, 1.0f});
  width = std::max(1, static_cast<int>(std::lround(map.width * scale)));
  height = std::max(1, static_cast<int>(std::lround(map.height * scale)));
}

}  // namespace tintaro
