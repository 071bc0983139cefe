// The renderer: CPU pixel buffers, textures, materials, draw lists, render targets with pixel
// read-back, and the drawing of UI canvases through a backend chosen at start-up (the window,
// headless pixel-exact, headless accelerated). Main thread only.
//
// Coordinates given to a draw list are screen pixels of the current target: origin at the top-left
// corner, y downwards. The canvas walk converts the UI's y-up canvas coordinates into them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/mesh.h"
#include "platform/pixel_buffer.h"

namespace tintaro {

class Canvas;  // platform/ui.h
class Graphic;
struct DrawItem;
struct CachedRange;
class Engine;

using TexturePtr = std::shared_ptr<Texture>;

// Textures and materials are the UI's (platform/mesh.h): a Texture with CPU pixels is uploaded
// by each backend on first use and again when its pixels version changes.

// A new texture holding `pixels`.
std::shared_ptr<PixelTexture> MakeTexture(const PixelBuffer& pixels);
// A copy of a texture's CPU pixels (empty when it has none), straight alpha.
PixelBuffer PixelsOf(const Texture& texture);
// Whether texels never change a vertex colour: no texture, or one opaque white texel. Backends
// draw such commands untextured (the GL renderers' cheaper path).
bool IsPlainWhite(const Texture* texture);

// The region material: Material::Kind::Region draws like the default and, over every triangle
// whose second texture coordinates (uv1) are not all zero, a highlight of diagonal stripes inside
// the texture's shape only (the texture's alpha masks it). The stripes are laid out in those
// coordinates (picture coordinates normalised by the picture width), so they run on across
// neighbouring regions and keep square proportions; they are a pattern of light and dark, not a
// hue, so they read for colour-blind players too. The material's `color` is the stripe colour
// (the untouched default, white, means the built-in dark slate); its `parameter` is the stripe
// period on screen in pixels (0: 16). The period in picture coordinates is the nearest power of
// two to that, so stripes keep a legible size at any zoom and change only by halving.
std::shared_ptr<Material> MakeRegionMaterial();
inline constexpr Rgba8 kDefaultHighlightColor = {40, 56, 96, 150};
inline constexpr float kDefaultStripePeriod = 16;

// Draw lists.

// A vertex in screen pixels of the target. The layout is fixed: backends hand it to SDL with
// strides, without copying.
struct RenderVertex {
  float x = 0, y = 0;
  Rgba8 color = {255, 255, 255, 255};
  float u = 0, v = 0;    // texture coordinates
  float u2 = 0, v2 = 0;  // second set (uv1): the region highlight's picture coordinates
};

// One backend call: consecutive indices with one texture and clip, over a range of the list's
// vertices of its own. Its indices count from `firstVertex`, so a backend hands over only
// `vertexCount` vertices, not the whole frame's.
struct DrawCommand {
  TexturePtr texture;  // null: untextured (vertex colour only)
  std::optional<PixelRect> clip;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;
  // The pixels its triangles may touch (inside its clip and the viewport); empty when unknown.
  PixelRect bounds;
  // Pixels that a later opaque cover paints over: a backend may leave them out (scissors).
  std::optional<PixelRect> hidden;
  // The texture's pixels version when the command was made, so that a later frame can tell
  // whether the same texture still shows the same texels.
  std::uint64_t textureVersion = 0;
};

// Triangles collected for one frame or one capture, batched: an item that shares the previous
// command's texture and clip extends it instead of starting a new call. Triangles wholly outside
// the visible area (the viewport, cut by the item's clip) are dropped as they are added, and so
// are the vertices only they use. An opaque rectangle that covers its whole visible area (a
// picture's background at high zoom) drops what it hides: earlier triangles that lie inside it.
class DrawList {
 public:
  // Adds a triangle list. Vertex alpha is multiplied by `alpha` (fade groups); the triangles are
  // dropped when `alpha` is 0 or the clip rectangle is empty. A Region material adds the highlight
  // geometry right after the item, generated only inside the visible area.
  void Add(std::span<const RenderVertex> vertices, std::span<const std::uint32_t> indices,
           const TexturePtr& texture, const Material* material = nullptr,
           std::optional<PixelRect> clip = std::nullopt, float alpha = 1);
  // The target's area: geometry outside it is culled. None (the default): only clips cull.
  void SetViewport(std::optional<PixelRect> viewport) { viewport_ = viewport; }
  // The colour every pixel of the target has before the list is drawn (a screen frame's clear
  // colour), or none. An opaque cover of exactly this colour that hides everything added before
  // it would only paint that colour again: it keeps only its edges that reach past its whole
  // pixels (a black picture background under the regions costs nothing then). Backends must
  // leave out the commands' hidden pixels for this, as the SDL devices do.
  void SetBackground(std::optional<Rgba8> colour) { background_ = colour; }
  void Clear();
  // Adds `other`'s commands after these, as they are (its culling, clips and hidden pixels).
  void Append(const DrawList& other);
  // Leaves out what was added so far under `covered`, as an opaque cover added now would; the
  // caller then draws every pixel of `covered` opaquely.
  void HideUnder(const PixelRect& covered) { Occlude(covered); }
  // Whether the last Add was a quad that paints every pixel of `area` opaquely.
  bool LastPaintsOpaquely(const PixelRect& area) const;
  // Moves everything by whole pixels (vertices, clips, bounds, hidden pixels and the viewport).
  void Translate(int dx, int dy);
  // The triangles of the first `end` commands.
  std::size_t CommandTriangles(std::size_t end) const;
  // Bytes its buffers hold, and bytes of them in use.
  std::size_t CapacityBytes() const;
  std::size_t UsedBytes() const;
  // Gives back what the buffers hold beyond what they use; the list stays as it is.
  void ShrinkToFit();

