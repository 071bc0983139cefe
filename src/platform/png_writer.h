// A fast PNG encoder for the picture export (libspng at a low compression level), where the
// general codec (platform/codec.h) is too slow for a button press. Touches no renderer: any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/render.h"

namespace tintaro::png {

struct PngOptions {
  // RGB drops the alpha channel (pixels are taken as they are, not blended): the exported
  // pictures are opaque, and three channels encode faster and smaller.
  enum class Channels { Rgb, Rgba };
  Channels channels = Channels::Rgb;
  // zlib level 0..9. 1 is several times faster than the default 6 on flat-coloured pictures and
  // only slightly larger.
  int compressionLevel = 1;
};

// Encodes RGBA pixels (rows top to bottom, `stride` bytes apart) as a PNG file image.
std::optional<std::string> Encode(const std::uint8_t* rgba, int width, int height,
                                  std::size_t stride, const PngOptions& options = {},
                                  std::string* error = nullptr);
std::optional<std::string> Encode(const PixelBuffer& pixels, const PngOptions& options = {},
                                  std::string* error = nullptr);

}  // namespace tintaro::png
