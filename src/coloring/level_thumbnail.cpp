#include "coloring/level_thumbnail.h"

#include <algorithm>
#include <cmath>

#include "coloring/level_thumbnail_map.h"

namespace tintaro {

namespace {

std::uint8_t Channel(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The source pixels under each output pixel of a box filter from `from` to `to` pixels, with the
// share of each one's width inside the output pixel.
struct Tap {
  int source;
  float weight;
};
std::vector<std::vector<Tap>> BoxTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int o = 0; o < to; ++o) {
    const double begin = o * scale, end = (o + 1) * scale;
    const int first = static_cast<int>(std::floor(begin));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = first; s <= last; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      if (covered > 0) taps[o].push_back({s, static_cast<float>(covered / scale)});
    }
  }
  return taps;
}

}  // namespace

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
  width = std::min(width, map.width);
  height = std::min(height, map.height);
  const std::size_t regionCount = regions.regionColor.size();
  std::vector<Rgba8> fill(regionCount, Rgba8{255, 255, 255, 255});
  for (int id : coloredRegions) {
    if (id < 0 || static_cast<std::size_t>(id) >= regionCount) continue;
    const int colour = regions.regionColor[static_cast<std::size_t>(id)];
    if (colour >= 0 && static_cast<std::size_t>(colour) < regions.palette.size())
      fill[static_cast<std::size_t>(id)] = regions.palette[static_cast<std::size_t>(colour)];
  }
  // The map in colour, line art black: a region's colour scaled by its share of the pixel.
  const std::size_t mapPixels = static_cast<std::size_t>(map.width) * map.height;
  std::vector<float> colour(mapPixels * 3);
  for (std::size_t i = 0; i < mapPixels; ++i) {
    const std::uint8_t* px = &map.rgba[i * 4];
    const int region = ThumbnailRegionAt(px);
    const Rgba8 c = region >= 0 && static_cast<std::size_t>(region) < regionCount
                        ? fill[static_cast<std::size_t>(region)]
                        : Rgba8{255, 255, 255, 255};
    const float inside = region >= 0 ? px[3] / 255.0f : 0.0f;
    colour[i * 3] = c.r * inside;
    colour[i * 3 + 1] = c.g * inside;
    colour[i * 3 + 2] = c.b * inside;
  }
  // Box filter across, then down. Averaging the stored (sRGB) values keeps a thin outline as
  // dark as a designer's downscale would.
  const auto across = BoxTaps(map.width, width);
  std::vector<float> rows(static_cast<std::size_t>(width) * map.height * 3);
  for (int y = 0; y < map.height; ++y)
    for (int x = 0; x < width; ++x) {
      float sum[3] = {0, 0, 0};
      for (const Tap& t : across[static_cast<std::size_t>(x)]) {
        const float* c = &colour[(static_cast<std::size_t>(y) * map.width + t.source) * 3];
        for (int k = 0; k < 3; ++k)
          sum[k] += c[k] * t.weight;
      }
      float* out = &rows[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int k = 0; k < 3; ++k)
        out[k] = sum[k];
    }
  const auto down = BoxTaps(map.height, height);
  PixelBuffer out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float sum[3] = {0, 0, 0};
      for (const Tap& t : down[static_cast<std::size_t>(y)]) {
        const float* c = &rows[(static_cast<std::size_t>(t.source) * width + x) * 3];
        for (int k = 0; k < 3; ++k)
          sum[k] += c[k] * t.weight;
      }
      std::uint8_t* px = &out.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int k = 0; k < 3; ++k)
        px[k] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[k]), 0L, 255L));
      px[3] = 255;
    }
  return out;
}

void ThumbnailComposeSize(const PixelBuffer& map, float frameWidth, float frameHeight, int& width,
                          int& height) {
  width = height = 1;
  if (map.Empty()) return;
  const float scale = std::min({frameWidth / map.width, frameHeight / map.height, 1.0f});
  width = std::max(1, static_cast<int>(std::lround(map.width * scale)));
  height = std::max(1, static_cast<int>(std::lround(map.height * scale)));
}

}  // namespace tintaro