  const std::vector<RenderVertex>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  std::size_t TriangleCount() const { return indices_.size() / 3; }

 private:
  // The command that the next triangles of this texture and clip extend, opened when needed.
  DrawCommand& OpenCommand(const TexturePtr& texture, const std::optional<PixelRect>& clip);
  void CloseCommand(float x0, float y0, float x1, float y1);
  // Drops the triangles added so far that only touch pixels of `covered`; true when nothing
  // added so far draws on `covered` any more.
  bool Occlude(const PixelRect& covered);
  bool TrimOpenCommand(const PixelRect& covered);
  void AddHighlight(std::span<const RenderVertex> vertices, std::span<const std::uint32_t> indices,
                    const TexturePtr& texture, const Material& material,
                    const std::optional<PixelRect>& clip, float alpha);

  std::vector<RenderVertex> vertices_;
  std::vector<int> indices_;
  std::vector<DrawCommand> commands_;
  std::optional<PixelRect> viewport_;
  std::optional<Rgba8> background_;
  std::optional<PixelRect> lastCover_;
  std::optional<std::array<float, 4>> lastOpaque_;  // its box (x0, y0, x1, y1)
  // Where each vertex of the item being added went (-1: not yet used); reused across items.
  std::vector<int> remap_;
};

// The screen areas where `after` draws other pixels than `before` did, both drawn on a cleared
// `screen` in the same colour: the boxes of the triangles that one list has and the other has not
// (compared in draw order, so a triangle that only moved between others counts as changed). The
// areas are whole tiles and never overlap. Empty when both draw the same; none when so much
// changed that redrawing everything is as cheap.
std::optional<std::vector<PixelRect>> ChangedAreas(const DrawList& before, const DrawList& after,
                                                   const PixelRect& screen);

// Backends.

enum class RenderBackend {
  Window,               // SDL's accelerated renderer on the window, its software one as fallback
  HeadlessExact,        // the software renderer on a surface: bit-identical on every run, slow
  HeadlessAccelerated,  // the offscreen video driver with the accelerated renderer (software GL)
};

const char* RenderBackendName(RenderBackend backend);

// An off-screen image that can be drawn into and read back.
class RenderTarget {
 public:
  virtual ~RenderTarget() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// What a GPU reset took: the pixels of every render target (the kept screen included), or the
// whole device (every texture, uploads as well as targets).
enum class RenderLoss { Targets, Device };

// What a backend does. Created by the factories below (platform/sdl/).
class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  virtual RenderBackend Backend() const = 0;
  // The SDL renderer's name ("software", "opengl", ...).
  virtual std::string DriverName() const = 0;
  // Pixel size of the screen (the window's drawable size or the headless frame).
  virtual int OutputWidth() const = 0;
  virtual int OutputHeight() const = 0;
  // Headless backends: a new frame size. The window follows its own size.
  virtual void Resize(int width, int height) = 0;

