#include "platform/sdl/sdl_render_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "platform/log.h"

namespace tintaro::sdl {
namespace {

static_assert(offsetof(RenderVertex, color) == 8 && sizeof(Rgba8) == sizeof(SDL_Color),
              "RenderVertex must hand its colours to SDL without conversion");

void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

class SdlDevice;

class SdlTarget : public RenderTarget {
 public:
  SdlTarget(SdlDevice& device, SDL_Texture* texture, int width, int height)
      : device_(&device), texture_(texture), width_(width), height_(height) {}
  ~SdlTarget() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }

  SdlDevice* device_;
  SDL_Texture* texture_;
  int width_, height_;
};

class SdlDevice : public RenderDevice {
 public:
  ~SdlDevice() override {
    for (SdlTarget* t : targets_) {
      t->device_ = nullptr;
      t->texture_ = nullptr;
    }
    DestroyRenderer();
    if (ownsWindow_ && window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The software renderer on a surface of its own.
  bool InitExact(int width, int height, std::string* error) {
    backend_ = RenderBackend::HeadlessExact;
    if (!MakeSurfaceRenderer(width, height, error)) return false;
    return true;
  }

  // The offscreen video driver with an accelerated renderer. The screen is a target texture, so
  // read-back does not depend on how the driver presents.
  bool InitAccelerated(int width, int height, std::string* error) {
    backend_ = RenderBackend::HeadlessAccelerated;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      const char* current = SDL_GetCurrentVideoDriver();
      if (!current || std::string(current) != "offscreen") {
        SetError(error, std::string("headless accelerated rendering needs the offscreen video "
                                    "driver, but video runs on ") +
                            (current ? current : "none"));
        return false;
      }
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!ok) {
      SetError(error, std::string("offscreen video driver: ") + SDL_GetError());
      return false;
    }
    videoInit_ = true;
    window_ = SDL_CreateWindow("tintaro", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    ownsWindow_ = true;
    if (!window_) {
      SetError(error, std::string("offscreen window: ") + SDL_GetError());
      return false;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) {
      SetError(error, std::string("accelerated renderer: ") + SDL_GetError());
      return false;
    }
    return MakeFrame(width, height, error);
  }

  bool InitWindow(SDL_Window* window, bool vsync, std::string* error) {
    backend_ = RenderBackend::Window;
    window_ = window;
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window, -1, flags);
    if (!renderer_) {
      Log::Warning(std::string("[Renderer] No accelerated renderer (") + SDL_GetError() +
                   "); drawing in software.");
      renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
      SetError(error, std::string("renderer: ") + SDL_GetError());
      return false;
    }
    PrepareRenderer();
    return true;
  }

  // RenderDevice.

  RenderBackend Backend() const override { return backend_; }
  std::string DriverName() const override {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
    return "none";
  }
  int OutputWidth() const override { return OutputSize().first; }
  int OutputHeight() const override { return OutputSize().second; }

  void Resize(int width, int height) override {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (backend_ == RenderBackend::Window) return;
    std::string error;
    if (backend_ == RenderBackend::HeadlessExact) {
      // A software renderer is bound to its surface: make both again, and the targets with them.
      ReleaseTargetTextures();
      DestroyRenderer();
      if (surface_) SDL_FreeSurface(surface_);
      surface_ = nullptr;
      if (!MakeSurfaceRenderer(width, height, &error)) Log::Error("[Renderer] " + error);
      RestoreTargetTextures();
    } else {
      if (frame_) SDL_DestroyTexture(frame_);
      frame_ = nullptr;
      if (!MakeFrame(width, height, &error)) Log::Error("[Renderer] " + error);
    }
    target_ = nullptr;
  }

  void SetTarget(RenderTarget* target) override {
    target_ = static_cast<SdlTarget*>(target);
    if (!renderer_) return;
    SDL_SetRenderTarget(renderer_, target_ ? target_->texture_ : frame_);
  }
  RenderTarget* Target() const override { return target_; }

  void Clear(Rgba8 c) override {
    if (!renderer_) return;
    if (!target_) drawCalls_ = 0;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }

  void Draw(const DrawList& list) override {
    if (!renderer_ || list.Commands().empty()) return;
    const std::vector<RenderVertex>& v = list.Vertices();
    const std::vector<int>& indices = list.Indices();
    const int vertexCount = static_cast<int>(v.size());
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    std::optional<PixelRect> clip;
    bool clipSet = false;
    for (const DrawCommand& command : list.Commands()) {
      if (!clipSet || command.clip != clip) {
        clip = command.clip;
        clipSet = true;
        if (clip) {
          SDL_Rect r{clip->x, clip->y, clip->width, clip->height};
          SDL_RenderSetClipRect(renderer_, &r);
        } else {
          SDL_RenderSetClipRect(renderer_, nullptr);
        }
      }
      SDL_Texture* texture = command.texture ? Upload(*command.texture) : nullptr;
      if (SDL_RenderGeometryRaw(renderer_, texture, &v[0].x, sizeof(RenderVertex),
                                reinterpret_cast<const SDL_Color*>(&v[0].color),
                                sizeof(RenderVertex), &v[0].u, sizeof(RenderVertex), vertexCount,
                                indices.data() + command.firstIndex,
                                static_cast<int>(command.indexCount), sizeof(int)) != 0) {
        Log::Error(std::string("[Renderer] Geometry refused: ") + SDL_GetError());
      }
      ++drawCalls_;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
  }

  void Present() override {
    if (renderer_ && backend_ == RenderBackend::Window) SDL_RenderPresent(renderer_);
  }

  std::unique_ptr<RenderTarget> CreateTarget(int width, int height) override {
    if (!renderer_) return nullptr;
    width = std::max(width, 1);
    height = std::max(height, 1);
    SDL_Texture* texture = MakeTargetTexture(width, height);
    if (!texture) {
      Log::Error(std::string("[Renderer] Cannot create a render target: ") + SDL_GetError());
      return nullptr;
    }
    auto target = std::make_unique<SdlTarget>(*this, texture, width, height);
    targets_.insert(target.get());
    // New targets start transparent.
    RenderTarget* previous = target_;
    SetTarget(target.get());
    Clear({0, 0, 0, 0});
    SetTarget(previous);
    return target;
  }

  PixelBuffer ReadPixels(PixelRect rect) override {
    if (!renderer_) return {};
    int w = 0, h = 0;
    if (target_) {
      w = target_->width_;
      h = target_->height_;
    } else {
      std::tie(w, h) = OutputSize();
    }
    int x0 = std::clamp(rect.x, 0, w), y0 = std::clamp(rect.y, 0, h);
    int x1 = std::clamp(rect.x + rect.width, x0, w), y1 = std::clamp(rect.y + rect.height, y0, h);
    PixelBuffer out(x1 - x0, y1 - y0);
    if (out.Empty()) return out;
    SDL_Rect r{x0, y0, out.width, out.height};
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                             out.width * 4) != 0) {
      Log::Error(std::string("[Renderer] Read-back failed: ") + SDL_GetError());
      return {};
    }
    return out;
  }

