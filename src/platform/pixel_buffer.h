// CPU pixel buffers: RGBA8 pixels, rectangles of them, and the buffer the codecs, captures and
// golden tests pass around. Plain values; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace tintaro {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels that both rectangles hold (width or height 0 when none).
inline PixelRect CommonPart(const PixelRect& a, const PixelRect& b) {
  const int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
  const int ax1 = a.x + a.width, bx1 = b.x + b.width, ay1 = a.y + a.height, by1 = b.y + b.height;
  const int x1 = ax1 < bx1 ? ax1 : bx1, y1 = ay1 < by1 ? ay1 : by1;
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

// RGBA, 8 bits per channel, not premultiplied, rows from top to bottom, no padding.
struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  PixelBuffer() = default;
  PixelBuffer(int w, int h, Rgba8 fill = {});

  bool Empty() const { return width <= 0 || height <= 0; }
  Rgba8 At(int x, int y) const;
  void Set(int x, int y, Rgba8 colour);
  // The part inside `rect`, clamped to the buffer.
  PixelBuffer Crop(PixelRect rect) const;
  // FNV-1a over the size and the bytes: golden tests compare hashes and write PNGs only on failure.
  std::uint64_t Hash() const;
};

// Turns premultiplied RGBA into straight alpha (uploads of premultiplied textures, so every
// backend blends them alike).
void UnpremultiplyInPlace(std::vector<std::uint8_t>& rgba);

}  // namespace tintaro
