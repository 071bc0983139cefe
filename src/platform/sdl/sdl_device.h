// The SDL device behind every render backend, split by concern: set-up, frames, targets and
// read-back (sdl_render_device.cpp), the software renderer's geometry and blits
// (sdl_device_software.cpp), and texture uploads (sdl_device_textures.cpp). Internal to
// platform/sdl; main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/render.h"

namespace tintaro::sdl {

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

// One draw command's share of a draw list: its own vertices, and its indices counting from them.
struct CommandGeometry {
  const RenderVertex* vertices = nullptr;
  int vertexCount = 0;
  const int* indices = nullptr;
  std::uint32_t indexCount = 0;

  CommandGeometry(const DrawList& list, const DrawCommand& command);
  const RenderVertex& Corner(std::uint32_t index) const {
    return vertices[static_cast<std::size_t>(indices[index])];
  }
};

class SdlDevice : public RenderDevice {
 public:
  ~SdlDevice() override;

  // Set-up.
  // The software renderer on a surface of its own.
  bool InitExact(int width, int height, std::string* error);
  // The offscreen video driver with an accelerated renderer. The screen is a target texture, so
  // read-back does not depend on how the driver presents.
  bool InitAccelerated(int width, int height, std::string* error);
  bool InitWindow(SDL_Window* window, bool vsync, std::string* error);

  // RenderDevice.
  RenderBackend Backend() const override { return backend_; }
  std::string DriverName() const override;
  int OutputWidth() const override { return OutputSize().first; }
  int OutputHeight() const override { return OutputSize().second; }
  void Resize(int width, int height) override;
  void SetTarget(RenderTarget* target) override;
  RenderTarget* Target() const override { return target_; }
  void Clear(Rgba8 colour) override;
  void Draw(const DrawList& list) override;
  bool DrawsTargets() const override;
  void DrawTriangles(const DrawList& list, std::size_t first, std::size_t end) override;
  bool CanKeepScreen() const override;
  void KeepScreen(bool keep) override;
  std::uint64_t ScreenVersion() const override { return screenVersion_; }
  void Redraw(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) override;
  bool DrawUnseen(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) override;
  void Present(bool always = false) override;
  std::unique_ptr<RenderTarget> CreateTarget(int width, int height) override;
  PixelBuffer ReadPixels(PixelRect rect) override;
  int DrawCalls() const override { return drawCalls_; }
  bool UploadsPending() const override { return uploadsPending_; }
  bool Preload(Texture& texture) override;
  std::int64_t UploadBytesPerFrame() const override;
  void SetUploadBytesPerFrame(std::int64_t bytes) override { fixedBudget_ = bytes; }
  std::int64_t BytesToUpload(const Texture& texture) const override;
  void Lost(RenderLoss what) override;
  std::uint64_t TargetsGeneration() const override { return targetsGeneration_; }
  void SpoilForTests(RenderLoss what) override;

  // Targets.
  void Forget(SdlTarget* target);

 private:
  // Drawing (sdl_render_device.cpp): indices [first, first + count) of the command in one call.
  void Geometry(const CommandGeometry& g, std::uint32_t first, std::uint32_t count,
                SDL_Texture* texture);
  void Geometry(const std::vector<RenderVertex>& vertices, const std::vector<int>& indices,
                SDL_Texture* texture);

  // The software renderer (sdl_device_software.cpp).
  struct Reach {
    float x0, y0, x1, y1;
    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  };
  struct BlitQuad {
    SDL_FRect dst;
    SDL_Rect src;
    SDL_RendererFlip flip;
    Rgba8 colour;
  };
  Reach SoftwareReach() const;
  void DrawSoftware(const CommandGeometry& g, SDL_Texture* texture);
  void CutGeometry(const CommandGeometry& g, std::uint32_t first, std::uint32_t count,
                   SDL_Texture* texture);
  bool IsBlit(const CommandGeometry& g, std::uint32_t first, SDL_Texture* texture) const;
  bool Blit(const CommandGeometry& g, std::uint32_t first, SDL_Texture* texture);
  bool ClipBlit(BlitQuad& q, SDL_Texture* texture) const;
  static bool AsBlit(const CommandGeometry& g, std::uint32_t first, SDL_Texture* texture,
                     BlitQuad& q);

