/*
 * Turns PNG, JPEG and GIF bytes into RGBA pixel buffers, and such buffers back into PNG or JPEG
 * bytes or files. Decoding recognises the format by its leading bytes, reads the size the header
 * states, holds it against the caller's limits, and only then allocates and decodes: PNG through
 * libspng, JPEG through SDL_image, GIF through the decoder in gif_decoder.h. Encoding wraps the
 * pixels in a surface without copying them and lets SDL_image write into a growing string.
 * Failures come back as an empty optional or false, with a reason for callers that passed an error
 * string. The one piece of state shared between calls is the flag that makes SDL_image initialise
 * once.
 */
#include "platform/codec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "platform/sdl/gif_decoder.h"

namespace tintaro::codec {
namespace {

// A null `error` means the caller does not want the reason, so no call site has to test for it.
void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// IMG_Init is not thread-safe; the loaders it enables are.
void EnsureInit() {
  // Threads that arrive during the first call wait until it has finished, so none goes on to a
  // loader that is half set up. The PNG decoding path does not come here, as it uses libspng.
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A write-only RWops that appends to a string (SDL has no growable memory stream).
SDL_RWops* StringWriter(std::string& out) {
  // The stream keeps a bare pointer to `out`, so the string must outlive it and stay at the same
  // address. Closing frees the stream alone and leaves the string to its owner.
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->hidden.unknown.data2 = nullptr;  // the write position, as an integer
  rw->size = [](SDL_RWops* ctx) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
  };
  // Moves the position without touching the string, even past its end. A target before the start
  // fails with -1 and leaves the position as it was.
  rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
    auto& s = *static_cast<std::string*>(ctx->hidden.unknown.data1);
    Sint64 pos = reinterpret_cast<std::intptr_t>(ctx->hidden.unknown.data2);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? pos : Sint64(s.size());
    Sint64 next = base + offset;
    if (next < 0) return SDL_SetError("seek before start");
    ctx->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(next));
    return next;
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  // Writes at the position, overwriting what is there and growing the string only when needed.
  // After 10 bytes, a seek to 4 and a write of 3 replace bytes 4 to 6: the size stays 10 and the
  // position becomes 7. A write beyond the end fills the gap with zeros. The result counts items,
  // not bytes, as SDL2 expects.
  rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
    auto& s = *static_cast<std::string*>(ctx->hidden.unknown.data1);
    std::size_t pos = reinterpret_cast<std::intptr_t>(ctx->hidden.unknown.data2);
    std::size_t bytes = size * count;
    if (s.size() < pos + bytes) s.resize(pos + bytes);
    std::memcpy(s.data() + pos, data, bytes);
    ctx->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(pos + bytes));
    return count;
  };
  rw->close = [](SDL_RWops* ctx) -> int {
    SDL_FreeRW(ctx);
    return 0;
  };
  return rw;
}

// The surface borrows the buffer, so `pixels` must outlive it, and freeing the surface leaves the
// pixels alone. SDL is told only the dimensions and a row length of width * 4, not how many bytes
// there are, so CheckPixels has to pass first.
SurfacePtr WrapPixels(const PixelBuffer& pixels) {
  // SDL does not write through this surface; the cast only satisfies its signature.
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(pixels.rgba.data()), pixels.width, pixels.height, 32,
      pixels.width * 4, SDL_PIXELFORMAT_RGBA32));
}

// The casts come before the shifts because a byte promoted to int could be shifted into the sign
// bit. 00 00 02 80 gives 640.
std::uint32_t BigEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// A JPEG's size from its first start-of-frame segment, walking the segments from the start.
std::optional<ImageSize> JpegSize(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Skips the two-byte start marker, which DetectFormat has already matched.
  std::size_t i = 2;
  // Each turn needs four bytes: the marker pair and the length after it.
  while (i + 4 <= bytes.size()) {
    if (p[i] != 0xFF) return std::nullopt;
    const unsigned char marker = p[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      i += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker, so anything below 2 is damage. A
    // segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
    const std::size_t length = static_cast<std::size_t>(p[i + 2]) << 8 | p[i + 3];
    if (length < 2) return std::nullopt;
    // The frame markers lie in C0 to CF, but C4, C8 and CC in that range do not start a frame and
    // are skipped like other segments.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > bytes.size()) return std::nullopt;
      // Byte i + 4 is the sample precision; height comes before width. 02 58 03 20 reads as height
      // 600, width 800.
      const int height = p[i + 5] << 8 | p[i + 6], width = p[i + 7] << 8 | p[i + 8];
      return ImageSize{width, height};
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan data before any frame
    i += 2 + length;
  }
  return std::nullopt;
}

// Whether a picture of `size` may be decoded; else the reason.
bool WithinLimits(ImageSize size, const ImageLimits& limits, std::string* error) {
  // The product is taken in 64 bits: 50000 x 50000 is 2.5 billion, more than an int holds. Zero
  // and negative sizes are refused as well.
  if (size.width > 0 && size.height > 0 && size.width <= limits.maxWidth &&
      size.height <= limits.maxHeight &&
      static_cast<std::int64_t>(size.width) * size.height <= limits.maxPixels)
    return true;
  SetError(error, "the picture is " + std::to_string(size.width) + " x " +
                      std::to_string(size.height) + " pixels, over the limit of " +
                      std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight));
  return false;
}

