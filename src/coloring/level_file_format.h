// The byte layout of a level file (`bytes.bytes`), shared by the parser and the level maker's
// writer so that both read and write one definition. Any thread.
//
// A level file is a flat sequence of 4-byte little-endian values (int32 two's complement, float32
// IEEE 754), read front to back with one cursor; no magic, version, length or padding; bytes after
// the last region are ignored.
//
//   int32 imageWidth, int32 imageHeight
//   int32 C, then C colour entries of int32 red, green, blue (0..255; no alpha)
//   int32 R, then R region records:
//     int32 colorIndex, minX, minY, W, H, numberX, numberY, numberSize
//     L line blocks, L = W when W < H (one per column from minX) else H (one per row from minY):
//       int32 N, then N int32 values: (start, end) pairs along the line, inclusive
//     int32 atlasIndex, float32 u(minX), v(minY), u(maxX), v(maxY)
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tintaro::level_file {

// Sizes in bytes.
inline constexpr std::size_t kValueSize = 4;
inline constexpr std::size_t kHeaderSize = 12;      // width, height, colour count
inline constexpr std::size_t kColorEntrySize = 12;  // red, green, blue
inline constexpr std::size_t kRegionCountSize = 4;
inline constexpr std::size_t kRegionHeadSize = 32;    // colour index .. number size
inline constexpr std::size_t kRegionTailSize = 20;    // atlas index and four coordinates
inline constexpr std::size_t kLineBlockHeadSize = 4;  // value count N
// The smallest region record: no line blocks.
inline constexpr std::size_t kMinRegionSize = kRegionHeadSize + kRegionTailSize;

// Offsets inside a region record.
inline constexpr std::size_t kRegionColorIndexOffset = 0;
inline constexpr std::size_t kRegionMinXOffset = 4;
inline constexpr std::size_t kRegionMinYOffset = 8;
inline constexpr std::size_t kRegionWidthOffset = 12;
inline constexpr std::size_t kRegionHeightOffset = 16;
inline constexpr std::size_t kRegionNumberXOffset = 20;
inline constexpr std::size_t kRegionNumberYOffset = 24;
inline constexpr std::size_t kRegionNumberSizeOffset = 28;
inline constexpr std::size_t kRegionLinesOffset = 32;

// Content addresses of a level, formed from its asset path.
inline constexpr std::string_view kLevelFileSuffix = "/bytes.bytes";
inline std::string LevelFileAddress(std::string_view assetPath) {
  return std::string(assetPath) + std::string(kLevelFileSuffix);
}
// "{assetPath}/atlas_{n}.png".
inline std::string AtlasAddress(std::string_view assetPath, int atlasNumber) {
  return std::string(assetPath) + "/atlas_" + std::to_string(atlasNumber) + ".png";
}
// "{assetPath}/thumb.png": the region map thumbnail (coloring/level_thumbnail_map.h). An extra
// file beside the level; a client that does not know it never asks for it.
inline std::string ThumbnailAddress(std::string_view assetPath) {
  return std::string(assetPath) + "/thumb.png";
}

// The orientation is not stored: runs go per column exactly when the box is narrower than tall
// (a square box goes per row).
constexpr bool PixelsByX(std::int32_t width, std::int32_t height) {
  return width < height;
}
// Number of line blocks of a region record (may be zero or negative: then none are stored).
constexpr std::int32_t LineBlockCount(std::int32_t width, std::int32_t height) {
  return PixelsByX(width, height) ? width : height;
}
// The reader consumes values in pairs while fewer than N were read, so an odd N takes N + 1.
constexpr std::int64_t ValuesConsumed(std::int32_t n) {
  return n <= 0 ? 0 : (static_cast<std::int64_t>(n) + 1) / 2 * 2;
}

// Colour components are stored as 0..255 and read as component / 255.
inline constexpr float kColorScale = 255.0f;

// Little-endian access. `p` points at 4 readable (or writable) bytes.
inline std::uint32_t LoadU32(const unsigned char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
}
inline std::int32_t LoadInt32(const unsigned char* p) {
  return static_cast<std::int32_t>(LoadU32(p));
}
inline float LoadFloat32(const unsigned char* p) {
  return std::bit_cast<float>(LoadU32(p));
}
inline void StoreU32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline void StoreInt32(unsigned char* p, std::int32_t v) {
  StoreU32(p, static_cast<std::uint32_t>(v));
}
inline void StoreFloat32(unsigned char* p, float v) {
  StoreU32(p, std::bit_cast<std::uint32_t>(v));
}

// Appending writers for a byte string (the writer's and the tests' convenience).
inline void AppendInt32(std::string& out, std::int32_t v) {
  unsigned char b[4];
  StoreInt32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}
inline void AppendFloat32(std::string& out, float v) {
  unsigned char b[4];
  StoreFloat32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace tintaro::level_file