  // Drawing goes to the target set last (null: the screen).
  virtual void SetTarget(RenderTarget* target) = 0;
  virtual RenderTarget* Target() const = 0;
  virtual void Clear(Rgba8 colour) = 0;
  virtual void Draw(const DrawList& list) = 0;
  // Shows the frame: a kept screen is copied to what is shown when it changed (the window then
  // also skips the swap of an unchanged frame unless `always`); the window swaps.
  virtual void Present(bool always = false) = 0;

  // A target of any size (at least 1 × 1), transparent black; null when the backend cannot.
  virtual std::unique_ptr<RenderTarget> CreateTarget(int width, int height) = 0;
  // Pixels of `rect` of the current target, clamped to it.
  virtual PixelBuffer ReadPixels(PixelRect rect) = 0;

  // Whether the screen can be kept: drawn into a texture of its own that keeps its pixels from one
  // frame to the next, so that a frame may redraw only the areas that changed (Redraw). Present
  // then copies it to what is shown.
  virtual bool CanKeepScreen() const { return false; }
  // Chooses for the frames to come whether the screen is the kept texture (true) or what is shown,
  // drawn directly (false, the default: a frame that redraws everything saves the copy).
  virtual void KeepScreen(bool keep) { (void)keep; }
  // Changes whenever something clears or draws on the kept screen or its size changes: a renderer
  // that finds it as it left it knows the kept screen still shows its last frame.
  virtual std::uint64_t ScreenVersion() const { return 0; }
  // Draws a frame of which only `areas` changed on a screen (or target) that still shows the last
  // one: each area is cleared to `clear` and gets the triangles of `list` that reach into it, cut
  // to it; the rest stays. A backend that cannot keep its screen draws everything.
  virtual void Redraw(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) {
    (void)areas;
    Clear(clear);
    Draw(list);
  }

  // Draws `areas` of a frame on the kept screen, as Redraw does, while the screen is drawn
  // directly and already shows that frame: what is shown stays as it is (the window does not swap
  // at the next Present unless `always`) and ScreenVersion() does not change. Once every area
  // holds the frame, KeepScreen(true) continues from it. False when the backend cannot.
  virtual bool DrawUnseen(const DrawList& list, std::span<const PixelRect> areas, Rgba8 clear) {
    (void)list;
    (void)areas;
    (void)clear;
    return false;
  }

  // Whether textures that are render targets (Texture::Target) of this device can be drawn.
  virtual bool DrawsTargets() const { return false; }
  // Draws triangles [first, end) of `list`, counted over its commands in order, as Draw draws
  // them: a list drawn in several such parts, one after another, gives what one Draw gives.
  virtual void DrawTriangles(const DrawList& list, std::size_t first, std::size_t end) {
    if (first == 0 && end >= list.TriangleCount()) Draw(list);
  }

  // Draw calls handed to the backend since the last Clear of the screen (or Redraw).
  virtual int DrawCalls() const = 0;
  // Whether the last screen frame left commands undrawn because their textures wait for their
  // turn to upload (a few frames after a level's atlases arrive).
  virtual bool UploadsPending() const { return false; }
  // Uploads `texture` ahead of its first draw, on the screen frame's upload budget, a band of
  // rows at a time: true when it is all up (or the backend needs no upload), false when the rest
  // waits for a later frame.
  virtual bool Preload(Texture&) { return true; }
  // The most texture bytes one screen frame uploads ahead of draws (Preload). A draw uploads what
  // it needs; beyond the budget (once the frame has uploaded something) it waits for a later frame.
  virtual std::int64_t UploadBytesPerFrame() const { return INT64_MAX; }
  // A fixed budget instead of the one the backend sets itself (0: its own again).
  virtual void SetUploadBytesPerFrame(std::int64_t bytes) { (void)bytes; }
  // The bytes of `texture` still to upload before it can be drawn (0 when it is up).
  virtual std::int64_t BytesToUpload(const Texture& texture) const {
    (void)texture;
    return 0;
  }

