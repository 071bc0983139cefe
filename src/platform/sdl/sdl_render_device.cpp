// The SDL device: set-up of each backend, frames, targets and read-back. The software renderer's
// drawing and the texture uploads live beside it (sdl_device.h).
#include "platform/sdl/sdl_render_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "platform/log.h"
#include "platform/sdl/sdl_device.h"

namespace tintaro::sdl {
namespace {

// Both Geometry overloads cast a pointer to the colour field to SDL_Color and let SDL stride over
// the vertices, so a change of layout has to stop the build here.
static_assert(offsetof(RenderVertex, color) == 8 && sizeof(Rgba8) == sizeof(SDL_Color),
              "RenderVertex must hand its colours to SDL without conversion");

// A caller that passes no string gives up the message; the failure itself is reported through the
// bool results.
void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

}  // namespace

// Tears down in dependency order. Targets may outlive the device, so they are detached first: with
// device_ null, ~SdlTarget neither calls back nor destroys a texture that SDL frees along with its
// renderer.
SdlDevice::~SdlDevice() {
  for (SdlTarget* t : targets_) {
    t->device_ = nullptr;
    t->texture_ = nullptr;
  }
  // Textures outlive the device: those kept only here are told their pixels are gone.
  DropUploads();
  // The renderer goes before the window or surface it draws into, and the video subsystem goes
  // last.
  DestroyRenderer();
  if (ownsWindow_ && window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Set-up.

// The software renderer on a surface of its own.
bool SdlDevice::InitExact(int width, int height, std::string* error) {
  // A failure part way leaves surface_ set; CreateHeadlessDevice then drops the device and the
  // destructor frees it.
  backend_ = RenderBackend::HeadlessExact;
  if (!MakeSurfaceRenderer(width, height, error)) return false;
  return true;
}

// The offscreen video driver with an accelerated renderer. The screen is a target texture, so
// read-back does not depend on how the driver presents.
bool SdlDevice::InitAccelerated(int width, int height, std::string* error) {
  backend_ = RenderBackend::HeadlessAccelerated;
  // Once video is running, the hint below can no longer change its driver, so any driver other
  // than "offscreen" is refused instead of opening a window on a real display.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* current = SDL_GetCurrentVideoDriver();
    if (!current || std::string(current) != "offscreen") {
      SetError(error, std::string("headless accelerated rendering needs the offscreen video "
                                  "driver, but video runs on ") +
                          (current ? current : "none"));
      return false;
    }
  }
  // The override priority beats a driver named in the environment. It is lifted straight after the
  // set-up, so a later video start in this process chooses its driver as usual.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!ok) {
    SetError(error, std::string("offscreen video driver: ") + SDL_GetError());
    return false;
  }
  // Set before the window is made, so that a failure from here on still makes the destructor quit
  // the subsystem.
  videoInit_ = true;
  window_ = SDL_CreateWindow("tintaro", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  // Tells the destructor that this window is the device's own; InitWindow borrows its window and
  // leaves this flag alone.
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

// Makes no frame_, so ScreenTexture() answers null unless the screen is kept, and SDL takes a null
// target as the window's back buffer. The window stays the caller's, also on failure.
bool SdlDevice::InitWindow(SDL_Window* window, bool vsync, std::string* error) {
  backend_ = RenderBackend::Window;
  window_ = window;
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window, -1, flags);
  if (!renderer_) {
    Log::Warning(std::string("[Renderer] No accelerated renderer (") + SDL_GetError() +
                 "); drawing in software.");
    // PrepareRenderer below notices this fallback and sets software_, which turns off kept screens
    // and drawing from targets.
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    SetError(error, std::string("renderer: ") + SDL_GetError());
    return false;
  }
  PrepareRenderer();
  return true;
}

// A window's size is asked from SDL on each call because it can change without Resize; headless
// backends answer the size last made successfully. A window device without a renderer gives 0 x 0.
std::pair<int, int> SdlDevice::OutputSize() const {
  if (backend_ == RenderBackend::Window) {
    int w = 0, h = 0;
    // With a texture bound SDL answers the texture's size, so the window is asked instead.
    if (renderer_ && SDL_GetRenderTarget(renderer_))
      SDL_GetWindowSizeInPixels(window_, &w, &h);
    else if (renderer_)
      SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
  }
  return {frameWidth_, frameHeight_};
}

// Overwrites surface_ and renderer_ without freeing them, so Resize destroys the old pair first.
// The frame size is stored only once both exist.
bool SdlDevice::MakeSurfaceRenderer(int width, int height, std::string* error) {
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

// Overwrites frame_, so the caller destroys the old one first. On success the new frame is left
// bound as SDL's target, which is why Resize can simply reset target_ afterwards.
bool SdlDevice::MakeFrame(int width, int height, std::string* error) {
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

void SdlDevice::PrepareRenderer() {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  // The name is checked rather than backend_, since a window device may have fallen back to
  // software. If SDL cannot answer, the renderer counts as accelerated.
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && std::string(info.name) == "software";
}

void SdlDevice::DestroyRenderer() {
  // Uploads still held by textures now belong to a dead renderer.
  alive_ = std::make_shared<char>();
  // Textures are destroyed while their renderer still exists, and the pointers are cleared because
  // Resize goes on using this device.
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  if (kept_) SDL_DestroyTexture(kept_);
  kept_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

// RenderDevice.

std::string SdlDevice::DriverName() const {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
  return "none";
}
// For a window only the version and the keeping of the screen change, as OutputSize reads the size
// live. Headless backends remake their screen here and end up drawing to it, whichever target was
// set before.
void SdlDevice::Resize(int width, int height) {
  ++screenVersion_;
  // The screen is drawn directly again until the renderer keeps it at the new size.
  keepScreen_ = false;
  // Sizes of zero or less become one pixel: 0 x 600 is made as 1 x 600.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (backend_ == RenderBackend::Window) return;
  std::string error;
  if (backend_ == RenderBackend::HeadlessExact) {
    // A software renderer is bound to its surface: make both again, and the targets with them.
    ReleaseTargetTextures();
    // Like the target textures above, uploads belong to the old renderer and must go before it
    // does. If the new renderer cannot be made, RestoreTargetTextures leaves the targets with null
    // textures.
    DropUploads();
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

// Null means the screen. The cast is unchecked, so the target must be an SdlTarget. The choice is
// stored even without a renderer.
void SdlDevice::SetTarget(RenderTarget* target) {
  target_ = static_cast<SdlTarget*>(target);
  if (!renderer_) return;
  SDL_SetRenderTarget(renderer_, target_ ? target_->texture_ : ScreenTexture());
}

// Gives the texture that screen drawing goes to: the kept one while keeping is on, else the
// headless frame, else null for the window's back buffer.
SDL_Texture* SdlDevice::ScreenTexture() const {
  return keepScreen_ && kept_ ? kept_ : frame_;
}

// Called before drawing that changes the screen. keptChanged_ makes the next Present copy the kept
// texture, and real drawing cancels the mark left by DrawUnseen.
void SdlDevice::ScreenDrawn() {
  ++screenVersion_;
  if (keepScreen_) keptChanged_ = true;
  drawnUnseen_ = false;
}
void SdlDevice::StartScreenFrame() {
  drawCalls_ = 0;
  // After RemakeTextures one frame has no limit, so textures that lost their uploads can all
  // return at once instead of being spread over several frames. The flag is used up by the next
  // line.
  uploadBudget_ = unbudgetedFrame_ ? INT64_MAX : UploadBytesPerFrame();
  unbudgetedFrame_ = false;
  uploadedThisFrame_ = false;
  uploadsPending_ = false;
}

// Clearing the screen also begins a frame and renews the upload budget. Clearing a target does
// neither, so targets can be drawn in the middle of a frame without granting more uploads.
void SdlDevice::Clear(Rgba8 c) {
  if (!renderer_) return;
  if (!target_) {
    StartScreenFrame();
    ScreenDrawn();
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

namespace {

// Up to four rectangles, kept in place (a command's bands are asked for every frame).
struct Bands {
  // Around yields at most four bands, so it fills this array without a bounds check.
  PixelRect rects[4];
  int count = 0;
  const PixelRect* begin() const { return rects; }
  const PixelRect* end() const { return rects + count; }
};

// The part of `area` outside `hole`, as up to four bands (above, below, left, right).
Bands Around(const PixelRect& area, const PixelRect& hole) {
  // For area {0,0,100,80} and hole {20,10,30,40} the bands are {0,0,100,10} above, {0,50,100,30}
  // below, {0,10,20,40} left and {50,10,50,40} right. They do not overlap, so blended triangles
  // drawn once per band do not darken any pixel twice.
  const int ax1 = area.x + area.width, ay1 = area.y + area.height;
  // Clamping the hole into the area handles holes that stick out or miss it. A hole starting at x
  // = 150 in that area gives hx0 = hx1 = 100: the left band takes the full width and the right one
  // is dropped. A hole covering the whole area leaves no bands, so nothing is drawn.
  const int hx0 = std::clamp(hole.x, area.x, ax1), hy0 = std::clamp(hole.y, area.y, ay1);
  const int hx1 = std::clamp(hole.x + hole.width, hx0, ax1);
  const int hy1 = std::clamp(hole.y + hole.height, hy0, ay1);
  Bands bands;
  for (const PixelRect& r :
       {PixelRect{area.x, area.y, area.width, hy0 - area.y},
        PixelRect{area.x, hy1, area.width, ay1 - hy1},
        PixelRect{area.x, hy0, hx0 - area.x, hy1 - hy0}, PixelRect{hx1, hy0, ax1 - hx1, hy1 - hy0}})
    if (r.width > 0 && r.height > 0) bands.rects[bands.count++] = r;
  return bands;
}

// A texture that has neither CPU pixels nor an upload here (released, then lost with the device):
// drawn untextured it would show as a flat rectangle, so it is not drawn until its owner writes it.
bool PixelsGone(const Texture* texture) {
  // A texture whose upload was refused still has its pixels, so it is not caught here and is drawn
  // untextured.
  return texture && !IsPlainWhite(texture) && !texture->Pixels() && texture->Width() > 0 &&
         texture->Height() > 0;
}

bool Overlaps(const PixelRect& a, const PixelRect& b) {
  const PixelRect c = CommonPart(a, b);
  return c.width > 0 && c.height > 0;
}

}  // namespace

void SdlDevice::Draw(const DrawList& list) {
  DrawTriangles(list, 0, SIZE_MAX);
}

// Accelerated renderers only: the software one's scaled blits would sample a target differently.
bool SdlDevice::DrawsTargets() const {
  // Upload asks this too: where it is false, a texture backed by a target yields no SDL texture.
  return renderer_ && !software_ && backend_ != RenderBackend::HeadlessExact;
}

// The range counts triangles over the whole list, not per command. With commands of 10 and 6
// triangles, first = 8 and end = 12 draw the last two of one and the first two of the other. No
// frame is started here, so several calls share one upload budget.
void SdlDevice::DrawTriangles(const DrawList& list, std::size_t first, std::size_t end) {
  if (!renderer_ || list.Commands().empty() || first >= end) return;
  if (!target_) ScreenDrawn();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  std::optional<PixelRect> applied;
  // Needed because an empty clip equals the initial value of `applied`, while SDL may still hold a
  // clip from earlier drawing.
  bool applySet = false;
  auto applyClip = [&](const std::optional<PixelRect>& clip) {
    if (applySet && clip == applied) return;
    applied = clip;
    applySet = true;
    clip_ = clip;
    if (clip) {
      SDL_Rect r{clip->x, clip->y, clip->width, clip->height};
      SDL_RenderSetClipRect(renderer_, &r);
    } else {
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
  };
  auto [targetWidth, targetHeight] =
      target_ ? std::pair<int, int>{target_->width_, target_->height_} : OutputSize();
  std::size_t start = 0;  // the list's triangles before this command
  for (const DrawCommand& command : list.Commands()) {
    const std::size_t begin = start, triangles = command.indexCount / 3;
    start += triangles;
    // Commands follow each other in triangle order, so the rest lie past the range too.
    if (begin >= end) break;
    const std::size_t from = std::max(first, begin), to = std::min(end, start);
    // Skipped before Upload, so a command outside the range spends none of the frame's upload
    // budget.
    if (from >= to) continue;
    bool deferred = false;
    SDL_Texture* texture =
        !IsPlainWhite(command.texture.get()) ? Upload(*command.texture, &deferred) : nullptr;
    if (deferred) {
      uploadsPending_ = true;  // drawn once its pixels are up, in a later frame
      continue;
    }
    if (!texture && PixelsGone(command.texture.get())) continue;
    CommandGeometry geometry(list, command);
    // The index pointer moves past the triangles before the range, three indices each. In the
    // example above the first command starts at index 24 and draws 6 indices.
    geometry.indices += 3 * (from - begin);
    geometry.indexCount = static_cast<std::uint32_t>(3 * (to - from));
    // Without a hidden part, the count of one merely makes the loop run once: the band's rectangle
    // is not read and the command's own clip applies, which may be none.
    Bands bands;
    if (command.hidden)
      bands = Around(command.clip ? *command.clip : PixelRect{0, 0, targetWidth, targetHeight},
                     *command.hidden);
    else
      bands.count = 1;
    for (const PixelRect& band : bands) {
      applyClip(command.hidden ? std::optional<PixelRect>(band) : command.clip);
      if (software_)
        DrawSoftware(geometry, texture);
      else
        Geometry(geometry, 0, geometry.indexCount, texture);
      ++drawCalls_;
    }
  }
  // Leaves no clip behind to cut whatever is drawn next.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

// The accelerated renderers can keep the screen in a texture; the software renderer's scaled
// blits would sample differently when cut to an area.
bool SdlDevice::CanKeepScreen() const {
  return renderer_ && !software_ && backend_ != RenderBackend::HeadlessExact;
}

// Returns true when a kept texture of the right size exists. A new one has no usable content,
// hence the version step. After a failure kept_ is null, so the next call tries again even at the
// same size.
bool SdlDevice::MakeKeptTexture() {
  // The kept texture follows the screen's size (the window's drawable may change any frame).
  auto [w, h] = OutputSize();
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (kept_ && keptWidth_ == w && keptHeight_ == h) return true;
  if (kept_) SDL_DestroyTexture(kept_);
  kept_ = MakeTargetTexture(w, h);
  keptWidth_ = w;
  keptHeight_ = h;
  ++screenVersion_;
  if (!kept_) Log::Error(std::string("[Renderer] Cannot keep the screen: ") + SDL_GetError());
  return kept_ != nullptr;
}

void SdlDevice::KeepScreen(bool keep) {
  // What is asked may be refused, and then drawing goes directly to the screen. The order matters:
  // no texture is made when keeping is not wanted or not possible.
  keep = keep && CanKeepScreen() && MakeKeptTexture();
  // Switching moves screen drawing to a surface with other content, so what was known of the old
  // one no longer holds.
  if (keep != keepScreen_) ++screenVersion_;
  keepScreen_ = keep;
  // The kept texture may just have been replaced or switched off, so the binding is renewed. While
  // a target is set, the next SetTarget(nullptr) picks it up instead.
  if (!target_) SDL_SetRenderTarget(renderer_, ScreenTexture());
}

void SdlDevice::Redraw(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) {
  if (!renderer_) return;
  // Where targets cannot be drawn from, a target's redraw is left to the base class.
  if (target_ && !DrawsTargets()) {
    RenderDevice::Redraw(list, areas, clear);
    return;
  }
  if (!target_) {
    // The frame begins even with nothing to redraw, so Preload gets a new budget. The screen
    // counts as drawn only if some area has a size; otherwise Present can skip its copy.
    StartScreenFrame();
    for (const PixelRect& area : areas)
      if (area.width > 0 && area.height > 0) {
        ScreenDrawn();
        break;
      }
  }
  DrawAreas(list, areas, clear);
}

// Draws a frame into the kept texture while the screen is not being kept, so what is shown stays
// as it was. It refuses while the screen is kept, since that texture would then be the screen
// itself.
bool SdlDevice::DrawUnseen(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) {
  if (!renderer_ || target_ || keepScreen_ || !CanKeepScreen()) return false;
  // The kept texture is made here when needed: what it held before is not shown either way.
  const std::uint64_t version = screenVersion_;
  if (!MakeKeptTexture()) return false;
  screenVersion_ = version;
  StartScreenFrame();
  SDL_SetRenderTarget(renderer_, kept_);
  DrawAreas(list, areas, clear);
  SDL_SetRenderTarget(renderer_, ScreenTexture());
  // Tells the next Present that there is nothing new to show.
  drawnUnseen_ = true;
  return true;
}

// For each area, fills it with the clear colour and then draws the commands in list order, clipped
// to it. The caller binds the destination beforehand.
void SdlDevice::DrawAreas(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) {
  std::vector<int> picked;
  auto setClip = [&](const PixelRect& r) {
    SDL_Rect rect{r.x, r.y, r.width, r.height};
    SDL_RenderSetClipRect(renderer_, &rect);
  };
  for (const PixelRect& area : areas) {
    if (area.width <= 0 || area.height <= 0) continue;
    setClip(area);
    SDL_Rect fill{area.x, area.y, area.width, area.height};
    // Without blending, so a translucent clear colour replaces the old pixels rather than mixing
    // with them.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(renderer_, &fill);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // One pixel of margin keeps triangles that just touch the edge. An area at x = 10 of width 20
    // tests against 9 and 31: a triangle ending at 8.5 is dropped, one ending at 9 is kept.
    const float ax0 = static_cast<float>(area.x) - 1, ay0 = static_cast<float>(area.y) - 1;
    const float ax1 = static_cast<float>(area.x + area.width) + 1;
    const float ay1 = static_cast<float>(area.y + area.height) + 1;
    for (const DrawCommand& command : list.Commands()) {
      // Bounds without a size mean they are unknown, so such a command goes on to the test of each
      // triangle.
      const bool known = command.bounds.width > 0 && command.bounds.height > 0;
      if (known && !Overlaps(command.bounds, area)) continue;
      PixelRect reach = area;
      if (command.clip) reach = CommonPart(reach, *command.clip);
      if (reach.width <= 0 || reach.height <= 0) continue;
      // Only the triangles that reach into the area go to SDL.
      const CommandGeometry whole(list, command);
      picked.clear();
      for (std::uint32_t t = 0; t + 3 <= whole.indexCount; t += 3) {
        const RenderVertex &a = whole.Corner(t), &b = whole.Corner(t + 1), &c = whole.Corner(t + 2);
        // Compares bounding boxes only. A slanted triangle may pass without touching the area,
        // which costs a little work but no wrong pixels, since the clip cuts it.
        if (std::max({a.x, b.x, c.x}) < ax0 || std::min({a.x, b.x, c.x}) > ax1 ||
            std::max({a.y, b.y, c.y}) < ay0 || std::min({a.y, b.y, c.y}) > ay1)
          continue;
        picked.insert(picked.end(), whole.indices + t, whole.indices + t + 3);
      }
      // Comes before Upload, so a texture that no triangle here needs is not uploaded.
      if (picked.empty()) continue;
      bool deferred = false;
      SDL_Texture* texture =
          !IsPlainWhite(command.texture.get()) ? Upload(*command.texture, &deferred) : nullptr;
      if (deferred) {
        uploadsPending_ = true;
        continue;
      }
      if (!texture && PixelsGone(command.texture.get())) continue;
      CommandGeometry geometry = whole;
      // Points into `picked`, which the next command clears, so this geometry must be drawn before
      // then. The vertices stay those of the whole command, so the copied indices remain valid.
      geometry.indices = picked.data();
      geometry.indexCount = static_cast<std::uint32_t>(picked.size());
      Bands bands;
      if (command.hidden) {
        bands = Around(reach, *command.hidden);
      } else {
        bands.rects[0] = reach;
        bands.count = 1;
      }
      for (const PixelRect& band : bands) {
        setClip(band);
        Geometry(geometry, 0, geometry.indexCount, texture);
        ++drawCalls_;
      }
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

// A kept screen is copied when it changed or when `always` is set. Without one, a window simply
// presents its back buffer, and a headless device has nothing to do because its frame already
// holds the pixels.
void SdlDevice::Present(bool always) {
  if (!renderer_) return;
  if (keepScreen_ && kept_ && (keptChanged_ || always)) {
    // The kept screen is copied, unblended, to what is shown: the back buffer, or the headless
    // frame (so a headless frame costs what a window's does).
    SDL_SetRenderTarget(renderer_, frame_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Copied without blending so translucent pixels arrive unchanged; the usual mode is put back
    // afterwards.
    SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, kept_, nullptr, nullptr);
    SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_BLEND);
    keptChanged_ = false;
    if (backend_ == RenderBackend::Window) SDL_RenderPresent(renderer_);
    // Restores the binding that drawing expects, as the copy had switched to the shown frame.
    SDL_SetRenderTarget(renderer_, target_ ? target_->texture_ : ScreenTexture());
    return;
  }
  // Read and cleared together, so one unseen frame holds back at most one Present.
  const bool unseen = drawnUnseen_;
  drawnUnseen_ = false;
  if (backend_ != RenderBackend::Window) return;
  if (((keepScreen_ && kept_) || unseen) && !always) {
    // Nothing changed on what is shown: the window shows the last frame still (the loop waits
    // out the frame).
    return;
  }
  // The back buffer holds nothing of this frame: the next one is drawn whole.
  if (unseen) ++screenVersion_;
  SDL_RenderPresent(renderer_);
}

// The caller owns the target; the device keeps only a raw pointer in targets_ to remake its
// texture when needed. ~SdlTarget takes it out again through Forget.
std::unique_ptr<RenderTarget> SdlDevice::CreateTarget(int width, int height) {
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

// Reads from the current target or the screen and returns only the part inside it. Asking for
// {-10,5,30,20} of a 100 x 100 screen gives 20 x 20 pixels starting at (0,5), so callers must use
// the returned size. A failed read gives an empty buffer.
PixelBuffer SdlDevice::ReadPixels(PixelRect rect) {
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
  if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), out.width * 4) !=
      0) {
    Log::Error(std::string("[Renderer] Read-back failed: ") + SDL_GetError());
    return {};
  }
  return out;
}

void SdlDevice::Forget(SdlTarget* target) {
  targets_.erase(target);
  // ~SdlTarget destroys its texture right after this call, so a target still in use is first
  // swapped for the screen.
  if (target_ == target) SetTarget(nullptr);
}

// Drawing.

CommandGeometry::CommandGeometry(const DrawList& list, const DrawCommand& command)
    : vertices(list.Vertices().data() + command.firstVertex),
      vertexCount(static_cast<int>(command.vertexCount)),
      indices(list.Indices().data() + command.firstIndex),
      indexCount(command.indexCount) {}

// SDL checks every vertex it is handed on each call, so a call gets only its command's vertices.
void SdlDevice::Geometry(const CommandGeometry& g, std::uint32_t first, std::uint32_t count,
                         SDL_Texture* texture) {
  // `first` and `count` are in indices, not triangles. The indices count from the command's own
  // first vertex, because that is where the vertex pointer starts.
  if (count == 0 || g.vertexCount == 0) return;
  // Positions, colours and texture coordinates are interleaved, so each pointer strides by a whole
  // RenderVertex. SDL reads two floats from &x and from &u. A null texture draws in the vertex
  // colours alone.
  if (SDL_RenderGeometryRaw(renderer_, texture, &g.vertices[0].x, sizeof(RenderVertex),
                            reinterpret_cast<const SDL_Color*>(&g.vertices[0].color),
                            sizeof(RenderVertex), &g.vertices[0].u, sizeof(RenderVertex),
                            g.vertexCount, g.indices + first, static_cast<int>(count),
                            sizeof(int)) != 0) {
    Log::Error(std::string("[Renderer] Geometry refused: ") + SDL_GetError());
  }
}

void SdlDevice::Geometry(const std::vector<RenderVertex>& vertices, const std::vector<int>& indices,
                         SDL_Texture* texture) {
  // The address of the first element is taken below, so empty vectors must leave here.
  if (vertices.empty() || indices.empty()) return;
  if (SDL_RenderGeometryRaw(renderer_, texture, &vertices[0].x, sizeof(RenderVertex),
                            reinterpret_cast<const SDL_Color*>(&vertices[0].color),
                            sizeof(RenderVertex), &vertices[0].u, sizeof(RenderVertex),
                            static_cast<int>(vertices.size()), indices.data(),
                            static_cast<int>(indices.size()), sizeof(int)) != 0) {
    Log::Error(std::string("[Renderer] Geometry refused: ") + SDL_GetError());
  }
}

// Targets.

SdlTarget::~SdlTarget() {
  // A null device means it was destroyed first and its renderer took the texture along.
  if (device_) {
    device_->Forget(this);
    if (texture_) SDL_DestroyTexture(texture_);
  }
}

std::unique_ptr<RenderDevice> CreateWindowDevice(SDL_Window* window, bool vsync,
                                                 std::string* error) {
  auto device = std::make_unique<SdlDevice>();
  // On failure the half-made device is destroyed here, and the caller keeps the window.
  if (!device->InitWindow(window, vsync, error)) return nullptr;
  return device;
}

}  // namespace tintaro::sdl

namespace tintaro {

std::unique_ptr<RenderDevice> CreateHeadlessDevice(RenderBackend backend, HeadlessOptions options,
                                                   std::string* error) {
  auto device = std::make_unique<sdl::SdlDevice>();
  int w = std::max(options.width, 1), h = std::max(options.height, 1);
  // Stays false for the window backend and for values outside the switch, so those return null
  // too.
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
