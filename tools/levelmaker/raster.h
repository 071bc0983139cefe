// Pictures in memory for the level maker: loading SVG (librsvg, crisp edges) and PNG (libspng),
// writing PNG. Used by the maker, the generator, the contact sheet and tests. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro::levelmaker {

// Straight (not premultiplied) RGBA, 8 bits per channel, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  RgbaImage() = default;
  RgbaImage(int w, int h, std::uint32_t rgba = 0);
  std::uint8_t* At(int x, int row) { return &pixels[(static_cast<size_t>(row) * width + x) * 4]; }
  const std::uint8_t* At(int x, int row) const {
    return &pixels[(static_cast<size_t>(row) * width + x) * 4];
  }
};

// Where the art goes inside the output picture.
struct RenderTarget {
  int width = 1024;
  int height = 1024;
  // White border around the art on every side, in pixels.
  int margin = 0;
};

// Renders SVG text with anti-aliasing off (the root element gets shape-rendering="crispEdges"),
// fitted (aspect kept, centred) into the target minus its margin, over opaque white.
// Returns false and sets `error` when the SVG cannot be parsed or rendered.
bool RenderSvg(std::string_view svgText, const RenderTarget& target, RgbaImage& out,
               std::string& error);
bool LoadSvgFile(const std::string& path, const RenderTarget& target, RgbaImage& out,
                 std::string& error);

// Decodes a PNG file; transparent parts are composited over white.
bool LoadPngFile(const std::string& path, RgbaImage& out, std::string& error);
// Composites the picture over opaque white.
void FlattenOverWhite(RgbaImage& image);
// Pads a picture with a white margin (used for PNG input, which is not rescaled).
RgbaImage AddMargin(const RgbaImage& image, int margin);

// Encodes RGBA as PNG. `fast` trades size for speed (zlib level 1).
bool EncodePng(const RgbaImage& image, std::vector<std::uint8_t>& png, std::string& error,
               bool fast = false);
bool WritePngFile(const std::string& path, const RgbaImage& image, std::string& error,
                  bool fast = false);
bool DecodePng(const std::vector<std::uint8_t>& png, RgbaImage& out, std::string& error);

// Whole-file helpers.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
bool WriteFileBytes(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace tintaro::levelmaker