// Decodes with SDL2_image's loader of `type` into RGBA; the caller has checked the size.
std::optional<PixelBuffer> DecodeWithSdl(std::string_view bytes, const char* type, const char* what,
                                         std::string* error) {
  EnsureInit();
  // The stream reads the caller's bytes in place, and its length is an int, which is why Decode
  // refuses longer input beforehand. The loader closes the stream, also when it fails.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // Naming the type keeps SDL_image from guessing another loader for damaged input.
  SurfacePtr loaded(IMG_LoadTyped_RW(rw, 1, type));
  if (!loaded) {
    SetError(error, std::string("damaged ") + what + ": " + IMG_GetError());
    return std::nullopt;
  }
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) {
    SetError(error, std::string("cannot convert the image: ") + SDL_GetError());
    return std::nullopt;
  }
  // Frees the first surface before the output is allocated, so that at most two full copies of the
  // picture exist at once, not three.
  loaded.reset();
  PixelBuffer out;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  SDL_LockSurface(rgba.get());
  // Copies row by row because the surface's pitch may be larger than width * 4, while the output
  // has no padding.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(
        &out.rgba[static_cast<std::size_t>(y) * out.width * 4],
        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
        static_cast<std::size_t>(out.width) * 4);
  SDL_UnlockSurface(rgba.get());
  return out;
}

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// libspng decodes straight into the buffer that is returned: one allocation of the final size,
// no intermediate surfaces. Its own chunk allocations are capped too.
std::optional<PixelBuffer> DecodePng(std::string_view bytes, const ImageLimits& limits,
                                     std::string* error) {
  // The header's size is checked before libspng is even set up.
  std::optional<ImageSize> stated = ReadImageSize(bytes);
  if (!stated) {
    SetError(error, "damaged PNG: no image header");
    return std::nullopt;
  }
  if (!WithinLimits(*stated, limits, error)) return std::nullopt;
  std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
  if (!ctx) {
    SetError(error, "out of memory");
    return std::nullopt;
  }
  constexpr std::size_t kMaxChunkBytes = 16 << 20;
  spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkBytes);
  spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(std::max(limits.maxWidth, 1)),
                        static_cast<std::uint32_t>(std::max(limits.maxHeight, 1)));
  // libspng reads from this memory while it decodes and does not copy it, so `bytes` must stay
  // valid until the end of the function.
  spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) {
    SetError(error, std::string("damaged PNG: ") + spng_strerror(e));
    return std::nullopt;
  }
  const ImageSize size{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)};
  std::size_t decodedBytes = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &decodedBytes)) {
    SetError(error, std::string("damaged PNG: ") + spng_strerror(e));
    return std::nullopt;
  }
  PixelBuffer out;
  out.width = size.width;
  out.height = size.height;
  // The buffer's promise is four bytes per pixel without padding: 3 x 2 pixels must come to 24
  // bytes. Checking before the resize keeps dimensions and storage in step.
  if (decodedBytes != static_cast<std::size_t>(size.width) * size.height * 4) {
    SetError(error, "damaged PNG: unexpected decoded size");
    return std::nullopt;
  }
  out.rgba.resize(decodedBytes);
  // SPNG_DECODE_TRNS applies the transparency chunk; without it, pictures that keep their
  // transparency there would come out opaque.
  if (int e = spng_decode_image(ctx.get(), out.rgba.data(), decodedBytes, SPNG_FMT_RGBA8,
                                SPNG_DECODE_TRNS)) {
    SetError(error, std::string("damaged PNG: ") + spng_strerror(e));
    return std::nullopt;
  }
  return out;
}

// Both encoders call this before WrapPixels, since SDL would read past a buffer shorter than its
// dimensions claim. A 2 x 2 picture must have exactly 16 bytes.
bool CheckPixels(const PixelBuffer& pixels, std::string* error) {
  if (pixels.Empty() ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
    SetError(error, "no pixels to encode");
    return false;
  }
  return true;
}

}  // namespace

// Goes by content alone, so a wrong file extension does not matter. Input too short for a
// signature, empty input included, is Unknown.
ImageFormat DetectFormat(std::string_view bytes) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

