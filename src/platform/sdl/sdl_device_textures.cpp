// Textures on the SDL renderer: uploads of the UI's textures and the textures behind targets.
#include "platform/log.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_render_device.h"

namespace tintaro::sdl {

SDL_Texture* SdlDevice::MakeTargetTexture(int width, int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
  if (texture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Drawn only pixel for pixel (a subtree's picture over the screen it was taken from): the
    // nearest texel is exact there and costs less to sample than a blend of four.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
  return texture;
}

// The SDL texture of `texture` on this renderer, uploaded when missing or out of date. It is
// kept in the texture's backend slot; an upload made by another device is replaced.
SDL_Texture* SdlDevice::Upload(Texture& texture, bool* deferred) {
  if (RenderTarget* target = texture.Target()) {
    // A target's pixels are on the device already; one of another device cannot be drawn here.
    auto* own = dynamic_cast<SdlTarget*>(target);
    return own && own->device_ == this && DrawsTargets() ? own->texture_ : nullptr;
  }
  const int w = texture.Width(), h = texture.Height();
  auto* upload = static_cast<UploadedTexture*>(texture.backendData.get());
  if (upload && upload->owner.lock() == alive_ && upload->width == w && upload->height == h) {
    if (texture.backendVersion == texture.PixelsVersion() || !texture.Pixels())
      return upload->texture;
  } else {
    upload = nullptr;
  }
  const std::uint8_t* pixels = texture.Pixels();
  if (!pixels || w <= 0 || h <= 0) return nullptr;
  const std::int64_t bytes = std::int64_t{w} * h * 4;
  if (!target_ && deferred) {
    // The first upload of a frame always goes ahead, so any texture gets its turn.
    if (uploadedThisFrame_ && bytes > uploadBudget_) {
      *deferred = true;
      return nullptr;
    }
    uploadBudget_ -= bytes;
    uploadedThisFrame_ = true;
  }
  if (!upload) {
    SDL_Texture* made =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!made) {
      Log::Error(std::string("[Renderer] Cannot upload a texture: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
    auto fresh = std::make_shared<UploadedTexture>();
    fresh->owner = alive_;
    fresh->texture = made;
    fresh->width = w;
    fresh->height = h;
    upload = fresh.get();
    texture.backendData = std::move(fresh);
  }
  if (texture.Premultiplied()) {
    std::vector<std::uint8_t> straight(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    UnpremultiplyInPlace(straight);
    SDL_UpdateTexture(upload->texture, nullptr, straight.data(), w * 4);
  } else {
    SDL_UpdateTexture(upload->texture, nullptr, pixels, w * 4);
  }
  texture.backendVersion = texture.PixelsVersion();
  texture.Uploaded();
  return upload->texture;
}

bool SdlDevice::Preload(Texture& texture) {
  if (!renderer_) return true;
  // Only the screen frame has a budget; a capture draws what it needs itself.
  if (target_) return false;
  bool deferred = false;
  Upload(texture, &deferred);
  return !deferred;
}

void SdlDevice::ReleaseTargetTextures() {
  for (SdlTarget* t : targets_) {
    if (t->texture_) SDL_DestroyTexture(t->texture_);
    t->texture_ = nullptr;
  }
}

void SdlDevice::RestoreTargetTextures() {
  for (SdlTarget* t : targets_)
    t->texture_ = renderer_ ? MakeTargetTexture(t->width_, t->height_) : nullptr;
}

}  // namespace tintaro::sdl