  // Textures (sdl_device_textures.cpp).
  // An uploaded texture, kept in Texture::backendData. SDL frees every texture of a renderer
  // with it, so an upload outliving its device must not free its texture again.
  struct UploadedTexture {
    std::weak_ptr<char> owner;
    // The texture whose backend slot holds this upload (and so outlives it).
    Texture* of = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    // Rows from the top already up of the pixels version `rowsVersion`, while a preload is part
    // way through them.
    int rows = 0;
    std::uint64_t rowsVersion = 0;
    ~UploadedTexture() {
      if (!owner.expired() && texture) SDL_DestroyTexture(texture);
    }
  };
  // The SDL texture of `texture`, uploaded when missing or out of date. On the screen, uploads
  // share a budget per frame: a texture over it waits for a later frame (`deferred`), so that a
  // level's atlases arriving together do not stall one frame. Targets (captures) never wait.
  SDL_Texture* Upload(Texture& texture, bool* deferred = nullptr);
  // The upload of `texture` on this device when it is current (made here, same size), else null.
  UploadedTexture* CurrentUpload(const Texture& texture) const;
  // Made (empty) when missing.
  UploadedTexture* MakeUpload(Texture& texture);
  // Sends rows [first, end) of `texture`'s pixels, timed into the measured upload rate.
  void FinishUpload(Texture& texture, UploadedTexture& upload);
  void UploadRows(const Texture& texture, UploadedTexture& upload, int first, int end);
  SDL_Texture* MakeTargetTexture(int width, int height);
  void ReleaseTargetTextures();
  void RestoreTargetTextures();
  // Frees every upload of this device; textures without CPU pixels are told (UploadLost).
  void DropUploads();
  // A device loss: every SDL texture made again (uploads at their next draw).
  void RemakeTextures();

  // Set-up (sdl_render_device.cpp).
  std::pair<int, int> OutputSize() const;
  bool MakeSurfaceRenderer(int width, int height, std::string* error);
  bool MakeFrame(int width, int height, std::string* error);
  void PrepareRenderer();
  void DestroyRenderer();
  // A new frame on the screen: its counters start again.
  void StartScreenFrame();
  // The screen's texture: the kept one, the headless frame, or null for the window's back buffer.
  SDL_Texture* ScreenTexture() const;
  // Something is drawn on the screen.
  void ScreenDrawn();
  // Draws `areas` of `list` on the current target, each cleared first (Redraw, DrawUnseen).
  void DrawAreas(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear);
  // Makes the kept texture at the screen's size if it has another or none; false when it cannot.
  bool MakeKeptTexture();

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
  // Every upload made here that may still live (expired ones are pruned as the list grows).
  std::vector<std::weak_ptr<UploadedTexture>> uploads_;
  std::size_t pruneUploadsAt_ = 64;
  std::uint64_t targetsGeneration_ = 0;
  // The next screen frame uploads without a budget (everything was lost: better one long frame
  // than frames with pictures missing).
  bool unbudgetedFrame_ = false;
  int drawCalls_ = 0;
  // The screen frame's uploads ahead of draws take about this long: the budget in bytes follows
  // the measured rate (bytes per millisecond, a running average of large uploads), within bounds.
  static constexpr double kUploadMsPerFrame = 6;
  static constexpr std::int64_t kMinUploadBytesPerFrame = std::int64_t{2} << 20;
  static constexpr std::int64_t kMaxUploadBytesPerFrame = std::int64_t{24} << 20;
  double uploadBytesPerMs_ = 1.5 * (1 << 20);
  std::int64_t fixedBudget_ = 0;
  // Bytes the screen's uploads may still take this frame, and whether one happened yet.
  std::int64_t uploadBudget_ = kMinUploadBytesPerFrame;
  bool uploadedThisFrame_ = false;
  bool uploadsPending_ = false;
  bool software_ = false;
  // The kept screen (KeepScreen) and whether it changed since Present last showed it.
  SDL_Texture* kept_ = nullptr;
  int keptWidth_ = 0, keptHeight_ = 0;
  bool keepScreen_ = false;
  bool keptChanged_ = false;
  // Only the kept screen was drawn on (DrawUnseen) since Present last showed the screen.
  bool drawnUnseen_ = false;
  std::uint64_t screenVersion_ = 0;
  std::optional<PixelRect> clip_;  // of the command being drawn
};

}  // namespace tintaro::sdl
