/*
 * Encodes 8-bit RGBA pixels as a PNG in memory, with or without the alpha channel. The PixelBuffer
 * overload checks that its storage is large enough and passes it on to the pointer overload, which
 * drives one spng encoder: options first, then the header, then the rows from top to bottom, and
 * at last the finished buffer. Failures return nullopt and put a reason in `error` when the caller
 * gave one.
 */
#include "platform/png_writer.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace tintaro::png {

namespace {
// Lets unique_ptr free the encoder on every way out of Encode, including the early returns.
struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}
}  // namespace

std::optional<std::string> Encode(const std::uint8_t* rgba, int width, int height,
                                  std::size_t stride, const PngOptions& options,
                                  std::string* error) {
  constexpr int kMaxSide = 1 << 16;
  // The source is RGBA even for RGB output, so a row needs at least 4 bytes per pixel: a width of
  // 100 calls for a stride of 400 or more. A larger stride is fine and means padded rows.
  if (!rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      stride < static_cast<std::size_t>(width) * 4) {
    Fail(error, "bad image size " + std::to_string(width) + " x " + std::to_string(height));
    return std::nullopt;
  }
  const bool rgb = options.channels == PngOptions::Channels::Rgb;
  const std::size_t channels = rgb ? 3 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;

  std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    Fail(error, "out of memory");
    return std::nullopt;
  }
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Levels outside 0 to 9 are clamped: -3 becomes 0 and 12 becomes 9.
  int level = options.compressionLevel < 0   ? 0
              : options.compressionLevel > 9 ? 9
                                             : options.compressionLevel;
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level);
  // Filters cost a pass per row each; flat-coloured pictures compress best with UP alone.
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE,
                  level == 0 ? SPNG_DISABLE_FILTERING : SPNG_FILTER_CHOICE_UP);

  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int e = spng_set_ihdr(ctx.get(), &ihdr)) {
    Fail(error, spng_strerror(e));
    return std::nullopt;
  }

  // Rows go in one by one, so RGBA input needs no full-size copy either way.
  if (int e = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)) {
    Fail(error, spng_strerror(e));
    return std::nullopt;
  }
  // One row of scratch space, reused for each row of RGB output; RGBA rows go to the encoder
  // straight from the source.
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
    const void* data = src;
    if (rgb) {
      std::uint8_t* dst = row.data();
      // Source and destination advance by 4 and 3 bytes, which drops alpha without blending: a
      // transparent pixel keeps its stored colour.
      for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
      data = row.data();
    }
    int e = spng_encode_row(ctx.get(), data, rowBytes);
    // The last row answers SPNG_EOI: the image is complete.
    if (e && !(e == SPNG_EOI && y == height - 1)) {
      Fail(error, spng_strerror(e));
      return std::nullopt;
    }
  }

  std::size_t size = 0;
  int e = 0;
  // Ownership of this buffer passes to the caller, and spng's default allocator is malloc, so it
  // is copied into `out` and released with free.
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &e);
  if (!buffer) {
    Fail(error, spng_strerror(e));
    return std::nullopt;
  }
  std::string out(static_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::optional<std::string> Encode(const PixelBuffer& pixels, const PngOptions& options,
                                  std::string* error) {
  // The first factor is widened to size_t so the product is not computed in int. A 2 x 2 picture
  // needs 2 * 2 * 4 = 16 bytes.
  if (pixels.Empty() ||
      pixels.rgba.size() < static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
    Fail(error, "empty image");
    return std::nullopt;
  }
  return Encode(pixels.rgba.data(), pixels.width, pixels.height,
                static_cast<std::size_t>(pixels.width) * 4, options, error);
}

}  // namespace tintaro::png
