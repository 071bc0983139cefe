// Picture codecs: PNG and JPEG decoding and encoding (SDL2_image), for region atlases, remote
// images and the picture export. Decoding and encoding touch no renderer, so any thread may call
// them; failures answer nothing and describe why in `error`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render.h"

namespace tintaro::codec {

enum class ImageFormat { Unknown, Png, Jpeg };

// The format named by the first bytes (signature), or Unknown.
ImageFormat DetectFormat(std::string_view bytes);

// Decodes PNG or JPEG bytes to RGBA. Damaged, truncated or unknown input yields nothing, with
// the reason in `error`.
std::optional<PixelBuffer> Decode(std::string_view bytes, std::string* error = nullptr);
std::optional<PixelBuffer> DecodeFile(const std::filesystem::path& path,
                                      std::string* error = nullptr);

// PNG keeps alpha. Slow for large frames (about a second for 1080 x 1920 here): export only the
// picture's rectangle.
std::optional<std::string> EncodePng(const PixelBuffer& pixels, std::string* error = nullptr);
// JPEG drops alpha (pixels are taken as they are, not blended); `quality` 1..100.
std::optional<std::string> EncodeJpeg(const PixelBuffer& pixels, int quality = 90,
                                      std::string* error = nullptr);

// Encodes by the file's extension (.png, .jpg, .jpeg) and writes the file atomically.
bool WriteFile(const std::filesystem::path& path, const PixelBuffer& pixels,
               std::string* error = nullptr);

}  // namespace tintaro::codec
