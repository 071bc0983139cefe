// Picture codecs: PNG and JPEG decoding and encoding, for region atlases, remote images and the
// picture export. PNG decodes with libspng straight into the returned buffer; JPEG goes through
// SDL2_image. The size in the header is read and checked against the caller's limits before any
// pixel memory is taken. Decoding and encoding touch no renderer, so any thread may call them;
// failures answer nothing and describe why in `error`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render.h"

namespace tintaro::codec {

enum class ImageFormat { Unknown, Png, Jpeg };

// The format named by the first bytes (signature), or Unknown.
ImageFormat DetectFormat(std::string_view bytes);

struct ImageSize {
  int width = 0;
  int height = 0;
};

// The largest picture a decode accepts. The default bounds any picture at 128 MiB of pixels;
// callers that know their content pass tighter ones (region atlases: 4096 x 4096).
struct ImageLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
  std::int64_t maxPixels = std::int64_t{32} << 20;
};
inline constexpr ImageLimits kAtlasLimits{4096, 4096, std::int64_t{4096} * 4096};

// The size a PNG or JPEG header states, read without decoding; nothing when the header is missing
// or damaged.
std::optional<ImageSize> ReadImageSize(std::string_view bytes);

// Decodes PNG or JPEG bytes to RGBA. Damaged, truncated or unknown input, and a picture over the
// limits, yield nothing, with the reason in `error`.
std::optional<PixelBuffer> Decode(std::string_view bytes, std::string* error = nullptr,
                                  const ImageLimits& limits = {});
std::optional<PixelBuffer> DecodeFile(const std::filesystem::path& path,
                                      std::string* error = nullptr, const ImageLimits& limits = {});

// GIF, for pictures the network hands over as GIF: the first frame only, as a still picture on
// its logical screen (animations are not played). The size is read from the logical screen and
// the first image descriptor and checked against the limits before anything is decoded; the
// decoder is our own (SDL2_image's GIF loader mishandles some damaged frames).
bool IsGif(std::string_view bytes);
// The larger of the logical screen and the first frame, read without decoding; nothing when the
// header is damaged or there is no frame.
std::optional<ImageSize> ReadGifSize(std::string_view bytes);
std::optional<PixelBuffer> DecodeGifFirstFrame(std::string_view bytes, std::string* error = nullptr,
                                               const ImageLimits& limits = {});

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
