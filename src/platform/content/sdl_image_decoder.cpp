// Picture decoding for the content service through SDL2_image (PNG, JPEG).
#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

#include "platform/content/addressable_content_service.h"

namespace tintaro {

// Decodes in two steps, first to whatever surface the file gives, then to RGBA, and copies that
// into the image; on a failure it returns null and, if `error` is given, the cause.
std::shared_ptr<const ContentImage> DecodeImageWithSdl(std::string_view bytes, std::string* error) {
  auto fail = [error](std::string why) -> std::shared_ptr<const ContentImage> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (bytes.empty()) return fail("no bytes");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("too large");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands `rw` to IMG_Load_RW, which closes it on success and failure alike.
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) return fail(IMG_GetError());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(SDL_GetError());
  auto image = std::make_shared<ContentImage>();
  image->width = rgba->w;
  image->height = rgba->h;
  image->pixels.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  const auto* source = static_cast<const unsigned char*>(rgba->pixels);
  // Rows are packed in the image but may be padded in the surface: at a width of 3 each copy moves
  // 12 bytes, while the source advances by the pitch, which may be larger.
  std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image->pixels.data() + static_cast<std::size_t>(y) * rowBytes,
                source + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                rowBytes);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace tintaro
