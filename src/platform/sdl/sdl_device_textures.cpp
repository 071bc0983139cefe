// Textures on the SDL renderer: uploads of the UI's textures and the textures behind targets.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_render_device.h"

namespace tintaro::sdl {

SDL_Texture* SdlDevice::MakeTargetTexture(int width, int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

SdlDevice::UploadedTexture* SdlDevice::CurrentUpload(const Texture& texture) const {
  auto* upload = static_cast<UploadedTexture*>(texture.backendData.get());
  if (upload && upload->owner.lock() == alive_ && upload->width == texture.Width() &&
      upload->height == texture.Height())
    return upload;
  return nullptr;
}

SdlDevice::UploadedTexture* SdlDevice::MakeUpload(Texture& texture) {
  UploadedTexture* current = CurrentUpload(texture);
  if (current && current->texture) return current;
  const int w = texture.Width(), h = texture.Height();
  SDL_Texture* made =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (made) {
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
  } else {
    // Refused (larger than the GPU takes, out of memory): said once and not tried again on every
    // draw, only when the pixels change (or the device is made again); drawn without it.
    Log::Error("[Renderer] Cannot upload a texture of " + std::to_string(w) + " x " +
               std::to_string(h) + ": " + SDL_GetError());
    texture.backendVersion = texture.PixelsVersion();
  }
  auto fresh = std::make_shared<UploadedTexture>();
  fresh->owner = alive_;
  fresh->of = &texture;
  if (uploads_.size() >= pruneUploadsAt_) {
    std::erase_if(uploads_, [](const std::weak_ptr<UploadedTexture>& u) { return u.expired(); });
    pruneUploadsAt_ = std::max<std::size_t>(64, uploads_.size() * 2);
  }
  uploads_.push_back(fresh);
  fresh->texture = made;
  fresh->width = w;
  fresh->height = h;
  UploadedTexture* upload = fresh.get();
  texture.backendData = std::move(fresh);
  return made ? upload : nullptr;
}

void SdlDevice::UploadRows(const Texture& texture, UploadedTexture& upload, int first, int end) {
  const int w = texture.Width();
  if (end <= first) return;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  const std::uint8_t* pixels = texture.Pixels() + rowBytes * static_cast<std::size_t>(first);
  const SDL_Rect rows{0, first, w, end - first};
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(end - first);
  const auto start = std::chrono::steady_clock::now();
  if (texture.Premultiplied()) {
    std::vector<std::uint8_t> straight(pixels, pixels + bytes);
    UnpremultiplyInPlace(straight);
    SDL_UpdateTexture(upload.texture, &rows, straight.data(), static_cast<int>(rowBytes));
  } else {
    SDL_UpdateTexture(upload.texture, &rows, pixels, static_cast<int>(rowBytes));
  }
  // Large uploads only: small ones are mostly call overhead.
  if (bytes >= (std::size_t{1} << 20)) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > 0.01)
      uploadBytesPerMs_ = 0.75 * uploadBytesPerMs_ + 0.25 * (static_cast<double>(bytes) / ms);
  }
}

std::int64_t SdlDevice::UploadBytesPerFrame() const {
  if (fixedBudget_ > 0) return fixedBudget_;
  return std::clamp(static_cast<std::int64_t>(uploadBytesPerMs_ * kUploadMsPerFrame),
                    kMinUploadBytesPerFrame, kMaxUploadBytesPerFrame);
}

std::int64_t SdlDevice::BytesToUpload(const Texture& texture) const {
  if (!texture.Pixels() || texture.Target()) return 0;
  const std::int64_t rowBytes = std::int64_t{texture.Width()} * 4;
  const UploadedTexture* upload = CurrentUpload(texture);
  if (upload && upload->rows == 0 && texture.backendVersion == texture.PixelsVersion()) return 0;
  const int done = upload && upload->rowsVersion == texture.PixelsVersion() ? upload->rows : 0;
  return rowBytes * (texture.Height() - done);
}

// All of `texture`'s rows are up: no band is left, and its owner is told (a texture released after
// upload lets its pixels go).
void SdlDevice::FinishUpload(Texture& texture, UploadedTexture& upload) {
  upload.rows = 0;
  upload.rowsVersion = 0;
  texture.backendVersion = texture.PixelsVersion();
  texture.preloadAsked = false;
  texture.Uploaded();
}

// The SDL texture of `texture` on this renderer, uploaded when missing or out of date (the rows a
// preload left). It is kept in the texture's backend slot; an upload made by another device is
// replaced.
SDL_Texture* SdlDevice::Upload(Texture& texture, bool* deferred) {
  if (RenderTarget* target = texture.Target()) {
    // A target's pixels are on the device already; one of another device cannot be drawn here.
    auto* own = dynamic_cast<SdlTarget*>(target);
    return own && own->device_ == this && DrawsTargets() ? own->texture_ : nullptr;
  }
  UploadedTexture* upload = CurrentUpload(texture);
  if (upload && upload->rows == 0 &&
      (texture.backendVersion == texture.PixelsVersion() || !texture.Pixels()))
    return upload->texture;
  const int w = texture.Width(), h = texture.Height();
  if (!texture.Pixels()) {
    // Released after an upload that this device does not hold: only its owner can write it again.
    if (!upload) texture.UploadLost();
    return nullptr;
  }
  if (w <= 0 || h <= 0) return nullptr;
  const std::int64_t bytes = BytesToUpload(texture);
  if (!target_ && deferred) {
    // The first upload of a frame always goes ahead, so any texture gets its turn. A preloaded
    // texture's rest is never put off (it was promised for this frame) and leaves that turn to
    // the others.
    if (uploadedThisFrame_ && bytes > uploadBudget_ && !texture.preloadAsked) {
      *deferred = true;
      return nullptr;
    }
    uploadBudget_ -= bytes;
    if (!texture.preloadAsked) uploadedThisFrame_ = true;
  }
  upload = MakeUpload(texture);
  if (!upload) return nullptr;
  const int first = upload->rowsVersion == texture.PixelsVersion() ? upload->rows : 0;
  UploadRows(texture, *upload, first, h);
  FinishUpload(texture, *upload);
  return upload->texture;
}

