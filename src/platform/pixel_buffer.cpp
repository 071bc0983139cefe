/*
 * Stores and edits RGBA pixels in one row-by-row byte array, where pixel (x, y) starts at (y *
 * width + x) * 4. Single-pixel access and cropping tolerate coordinates outside the buffer.
 */
#include "platform/pixel_buffer.h"

#include <algorithm>
#include <cstring>

namespace tintaro {

void UnpremultiplyInPlace(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    // Zero alpha would divide by zero, and full alpha needs no change.
    if (a == 0 || a == 255) continue;
    // Adding a / 2 rounds to nearest: 64 at alpha 128 gives 16384 / 128 = 128. The cap catches
    // colours above their alpha.
    for (int c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
  }
}

PixelBuffer::PixelBuffer(int w, int h, Rgba8 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = fill.r;
    rgba[i + 1] = fill.g;
    rgba[i + 2] = fill.b;
    rgba[i + 3] = fill.a;
  }
}

Rgba8 PixelBuffer::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void PixelBuffer::Set(int x, int y, Rgba8 colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
  p[3] = colour.a;
}

PixelBuffer PixelBuffer::Crop(PixelRect rect) const {
  int x0 = std::clamp(rect.x, 0, width), y0 = std::clamp(rect.y, 0, height);
  // The lower bound x0 keeps the width from going negative. For a buffer 10 wide, x = -2 and width
  // 5 keep columns 0 to 2.
  int x1 = std::clamp(rect.x + rect.width, x0, width);
  int y1 = std::clamp(rect.y + rect.height, y0, height);
  PixelBuffer out(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    std::memcpy(&out.rgba[static_cast<std::size_t>(y - y0) * out.width * 4],
                &rgba[(static_cast<std::size_t>(y) * width + x0) * 4],
                static_cast<std::size_t>(out.width) * 4);
  return out;
}

std::uint64_t PixelBuffer::Hash() const {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  // Mixing in the size makes 2x8 and 4x4 buffers with equal bytes hash differently.
  for (int shift = 0; shift < 32; shift += 8) {
    mix(static_cast<std::uint8_t>(width >> shift));
    mix(static_cast<std::uint8_t>(height >> shift));
  }
  for (std::uint8_t byte : rgba)
    mix(byte);
  return h;
}

}  // namespace tintaro