  // Told by the loop that the GPU lost `what` (phones lose their GL context routinely; desktop
  // drivers reset targets on resizes). The next screen frame is drawn whole; after a device loss
  // every texture is made again and uploaded from its CPU pixels, and a texture whose pixels were
  // released after upload is told (Texture::UploadLost) and not drawn until its owner writes
  // them again.
  virtual void Lost(RenderLoss what) { (void)what; }
  // Changes whenever render targets lose their pixels: an owner that keeps pixels in a target
  // from one frame to the next draws them again when it finds another value.
  virtual std::uint64_t TargetsGeneration() const { return 0; }
  // Tests only: spoils the pixels a real loss of `what` would (garbage where they were) and posts
  // the event SDL would send, for the loop to deliver (without SDL's event queue, as the exact
  // backend runs, the device is told at once).
  virtual void SpoilForTests(RenderLoss what) { (void)what; }
};

struct HeadlessOptions {
  int width = 1080;
  int height = 1920;
};

// Headless devices. On failure they return null and describe why in `error`.
std::unique_ptr<RenderDevice> CreateHeadlessDevice(RenderBackend backend, HeadlessOptions options,
                                                   std::string* error = nullptr);

// Makes `target` the device's target while the guard lives, then restores the previous one.
class RenderTargetScope {
 public:
  RenderTargetScope(RenderDevice& device, RenderTarget* target)
      : device_(device), previous_(device.Target()) {
    device_.SetTarget(target);
  }
  ~RenderTargetScope() { device_.SetTarget(previous_); }
  RenderTargetScope(const RenderTargetScope&) = delete;
  RenderTargetScope& operator=(const RenderTargetScope&) = delete;

 private:
  RenderDevice& device_;
  RenderTarget* previous_;
};

// The renderer.

// Draws the UI: every active canvas in draw order, each graphic's mesh transformed to screen
// pixels, fade-group alpha and clip masks applied, batched by texture and material.
class Renderer {
 public:
  explicit Renderer(std::unique_ptr<RenderDevice> device);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  RenderDevice& Device() { return *device_; }

  // Clears the screen and draws every active canvas of `engine` on it. A canvas in camera mode
  // whose camera is disabled or inactive is left out (it is drawn by captures only).
  void RenderFrame(Engine& engine, Rgba8 clear = {0, 0, 0, 255});
  // Draws one enabled canvas into `target`, cleared first; the canvas's screen pixels are the
  // target's pixels (origin at its bottom-left corner).
  void RenderCanvas(Canvas& canvas, RenderTarget& target, Rgba8 clear = {0, 0, 0, 0});
  // A new texture holding the pixels of `rect` of `target` (origin top-left).
  std::shared_ptr<PixelTexture> ReadBack(RenderTarget& target, PixelRect rect);
  // The screen's pixels (headless golden tests, the runner's PNGs).
  PixelBuffer ReadScreen();

  // Adds one canvas's triangles to `list` for a target of `width` × `height` pixels.
  void CollectCanvas(Canvas& canvas, int width, int height, DrawList& list);

  // Every frame drawn whole and directly, never only what changed, and every mesh transformed
  // whole, none cut to its triangles in view: the plain path, for comparisons and debugging.
  void DrawWholeFrames(bool whole) { wholeFrames_ = whole; }

  // The last frame's figures.
  const DrawList& LastList() const { return list_; }
  // Vertices the canvas walks transformed since the last screen frame began (a big mesh's
  // triangles off the target are skipped, see Graphic::TrianglesIn).
  std::size_t TransformedVertices() const { return transformed_; }
  // The screen pixels the last frame drew: the whole screen, only what changed, or none.
  std::int64_t LastDrawnPixels() const { return drawnPixels_; }
  // Bytes held by the frame's buffers (the draw lists of this frame and the last, and the
  // transformed vertices). They keep the size of the largest recent frame, and give it back
  // once frames have needed far less for a few seconds (a big picture left).
  std::size_t ScratchBytes() const;