  int DrawCalls() const override { return drawCalls_; }

  // Targets.

  void Forget(SdlTarget* target) {
    targets_.erase(target);
    if (target_ == target) SetTarget(nullptr);
  }

 private:
  // An uploaded texture, kept in Texture::backendData. SDL frees every texture of a renderer
  // with it, so an upload outliving its device must not free its texture again.
  struct UploadedTexture {
    std::weak_ptr<char> owner;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    ~UploadedTexture() {
      if (!owner.expired() && texture) SDL_DestroyTexture(texture);
    }
  };

  std::pair<int, int> OutputSize() const {
    if (backend_ == RenderBackend::Window) {
      int w = 0, h = 0;
      if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
      return {w, h};
    }
    return {frameWidth_, frameHeight_};
  }

  bool MakeSurfaceRenderer(int width, int height, std::string* error) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
      SetError(error, std::string("surface: ") + SDL_GetError());
      return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
      SetError(error, std::string("software renderer: ") + SDL_GetError());
      return false;
    }
    frameWidth_ = width;
    frameHeight_ = height;
    PrepareRenderer();
    return true;
  }

  bool MakeFrame(int width, int height, std::string* error) {
    frame_ = MakeTargetTexture(width, height);
    if (!frame_) {
      SetError(error, std::string("frame target: ") + SDL_GetError());
      return false;
    }
    frameWidth_ = width;
    frameHeight_ = height;
    PrepareRenderer();
    SDL_SetRenderTarget(renderer_, frame_);
    return true;
  }

  void PrepareRenderer() { SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND); }

  SDL_Texture* MakeTargetTexture(int width, int height) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_TARGET, width, height);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
  }

  // The SDL texture of `texture` on this renderer, uploaded when missing or out of date. It is
  // kept in the texture's backend slot; an upload made by another device is replaced.
  SDL_Texture* Upload(Texture& texture) {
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
    return upload->texture;
  }

  void ReleaseTargetTextures() {
    for (SdlTarget* t : targets_) {
      if (t->texture_) SDL_DestroyTexture(t->texture_);
      t->texture_ = nullptr;
    }
  }
  void RestoreTargetTextures() {
    for (SdlTarget* t : targets_)
      t->texture_ = renderer_ ? MakeTargetTexture(t->width_, t->height_) : nullptr;
  }

  void DestroyRenderer() {
    // Uploads still held by textures now belong to a dead renderer.
    alive_ = std::make_shared<char>();
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }

  RenderBackend backend_ = RenderBackend::HeadlessExact;
  SDL_Window* window_ = nullptr;
  bool ownsWindow_ = false;
  bool videoInit_ = false;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
  SdlTarget* target_ = nullptr;
  std::unordered_set<SdlTarget*> targets_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  int drawCalls_ = 0;
};

SdlTarget::~SdlTarget() {
  if (device_) {
    device_->Forget(this);
    if (texture_) SDL_DestroyTexture(texture_);
  }
}

}  // namespace

std::unique_ptr<RenderDevice> CreateWindowDevice(SDL_Window* window, bool vsync,
                                                 std::string* error) {
  auto device = std::make_unique<SdlDevice>();
  if (!device->InitWindow(window, vsync, error)) return nullptr;
  return device;
}

}  // namespace tintaro::sdl

namespace tintaro {

std::unique_ptr<RenderDevice> CreateHeadlessDevice(RenderBackend backend, HeadlessOptions options,
                                                   std::string* error) {
  auto device = std::make_unique<sdl::SdlDevice>();
  int w = std::max(options.width, 1), h = std::max(options.height, 1);
  bool ok = false;
  switch (backend) {
    case RenderBackend::HeadlessExact:
      ok = device->InitExact(w, h, error);
      break;
    case RenderBackend::HeadlessAccelerated:
      ok = device->InitAccelerated(w, h, error);
      break;
    case RenderBackend::Window:
      if (error) *error = "the window backend needs a window";
      break;
  }
  if (!ok) return nullptr;
  return device;
}

}  // namespace tintaro