bool SdlDevice::Preload(Texture& texture) {
  if (!renderer_) return true;
  // Only the screen frame has a budget; a capture draws what it needs itself.
  if (target_) return false;
  const int w = texture.Width(), h = texture.Height();
  if (!texture.Pixels() || w <= 0 || h <= 0 || BytesToUpload(texture) == 0) {
    texture.preloadAsked = false;
    return true;
  }
  // A band of rows within what the frame's budget has left (at least one row, so a texture wider
  // than any budget still gets up).
  const std::int64_t rowBytes = std::int64_t{w} * 4;
  std::int64_t rows = uploadBudget_ / rowBytes;
  if (rows <= 0) return false;
  UploadedTexture* upload = MakeUpload(texture);
  if (!upload) return true;  // logged; drawn without it, as a failed draw-time upload is
  if (upload->rowsVersion != texture.PixelsVersion()) {
    upload->rows = 0;
    upload->rowsVersion = texture.PixelsVersion();
  }
  const int first = upload->rows;
  const int end = static_cast<int>(std::min<std::int64_t>(h, first + rows));
  UploadRows(texture, *upload, first, end);
  uploadBudget_ -= rowBytes * (end - first);
  uploadedThisFrame_ = true;
  upload->rows = end;
  if (end < h) return false;
  FinishUpload(texture, *upload);
  return true;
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

// Device loss.

void SdlDevice::DropUploads() {
  std::vector<std::shared_ptr<UploadedTexture>> live;
  for (const std::weak_ptr<UploadedTexture>& weak : uploads_)
    if (std::shared_ptr<UploadedTexture> upload = weak.lock()) live.push_back(std::move(upload));
  uploads_.clear();
  for (const std::shared_ptr<UploadedTexture>& upload : live) {
    Texture& texture = *upload->of;
    if (texture.backendData.get() != upload.get()) continue;
    texture.backendData.reset();
    texture.backendVersion = 0;
    if (!texture.Pixels()) texture.UploadLost();
  }
  // The SDL textures go with the last references, here.
}

void SdlDevice::RemakeTextures() {
  if (!renderer_) return;
  DropUploads();
  ReleaseTargetTextures();
  RestoreTargetTextures();
  if (kept_) SDL_DestroyTexture(kept_);
  kept_ = nullptr;  // made again by the next KeepScreen
  if (frame_) {
    SDL_DestroyTexture(frame_);
    frame_ = nullptr;
    std::string error;
    if (!MakeFrame(frameWidth_, frameHeight_, &error)) Log::Error("[Renderer] " + error);
  }
  SDL_SetRenderTarget(renderer_, target_ ? target_->texture_ : ScreenTexture());
  unbudgetedFrame_ = true;
}

void SdlDevice::Lost(RenderLoss what) {
  Log::Warning(what == RenderLoss::Device
                   ? "[Renderer] The GPU device was reset: every texture is made again."
                   : "[Renderer] The GPU lost the render targets' pixels: drawing them again.");
  // The kept screen no longer shows the last frame: the next one is drawn whole.
  ++screenVersion_;
  ++targetsGeneration_;
  if (what == RenderLoss::Device) RemakeTextures();
}

void SdlDevice::SpoilForTests(RenderLoss what) {
  if (!renderer_) return;
  const Rgba8 garbage{255, 0, 255, 255};
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  std::vector<SDL_Texture*> spoiled;
  for (SDL_Texture* t : {frame_, kept_})
    if (t) spoiled.push_back(t);
  for (SdlTarget* t : targets_)
    if (t->texture_) spoiled.push_back(t->texture_);
  for (SDL_Texture* t : spoiled) {
    SDL_SetRenderTarget(renderer_, t);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, garbage.r, garbage.g, garbage.b, garbage.a);
    SDL_RenderClear(renderer_);
  }
  SDL_SetRenderTarget(renderer_, previous);
  if (what == RenderLoss::Device) {
    for (const std::weak_ptr<UploadedTexture>& weak : uploads_) {
      std::shared_ptr<UploadedTexture> upload = weak.lock();
      if (!upload || !upload->texture) continue;
      std::vector<Rgba8> pixels(static_cast<std::size_t>(upload->width) * upload->height, garbage);
      SDL_UpdateTexture(upload->texture, nullptr, pixels.data(), upload->width * 4);
    }
  }
  // The exact backend runs without SDL's event queue: the device hears of it at once.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) {
    Lost(what);
    return;
  }
  SDL_Event event{};
  event.type = what == RenderLoss::Device ? SDL_RENDER_DEVICE_RESET : SDL_RENDER_TARGETS_RESET;
  if (SDL_PushEvent(&event) < 0)
    Log::Error(std::string("[Renderer] Cannot post the reset: ") + SDL_GetError());
}

}  // namespace tintaro::sdl