  // Uploads `texture` in the coming frames before anything draws it: after each frame's own
  // uploads, as much as that frame's upload budget leaves, in the order asked. A texture let go
  // of before its turn is skipped. Content that is about to show (a level's atlases, while the
  // level still loads) is then drawn in the frame it appears instead of waiting for uploads.
  void Preload(const std::shared_ptr<Texture>& texture);
  // Whether `texture` still waits for its preload.
  bool Preloading(const Texture& texture) const;

  // A CachedView's subtree is drawn from a picture of itself kept in a target of the screen's
  // size, redrawn only where its triangles change, while it shows unfaded (accelerated devices).
  // Whether a view's first showing waits for its picture (drawn over a few frames).
  bool ViewsPending() const;
  // The bytes the kept view pictures hold on the device.
  std::int64_t ViewCacheBytes() const;
  // Lets every kept picture go (their pixels are lost with the device): they are drawn again.
  void DropViewCaches();
  // The most triangles a frame draws into a view's picture before it is whole.
  void SetViewBuildTriangles(std::size_t triangles) { viewBuildTriangles_ = triangles; }

 private:
  struct ViewCache;
  void AddItem(const DrawItem& item, int width, int height, DrawList& list);
  // Adds `range` to `list` from its picture, or its triangles as they are while the picture is
  // made or when it cannot be kept; false: add its items as usual.
  bool AddCachedView(const std::vector<DrawItem>& items, const CachedRange& range, int width,
                     int height, DrawList& list);
  // Draws the next part of the view's picture within the frame's triangle budget; true when the
  // picture is whole.
  bool BuildView(ViewCache& cache);
  // Turns the view's picture by a pan of (sx, sy) pixels and draws what comes into view.
  void ScrollView(ViewCache& cache, int sx, int sy);

  void RunPreloads();
  bool VisibleTriangles(Graphic& graphic, const Mesh& mesh, const Affine2& toScreen,
                        const std::optional<PixelRect>& clip, int width, int height);

  std::unique_ptr<RenderDevice> device_;
  // Transforms `count` vertices of `mesh` from `first` into scratchVertices_, as screen pixels.
  void TransformVertices(const Mesh& mesh, std::size_t first, std::size_t count, const Affine2& m,
                         int height);

  DrawList list_;
  DrawList previous_;  // the list of the frame before, kept to find what changed
  std::vector<DrawItem> scratchItems_;
  std::vector<RenderVertex> scratchVertices_;
  std::deque<std::weak_ptr<Texture>> preloads_;
  // The triangles of a mesh that reach into the visible area, and where each of its vertices
  // went in the scratch vertices (valid where its stamp is the current one).
  std::vector<std::uint32_t> visibleIndices_;
  std::vector<std::uint32_t> vertexStamp_, vertexSlot_;
  std::uint32_t stamp_ = 0;
  bool software_ = false;
  std::vector<std::uint32_t> scratchIndices_;
  // Frames in a row in which the buffers held far more than the frames used.
  int oversizedFrames_ = 0;
  void GiveBackScratch();
  std::size_t transformed_ = 0;
  bool wholeFrames_ = false;
  // The screen as the last frame left it (see RenderDevice::KeepScreen).
  struct Drawn {
    std::uint64_t screenVersion = 0;
    int width = 0, height = 0;
    Rgba8 clear{};
    bool kept = false;  // drawn on the kept screen
  };
  std::optional<Drawn> drawn_;
  // After a frame drawn directly, the kept screen is brought up to it in the still frames that
  // follow, a band at a time and unseen, instead of in one whole redraw: the bands still to draw,
  // and the screen version once none is left.
  std::vector<PixelRect> unseenBands_;
  std::optional<std::uint64_t> keptCaughtUp_;
  std::int64_t drawnPixels_ = 0;
  std::vector<CachedRange> scratchRanges_;
  std::unique_ptr<ViewCache> cache_;
  // Set while a screen frame collects its canvases: only they draw views from pictures.
  bool collectingScreen_ = false;
  Rgba8 frameClear_{0, 0, 0, 255};
  bool cacheSeen_ = false, cacheUsed_ = false;
  // Screen areas where the kept picture changed this frame.
  std::vector<PixelRect> cacheChanged_;
  std::size_t viewBuildTriangles_ = 6000;
};

}  // namespace tintaro
