#include "platform/codec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/files.h"

namespace tintaro::codec {
namespace {

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// IMG_Init is not thread-safe; the loaders it enables are.
void EnsureInit() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A write-only RWops that appends to a string (SDL has no growable memory stream).
SDL_RWops* StringWriter(std::string& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->hidden.unknown.data2 = nullptr;  // the write position, as an integer
  rw->size = [](SDL_RWops* ctx) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
  };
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

SurfacePtr WrapPixels(const PixelBuffer& pixels) {
  // SDL does not write through this surface; the cast only satisfies its signature.
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(pixels.rgba.data()), pixels.width, pixels.height, 32,
      pixels.width * 4, SDL_PIXELFORMAT_RGBA32));
}

bool CheckPixels(const PixelBuffer& pixels, std::string* error) {
  if (pixels.Empty() ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
    SetError(error, "no pixels to encode");
    return false;
  }
  return true;
}

}  // namespace

ImageFormat DetectFormat(std::string_view bytes) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

std::optional<PixelBuffer> Decode(std::string_view bytes, std::string* error) {
  ImageFormat format = DetectFormat(bytes);
  if (format == ImageFormat::Unknown) {
    SetError(error, bytes.empty() ? "empty image data" : "not a PNG or JPEG image");
    return std::nullopt;
  }
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetError(error, "image data too large");
    return std::nullopt;
  }
  EnsureInit();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // Naming the type keeps SDL_image from guessing another loader for damaged input.
  SurfacePtr loaded(IMG_LoadTyped_RW(rw, 1, format == ImageFormat::Png ? "PNG" : "JPG"));
  if (!loaded) {
    SetError(error, std::string(format == ImageFormat::Png ? "damaged PNG: " : "damaged JPEG: ") +
                        IMG_GetError());
    return std::nullopt;
  }
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) {
    SetError(error, std::string("cannot convert the image: ") + SDL_GetError());
    return std::nullopt;
  }
  PixelBuffer out(rgba->w, rgba->h);
  SDL_LockSurface(rgba.get());
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(
        &out.rgba[static_cast<std::size_t>(y) * out.width * 4],
        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
        static_cast<std::size_t>(out.width) * 4);
  SDL_UnlockSurface(rgba.get());
  return out;
}

std::optional<PixelBuffer> DecodeFile(const std::filesystem::path& path, std::string* error) {
  std::optional<std::string> bytes = files::ReadFile(path);
  if (!bytes) {
    SetError(error, "cannot read " + path.string());
    return std::nullopt;
  }
  std::string reason;
  std::optional<PixelBuffer> pixels = Decode(*bytes, &reason);
  if (!pixels) SetError(error, path.string() + ": " + reason);
  return pixels;
}

std::optional<std::string> EncodePng(const PixelBuffer& pixels, std::string* error) {
  if (!CheckPixels(pixels, error)) return std::nullopt;
  EnsureInit();
  SurfacePtr surface = WrapPixels(pixels);
  std::string out;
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
  if (!rw || IMG_SaveJPG_RW(surface.get(), rw, 1, std::clamp(quality, 1, 100)) != 0) {
    SetError(error, std::string("JPEG encoding failed: ") + IMG_GetError());
    return std::nullopt;
  }
  return out;
}

bool WriteFile(const std::filesystem::path& path, const PixelBuffer& pixels, std::string* error) {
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
  return bytes && files::WriteFileAtomic(path, *bytes, error);
}

}  // namespace tintaro::codec
