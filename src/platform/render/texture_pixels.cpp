// Conversions between CPU pixel buffers and the UI's textures.
#include <cstring>

#include "platform/render.h"

namespace tintaro {

std::shared_ptr<PixelTexture> MakeTexture(const PixelBuffer& pixels) {
  auto texture = std::make_shared<PixelTexture>(pixels.width, pixels.height);
  // The length comes from the buffer, so `rgba` must not exceed the room a width by height texture
  // has.
  if (!pixels.rgba.empty())
    std::memcpy(texture->MutablePixels(), pixels.rgba.data(), pixels.rgba.size());
  texture->MarkChanged();
  return texture;
}

PixelBuffer PixelsOf(const Texture& texture) {
  const std::uint8_t* source = texture.Pixels();
  // Null pixels or an empty size give a default buffer, before anything is read through `source`.
  if (!source || texture.Width() <= 0 || texture.Height() <= 0) return {};
  PixelBuffer out(texture.Width(), texture.Height());
  std::memcpy(out.rgba.data(), source, out.rgba.size());
  // Only the copy is converted; the texture keeps its premultiplied pixels.
  if (texture.Premultiplied()) UnpremultiplyInPlace(out.rgba);
  return out;
}

}  // namespace tintaro