std::optional<ImageSize> ReadImageSize(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (DetectFormat(bytes)) {
    case ImageFormat::Png:
      // The signature, then the IHDR chunk: length, type, width, height.
      if (bytes.size() < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return std::nullopt;
      // Sizes are stored as int, so a larger value would turn negative in the casts below.
      if (BigEndian32(p + 16) > INT32_MAX || BigEndian32(p + 20) > INT32_MAX) return std::nullopt;
      return ImageSize{static_cast<int>(BigEndian32(p + 16)),
                       static_cast<int>(BigEndian32(p + 20))};
    case ImageFormat::Jpeg:
      return JpegSize(bytes);
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

std::optional<PixelBuffer> Decode(std::string_view bytes, std::string* error,
                                  const ImageLimits& limits) {
  ImageFormat format = DetectFormat(bytes);
  if (format == ImageFormat::Unknown) {
    SetError(error, bytes.empty() ? "empty image data" : "not a PNG or JPEG image");
    return std::nullopt;
  }
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetError(error, "image data too large");
    return std::nullopt;
  }
  // DecodePng checks the limits itself; the JPEG path below has to do so before DecodeWithSdl,
  // which does not.
  if (format == ImageFormat::Png) return DecodePng(bytes, limits, error);
  std::optional<ImageSize> size = ReadImageSize(bytes);
  if (!size) {
    SetError(error, "damaged JPEG: no frame header");
    return std::nullopt;
  }
  if (!WithinLimits(*size, limits, error)) return std::nullopt;
  return DecodeWithSdl(bytes, "JPG", "JPEG", error);
}

std::optional<PixelBuffer> DecodeGifFirstFrame(std::string_view bytes, std::string* error,
                                               const ImageLimits& limits) {
  if (!IsGif(bytes)) {
    SetError(error, bytes.empty() ? "empty image data" : "not a GIF image");
    return std::nullopt;
  }
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetError(error, "image data too large");
    return std::nullopt;
  }
  // ReadGifSize gives the larger of screen and frame in each direction, so the limits cover both
  // the frame's index buffer and the output canvas. A 10 x 10 screen with a 5000 x 5000 frame is
  // judged as 5000 x 5000.
  std::optional<ImageSize> size = ReadGifSize(bytes);
  if (!size) {
    SetError(error, "damaged GIF: no frame");
    return std::nullopt;
  }
  if (!WithinLimits(*size, limits, error)) return std::nullopt;
  return gif::DecodeFirstFrame(bytes, error);
}

std::optional<PixelBuffer> DecodeFile(const std::filesystem::path& path, std::string* error,
                                      const ImageLimits& limits) {
  std::optional<std::string> bytes = files::ReadFile(path);
  if (!bytes) {
    SetError(error, "cannot read " + path.string());
    return std::nullopt;
  }
  // Collected locally so that the path can be put in front of it, and `error` is left untouched on
  // success.
  std::string reason;
  std::optional<PixelBuffer> pixels = Decode(*bytes, &reason, limits);
  if (!pixels) SetError(error, path.string() + ": " + reason);
  return pixels;
}

std::optional<std::string> EncodePng(const PixelBuffer& pixels, std::string* error) {
  if (!CheckPixels(pixels, error)) return std::nullopt;
  EnsureInit();
  SurfacePtr surface = WrapPixels(pixels);
  std::string out;
  // The writer is made only once there is a surface. The save call closes it, so nothing points at
  // `out` any more when it is returned.
  SDL_RWops* rw = surface ? StringWriter(out) : nullptr;
  if (!rw || IMG_SavePNG_RW(surface.get(), rw, 1) != 0) {
    SetError(error, std::string("PNG encoding failed: ") + IMG_GetError());
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> EncodeJpeg(const PixelBuffer& pixels, int quality, std::string* error) {
  if (!CheckPixels(pixels, error)) return std::nullopt;
  EnsureInit();
  SurfacePtr surface = WrapPixels(pixels);
  std::string out;
  SDL_RWops* rw = surface ? StringWriter(out) : nullptr;
  // Quality is clamped, not refused: 0 becomes 1 and 250 becomes 100. JPEG has no alpha channel,
  // so transparency is lost.
  if (!rw || IMG_SaveJPG_RW(surface.get(), rw, 1, std::clamp(quality, 1, 100)) != 0) {
    SetError(error, std::string("JPEG encoding failed: ") + IMG_GetError());
    return std::nullopt;
  }
  return out;
}

bool WriteFile(const std::filesystem::path& path, const PixelBuffer& pixels, std::string* error) {
  // The extension picks the format, whatever its case: "Shot.PNG" is written as PNG.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::optional<std::string> bytes;
  if (extension == ".png") {
    bytes = EncodePng(pixels, error);
  } else if (extension == ".jpg" || extension == ".jpeg") {
    bytes = EncodeJpeg(pixels, 90, error);
  } else {
    SetError(error, "unknown image file extension: " + path.string());
    return false;
  }
  // When encoding failed, its reason is already in `error` and the file is not touched.
  return bytes && files::WriteFileAtomic(path, *bytes, error);
}

}  // namespace tintaro::codec
