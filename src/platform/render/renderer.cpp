// The renderer: the canvas walk that turns UI graphics into draw lists, frames and captures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/render.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// A screen-space clip (origin bottom-left) as a target rectangle (origin top-left), with edges
// rounded to whole pixels.
PixelRect ToPixelRect(const Rect& clip, int height) {
  int x0 = static_cast<int>(std::lround(clip.XMin()));
  int x1 = static_cast<int>(std::lround(clip.XMax()));
  int top = height - static_cast<int>(std::lround(clip.YMax()));
  int bottom = height - static_cast<int>(std::lround(clip.YMin()));
  return {x0, top, std::max(x1 - x0, 0), std::max(bottom - top, 0)};
}

// A camera canvas draws on the screen only while its camera (if it has one) is active and enabled;
// a capture draws it into a target whatever its camera does.
bool DrawsOnScreen(const Canvas& canvas) {
  if (canvas.renderMode != Canvas::RenderMode::ScreenSpaceCamera || !canvas.worldCamera)
    return true;
  return canvas.worldCamera->IsActiveAndEnabled();
}

}  // namespace

Renderer::Renderer(std::unique_ptr<RenderDevice> device) : device_(std::move(device)) {
  software_ = device_->DriverName() == "software";
}

Renderer::~Renderer() = default;

namespace {

// One vertex in screen pixels of a target `height` pixels tall.
void Transform(const UIVertex& source, const Affine2& m, int height, bool snap, RenderVertex& v) {
  v.x = m.a * source.position.x + m.c * source.position.y + m.tx;
  v.y = static_cast<float>(height) - (m.b * source.position.x + m.d * source.position.y + m.ty);
  v.color = {source.color.r, source.color.g, source.color.b, source.color.a};
  if (snap) {
    v.x = std::round(v.x);
    v.y = std::round(v.y);
  }
  v.u = source.uv0.x;
  v.v = source.uv0.y;
  v.u2 = source.uv1.x;
  v.v2 = source.uv1.y;
}

}  // namespace

void Renderer::TransformVertices(const Mesh& mesh, std::size_t first, std::size_t count,
                                 const Affine2& m, int height) {
  scratchVertices_.resize(count);
  transformed_ += count;
  // SDL's software renderer draws one-colour quads as scaled blits with whole-pixel source
  // rectangles: a quad at a fractional position or size loses texel rows (small text breaks up).
  // On it, vertices snap to whole pixels, which keeps glyphs at their native size.
  for (std::size_t i = 0; i < count; ++i)
    Transform(mesh.vertices[first + i], m, height, software_, scratchVertices_[i]);
}

namespace {

std::int64_t PixelsIn(std::span<const PixelRect> areas) {
  std::int64_t pixels = 0;
  for (const PixelRect& r : areas)
    pixels += std::int64_t{r.width} * r.height;
  return pixels;
}

// A view's picture: a target of the screen's size, drawn only pixel for pixel, opaque.
class ViewTexture final : public Texture {
 public:
  explicit ViewTexture(std::unique_ptr<RenderTarget> target) : target_(std::move(target)) {}
  int Width() const override { return target_->Width(); }
  int Height() const override { return target_->Height(); }
  RenderTarget* Target() const override { return target_.get(); }
  bool Opaque() const override { return true; }

 private:
  std::unique_ptr<RenderTarget> target_;
};

}  // namespace

// The picture of one CachedView: what `shown` draws within `area` on a screen cleared to `clear`,
// unfaded, at the screen's own pixel positions, so that drawing it 1:1 there gives the pixels that
// drawing `shown` gives (the view's first item covers the area opaquely, so nothing beneath shows
// through). A change in a few places is redrawn there in the picture; after a change all over (a
// pinch, a pan) the view is drawn directly, and once it stands still its picture is made again in
// a second target, a part a frame, then takes the first one's place.
struct Renderer::ViewCache {
  const CachedView* view = nullptr;  // compared only, never followed
  int width = 0, height = 0;
  Rgba8 clear{};
  std::uint64_t targets = 0;  // the device's TargetsGeneration() when made
  PixelRect area;
  std::shared_ptr<ViewTexture> front;  // holds `shown`; null until a picture is whole
  DrawList shown;
  std::shared_ptr<ViewTexture> back;  // being made of `building`
  DrawList building;
  std::size_t built = 0;  // triangles of `building` drawn into `back`
  DrawList fresh;         // this frame's triangles of the view, unfaded
  int held = 0;           // frames the view's showing waited for its picture
  // While only the view's content moves (a pan) the picture scrolls with it, kept as a ring:
  // screen pixel p of `area` shows its pixel area.origin + (p - area.origin + offset) mod
  // area.size, and only the strips coming into view are drawn into it. It is made again once the
  // view stands still.
  int offsetX = 0, offsetY = 0;
  bool exact = true;                      // not scrolled since it was made
  std::optional<Affine2> placed;          // the content's placement `front` shows
  std::optional<Affine2> buildingPlaced;  // and `building` was collected at
  std::optional<Affine2> lastPlacement;   // the content's placement in the last frame
  DrawList moved;                         // scratch: `fresh` moved into the ring
};

namespace {

int Mod(int a, int n) {
  return ((a % n) + n) % n;
}

// A run [from, from + length) of screen pixels along one axis of a ring `size` long starting at
// `start` and turned by `offset`, split where it wraps: each part with the shift from its screen
// pixels to the ring's.
struct Run {
  int from, length, shift;
};
int RingRuns(int start, int size, int offset, int from, int length, Run out[2]) {
  const int u = Mod(from - start + offset, size);
  const int first = std::min(length, size - u);
  out[0] = {from, first, start + u - from};
  if (first >= length) return 1;
  out[1] = {from + first, length - first, start - (from + first)};
  return 2;
}

bool SameScale(const Affine2& a, const Affine2& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d;
}

}  // namespace

// Calls `part(screenPart, dx, dy)` for each part of `rect` (inside the view's area) that lies in
// one piece of the ring, with the shift from its screen pixels to the picture's.
template <typename Part>
void ForRingParts(const PixelRect& area, int offsetX, int offsetY, const PixelRect& rect,
                  Part&& part) {
  Run xs[2], ys[2];
  const int nx = RingRuns(area.x, area.width, offsetX, rect.x, rect.width, xs);
  const int ny = RingRuns(area.y, area.height, offsetY, rect.y, rect.height, ys);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      if (xs[i].length > 0 && ys[j].length > 0)
        part(PixelRect{xs[i].from, ys[j].from, xs[i].length, ys[j].length}, xs[i].shift,
             ys[j].shift);
}

void Renderer::CollectCanvas(Canvas& canvas, int width, int height, DrawList& list) {
  // What lies outside the target costs nothing: the list culls it as it is added.
  const PixelRect target{0, 0, width, height};
  list.SetViewport(target);
  // Scratch kept across frames: a big picture's vertices would be allocated and freed (and their
  // pages faulted in) every frame.
  std::vector<DrawItem>& items = scratchItems_;
  std::vector<CachedRange>& ranges = scratchRanges_;
  items.clear();
  ranges.clear();
  if (collectingScreen_)
    canvas.CollectDrawItems(items, ranges);
  else
    canvas.CollectDrawItems(items);
  // Outer views first; a view inside another is drawn with it.
  std::sort(ranges.begin(), ranges.end(), [](const CachedRange& a, const CachedRange& b) {
    return a.first != b.first ? a.first < b.first : a.end > b.end;
  });
  std::size_t next = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    while (next < ranges.size() && ranges[next].first < i)
      ++next;
    if (next < ranges.size() && ranges[next].first == i) {
      cacheSeen_ = cacheSeen_ || (cache_ && ranges[next].view == cache_->view);
      if (AddCachedView(items, ranges[next], width, height, list)) {
        i = ranges[next].end - 1;
        continue;
      }
    }
    AddItem(items[i], width, height, list);
  }
}

void Renderer::AddItem(const DrawItem& item, int width, int height, DrawList& list) {
  Graphic& graphic = *item.graphic;
  const Mesh& mesh = graphic.GetMesh();
  if (mesh.Empty()) return;
  const Affine2& m = item.toScreen;
  std::optional<PixelRect> clip;
  if (item.clipped) clip = ToPixelRect(item.clipRect, height);
  std::shared_ptr<Texture> texture = graphic.MainTexture();
  const Material* material = graphic.GetMaterial().get();
  if (VisibleTriangles(graphic, mesh, m, clip, width, height)) {
    // Only the vertices of the triangles in view are transformed, packed in first-use order.
    if (vertexStamp_.size() < mesh.vertices.size()) {
      vertexStamp_.resize(mesh.vertices.size(), 0);
      vertexSlot_.resize(mesh.vertices.size());
    }
    if (++stamp_ == 0) {
      std::fill(vertexStamp_.begin(), vertexStamp_.end(), 0);
      stamp_ = 1;
    }
    scratchVertices_.clear();
    scratchIndices_.clear();
    for (std::uint32_t index : visibleIndices_) {
      if (index >= mesh.vertices.size()) continue;
      if (vertexStamp_[index] != stamp_) {
        vertexStamp_[index] = stamp_;
        vertexSlot_[index] = static_cast<std::uint32_t>(scratchVertices_.size());
        Transform(mesh.vertices[index], m, height, software_, scratchVertices_.emplace_back());
      }
      scratchIndices_.push_back(vertexSlot_[index]);
    }
    transformed_ += scratchVertices_.size();
    list.Add(scratchVertices_, scratchIndices_, texture, material, clip, item.alpha);
    return;
  }
  TransformVertices(mesh, 0, mesh.vertices.size(), m, height);
  list.Add(scratchVertices_, mesh.indices, texture, material, clip, item.alpha);
}

namespace {
// A view appearing (little of it shown before, much now: a level's picture) waits this many
// frames at most for its picture instead of costing one long frame, showing what it showed before.
constexpr int kMaxHeldFrames = 24;
}  // namespace

bool Renderer::AddCachedView(const std::vector<DrawItem>& items, const CachedRange& range,
                             int width, int height, DrawList& list) {
  if (cacheUsed_ || wholeFrames_ || !device_->DrawsTargets() || frameClear_.a != 255) return false;
  const PixelRect screen{0, 0, width, height};
  const PixelRect area = CommonPart(ToPixelRect(range.rect, height), screen);
  if (area.width <= 0 || area.height <= 0 || range.end > items.size()) return false;
  // The view fades as one (its screen's fade): its picture is drawn faded then.
  const float alpha = items[range.first].alpha;
  for (std::size_t i = range.first; i < range.end; ++i)
    if (items[i].alpha != alpha) return false;
  // Targets that lost their pixels (a GPU reset) are made again.
  if (!cache_ || cache_->view != range.view || cache_->width != width || cache_->height != height ||
      !(cache_->clear == frameClear_) || cache_->targets != device_->TargetsGeneration()) {
    cache_ = std::make_unique<ViewCache>();
    cache_->view = range.view;
    cache_->width = width;
    cache_->height = height;
    cache_->clear = frameClear_;
    cache_->targets = device_->TargetsGeneration();
  }
  ViewCache& c = *cache_;
  cacheSeen_ = true;
  DrawList& fresh = c.fresh;
  fresh.Clear();
  fresh.SetViewport(area);
  fresh.SetBackground(frameClear_);
  for (std::size_t i = range.first; i < range.end; ++i) {
    DrawItem unfaded = items[i];
    unfaded.alpha = 1;
    AddItem(unfaded, width, height, fresh);
    // The first item must hide everything beneath the area; else the view is drawn as usual.
    if (i == range.first && !fresh.LastPaintsOpaquely(area)) {
      cache_.reset();
      return false;
    }
  }
  cacheUsed_ = true;
  if (!(area == c.area)) {
    c.front.reset();
    c.back.reset();
    c.held = 0;
  }
  c.area = area;
  std::optional<Affine2> placement;
  if (const RectTransform* content = range.view->content.Get()) placement = content->LocalToWorld();
  bool draw = false;
  // Only the content moved, at the same scale: the picture scrolls by the move rounded to whole
  // pixels, and the strips that come into view are drawn into it at their true place. While it
  // moves the picture shows the content up to half a pixel from where it is, and the seams of the
  // strips may be that far apart (the pan of a frame is rarely whole pixels, and making it again
  // each frame would cost the frame the picture saves); once it stands still it is made again
  // exactly, in a frame or two. Changes elsewhere in the view while it moves show then too.
  const bool moved = placement && c.lastPlacement &&
                     (placement->tx != c.lastPlacement->tx || placement->ty != c.lastPlacement->ty);
  c.lastPlacement = placement;
  if (moved && c.front && c.placed && SameScale(*placement, *c.placed)) {
    const double dx = double(placement->tx) - c.placed->tx;
    const double dy = double(c.placed->ty) - placement->ty;  // screen rows run downwards
    if (std::fabs(dx) < area.width / 2.0 && std::fabs(dy) < area.height / 2.0) {
      const int sx = static_cast<int>(std::lround(dx)), sy = static_cast<int>(std::lround(dy));
      ScrollView(c, sx, sy);
      c.placed->tx += static_cast<float>(sx);
      c.placed->ty -= static_cast<float>(sy);
      c.exact = false;
      std::swap(c.shown, fresh);
      c.back.reset();
      c.held = 0;
      draw = true;
    }
  }
  std::optional<std::vector<PixelRect>> changed;
  if (!draw && c.front) changed = ChangedAreas(c.shown, fresh, screen);
  // Scrolled, and still since: shown as it is until it is made again.
  const bool scrolledStill = !draw && c.front && !c.exact && changed && changed->empty();
  if (!draw && c.front && c.exact) {
    // Most of it changed (a pan): drawn directly, cheaper than redrawing the picture and then
    // drawing it too.
    if (changed && 2 * PixelsIn(*changed) <= std::int64_t{area.width} * area.height) {
      if (!changed->empty()) {
        RenderTargetScope scope(*device_, c.front->Target());
        device_->Redraw(fresh, *changed, c.clear);
        cacheChanged_.insert(cacheChanged_.end(), changed->begin(), changed->end());
      }
      std::swap(c.shown, fresh);
      c.back.reset();
      c.held = 0;
      draw = true;
    }
  }
  if (!draw) {
    // A view appearing waits for its picture, showing what it showed before.
    const bool appearing = c.front && c.shown.TriangleCount() <= viewBuildTriangles_ / 4 &&
                           fresh.TriangleCount() > viewBuildTriangles_;
    const bool hold = (appearing || c.held > 0) && c.held < kMaxHeldFrames && c.front;
    std::optional<std::vector<PixelRect>> same;
    if (c.back) same = ChangedAreas(c.building, fresh, screen);
    if (!c.back || !same || !same->empty()) {
      // New or changed since: made from the start, once it stands still (at once while held).
      std::swap(c.building, fresh);
      c.buildingPlaced = placement;
      c.built = 0;
      if (!c.back) {
        std::unique_ptr<RenderTarget> target = device_->CreateTarget(width, height);
        if (!target) {
          cache_.reset();
          return false;
        }
        c.back = std::make_shared<ViewTexture>(std::move(target));
      }
      if ((hold || scrolledStill) && BuildView(c)) draw = true;
    } else if (BuildView(c)) {
      draw = true;
    }
    if (!draw && hold) {
      ++c.held;
      draw = true;
    }
    if (!draw) c.held = 0;
    if (!draw && scrolledStill) draw = true;
  }
  if (!draw) return false;
  // The picture 1:1, in up to four pieces while it is scrolled.
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  ForRingParts(area, c.offsetX, c.offsetY, area, [&](const PixelRect& part, int dx, int dy) {
    const float x0 = static_cast<float>(part.x), y0 = static_cast<float>(part.y);
    const float x1 = x0 + static_cast<float>(part.width);
    const float y1 = y0 + static_cast<float>(part.height);
    const float u0 = (x0 + dx) / w, v0 = (y0 + dy) / h;
    const float u1 = (x1 + dx) / w, v1 = (y1 + dy) / h;
    const RenderVertex quad[4] = {{x0, y0, {255, 255, 255, 255}, u0, v0},
                                  {x1, y0, {255, 255, 255, 255}, u1, v0},
                                  {x1, y1, {255, 255, 255, 255}, u1, v1},
                                  {x0, y1, {255, 255, 255, 255}, u0, v1}};
    static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    list.Add(quad, kQuad, c.front, nullptr, std::nullopt, alpha);
  });
  return true;
}

void Renderer::ScrollView(ViewCache& c, int sx, int sy) {
  const PixelRect& area = c.area;
  c.offsetX = Mod(c.offsetX - sx, area.width);
  c.offsetY = Mod(c.offsetY - sy, area.height);
  // The strips of the area whose content was not in view before.
  PixelRect strips[2];
  int count = 0;
  if (sx > 0) strips[count++] = {area.x, area.y, sx, area.height};
  if (sx < 0) strips[count++] = {area.x + area.width + sx, area.y, -sx, area.height};
  if (sy > 0) strips[count++] = {area.x, area.y, area.width, sy};
  if (sy < 0) strips[count++] = {area.x, area.y + area.height + sy, area.width, -sy};
  RenderTargetScope scope(*device_, c.front->Target());
  for (int i = 0; i < count; ++i)
    ForRingParts(area, c.offsetX, c.offsetY, strips[i], [&](const PixelRect& part, int dx, int dy) {
      c.moved = c.fresh;
      c.moved.Translate(dx, dy);
      const PixelRect there{part.x + dx, part.y + dy, part.width, part.height};
      device_->Redraw(c.moved, std::span<const PixelRect>(&there, 1), c.clear);
    });
  cacheChanged_.push_back(area);
}

bool Renderer::BuildView(ViewCache& c) {
  const std::size_t total = c.building.TriangleCount();
  std::size_t end = std::min(total, c.built + viewBuildTriangles_);
  // Textures still to upload wait for their preloads: the part stops before them.
  std::size_t start = 0;
  for (const DrawCommand& command : c.building.Commands()) {
    const std::size_t triangles = command.indexCount / 3;
    if (start >= end) break;
    if (start + triangles > c.built && command.texture &&
        device_->BytesToUpload(*command.texture) > 0) {
      if (!Preloading(*command.texture)) Preload(command.texture);
      end = std::max(start, c.built);
      break;
    }
    start += triangles;
  }
  {
    RenderTargetScope scope(*device_, c.back->Target());
    if (c.built == 0) device_->Clear(c.clear);
    device_->DrawTriangles(c.building, c.built, end);
  }
  c.built = std::max(end, c.built);
  if (c.built < total) return false;
  c.front = std::move(c.back);
  std::swap(c.shown, c.building);
  c.placed = c.buildingPlaced;
  c.offsetX = c.offsetY = 0;
  c.exact = true;
  c.built = 0;
  c.held = 0;
  cacheChanged_.push_back(c.area);
  return true;
}

bool Renderer::ViewsPending() const {
  return cache_ && cache_->held > 0;
}

std::int64_t Renderer::ViewCacheBytes() const {
  if (!cache_) return 0;
  return std::int64_t{4} * cache_->width * cache_->height *
         ((cache_->front ? 1 : 0) + (cache_->back ? 1 : 0));
}

void Renderer::DropViewCaches() {
  cache_.reset();
}

// Asks a big mesh's graphic for its triangles that reach into the visible part of the target
// (the viewport cut by the item's clip, widened so the draw list's own culling decides the edge),
// mapped back into the graphic's local space. False: draw them all.
bool Renderer::VisibleTriangles(Graphic& graphic, const Mesh& mesh, const Affine2& toScreen,
                                const std::optional<PixelRect>& clip, int width, int height) {
  constexpr std::size_t kMinIndices = 6 * 64;
  if (wholeFrames_ || mesh.indices.size() < kMinIndices) return false;
  // A mesh effect (an outline's copies) adds vertices the graphic does not know of.
  if (mesh.vertices.size() != graphic.PopulatedVertexCount()) return false;
  PixelRect visible{0, 0, width, height};
  if (clip) visible = CommonPart(visible, *clip);
  if (visible.width <= 0 || visible.height <= 0) return false;
  const double det = double(toScreen.a) * toScreen.d - double(toScreen.b) * toScreen.c;
  if (!(std::fabs(det) > 1e-12)) return false;
  const Affine2 toLocal = toScreen.Inverse();
  // Target pixels run downwards; the item's screen space upwards.
  const float x0 = static_cast<float>(visible.x) - 2,
              x1 = static_cast<float>(visible.x + visible.width) + 2;
  const float y0 = static_cast<float>(height - (visible.y + visible.height)) - 2;
  const float y1 = static_cast<float>(height - visible.y) + 2;
  const Vec2 corners[4] = {toLocal.Apply({x0, y0}), toLocal.Apply({x1, y0}),
                           toLocal.Apply({x0, y1}), toLocal.Apply({x1, y1})};
  const Rect area = Rect::Bounds(corners);
  if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) ||
      !std::isfinite(area.height))
    return false;
  visibleIndices_.clear();
  return graphic.TrianglesIn(mesh, area, visibleIndices_);
}

namespace {

// Bands the kept screen is brought up to date in, unseen, after a frame drawn directly: each
// costs about this share of a whole frame.
constexpr int kUnseenBands = 4;
constexpr int kBandAlign = 32;  // the tiles of the changed areas

// The screen cut into `kUnseenBands` rows, the last first (they are taken from the back).
std::vector<PixelRect> ScreenBands(int width, int height) {
  std::vector<PixelRect> bands;
  const int step = std::max((height / kUnseenBands + kBandAlign - 1) / kBandAlign * kBandAlign, 1);
  for (int y = 0; y < height; y += step)
    bands.push_back({0, y, width, std::min(step, height - y)});
  std::reverse(bands.begin(), bands.end());
  return bands;
}

// Adds to `out` the parts of `area` outside every band of `bands` (whole rows of the screen).
void AddOutsideBands(const PixelRect& area, const std::vector<PixelRect>& bands,
                     std::vector<PixelRect>& out) {
  std::vector<PixelRect> parts{area};
  for (const PixelRect& band : bands) {
    std::vector<PixelRect> next;
    for (const PixelRect& p : parts) {
      const int top = std::min(p.y + p.height, band.y),
                bottom = std::max(p.y, band.y + band.height);
      if (top > p.y) next.push_back({p.x, p.y, p.width, top - p.y});
      if (bottom < p.y + p.height) next.push_back({p.x, bottom, p.width, p.y + p.height - bottom});
    }
    parts = std::move(next);
  }
  out.insert(out.end(), parts.begin(), parts.end());
}

}  // namespace

namespace {
// The frame's buffers give back their memory once they have held more than this, and more than
// kOversized times what the frames used, for kOversizedFrames frames in a row (5 s at 60 Hz):
// after a 50,000-region picture they hold ~20 MB the home screen never fills, while a pause in
// a pan keeps them.
constexpr std::size_t kScratchKeptBytes = 4 << 20;
constexpr std::size_t kOversized = 8;
constexpr int kOversizedFrames = 300;

template <typename T>
std::size_t CapacityBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}
}  // namespace

std::size_t Renderer::ScratchBytes() const {
  return list_.CapacityBytes() + previous_.CapacityBytes() + CapacityBytes(scratchVertices_) +
         CapacityBytes(scratchIndices_) + CapacityBytes(visibleIndices_) +
         CapacityBytes(scratchItems_);
}

void Renderer::GiveBackScratch() {
  const std::size_t held = ScratchBytes();
  if (held <= kScratchKeptBytes || held <= kOversized * previous_.UsedBytes()) {
    oversizedFrames_ = 0;
    return;
  }
  if (++oversizedFrames_ < kOversizedFrames) return;
  oversizedFrames_ = 0;
  // The last frame's list is compared with this one: it keeps what it holds, at its size.
  list_.ShrinkToFit();
  previous_.ShrinkToFit();
  std::vector<RenderVertex>().swap(scratchVertices_);
  std::vector<std::uint32_t>().swap(scratchIndices_);
  std::vector<std::uint32_t>().swap(visibleIndices_);
  std::vector<DrawItem>().swap(scratchItems_);
}

void Renderer::RenderFrame(Engine& engine, Rgba8 clear) {
  const int width = device_->OutputWidth(), height = device_->OutputHeight();
  std::swap(list_, previous_);
  list_.Clear();
  GiveBackScratch();
  // The screen is cleared to `clear` before the list is drawn (whole, or area by area), so what
  // would paint that colour over nothing else need not be drawn.
  list_.SetBackground(wholeFrames_ ? std::nullopt : std::optional<Rgba8>(clear));
  transformed_ = 0;
  frameClear_ = clear;
  cacheSeen_ = cacheUsed_ = false;
  cacheChanged_.clear();
  collectingScreen_ = true;
  if (UISystem* ui = engine.Services().ui.get())
    for (Canvas* canvas : ui->Canvases())
      if (canvas && DrawsOnScreen(*canvas)) CollectCanvas(*canvas, width, height, list_);
  collectingScreen_ = false;
  // A view no longer drawn (its screen hidden, the level left) lets its picture go.
  if (!cacheSeen_) cache_.reset();
  // A frame much like the last one (changed in a few areas, or not at all) is drawn on the kept
  // screen, which Present copies to what is shown; the frames after it then redraw only what
  // changes. A frame that changed all over (a pan, a pinch) is drawn directly and saves the copy.
  const PixelRect whole{0, 0, width, height};
  std::optional<std::vector<PixelRect>> changed;
  if (!wholeFrames_ && drawn_ && device_->CanKeepScreen() && drawn_->width == width &&
      drawn_->height == height && drawn_->clear == clear && !device_->UploadsPending())
    changed = ChangedAreas(previous_, list_, whole);
  // Where a view's picture changed, the screen shows it again (its quad itself stays the same).
  if (changed) changed->insert(changed->end(), cacheChanged_.begin(), cacheChanged_.end());
  const bool asLeft = drawn_ && drawn_->screenVersion == device_->ScreenVersion();
  if (!changed || !asLeft) {
    unseenBands_.clear();
    keptCaughtUp_.reset();
  }
  // After a frame drawn directly the kept screen lags behind. Still frames bring it up to date a
  // band at a time, unseen, rather than redrawing it whole and copying it in one frame (the
  // costliest frame of all after a screen change); a change meanwhile is drawn on it with the
  // bands still left, and then shown.
  if (changed && !unseenBands_.empty()) {
    if (changed->empty()) {
      const PixelRect band = unseenBands_.back();
      unseenBands_.pop_back();
      if (device_->DrawUnseen(list_, std::span<const PixelRect>(&band, 1), clear)) {
        drawnPixels_ = std::int64_t{band.width} * band.height;
        if (unseenBands_.empty()) keptCaughtUp_ = device_->ScreenVersion();
        drawn_ = Drawn{device_->ScreenVersion(), width, height, clear, false};
        RunPreloads();
        return;
      }
      unseenBands_.clear();
    } else {
      std::vector<PixelRect> areas = unseenBands_;
      for (const PixelRect& r : *changed)
        AddOutsideBands(r, unseenBands_, areas);
      unseenBands_.clear();
      *changed = std::move(areas);
      keptCaughtUp_ = device_->ScreenVersion();
    }
  }
  // The kept screen holds the last frame: drawn on it unseen, or the last frame was drawn on it.
  const bool keptHolds =
      changed &&
      ((keptCaughtUp_ && *keptCaughtUp_ == device_->ScreenVersion()) || (drawn_->kept && asLeft));
  keptCaughtUp_.reset();
  device_->KeepScreen(changed.has_value());
  RenderTargetScope screen(*device_, nullptr);
  if (keptHolds) {
    device_->Redraw(list_, *changed, clear);
    drawnPixels_ = PixelsIn(*changed);
  } else {
    device_->Clear(clear);
    device_->Draw(list_);
    drawnPixels_ = std::int64_t{width} * height;
    if (!changed && !wholeFrames_ && device_->CanKeepScreen())
      unseenBands_ = ScreenBands(width, height);
  }
  drawn_ = Drawn{device_->ScreenVersion(), width, height, clear, changed.has_value()};
  RunPreloads();
}

void Renderer::Preload(const std::shared_ptr<Texture>& texture) {
  if (!texture) return;
  texture->preloadAsked = true;
  preloads_.push_back(texture);
}

bool Renderer::Preloading(const Texture& texture) const {
  for (const std::weak_ptr<Texture>& waiting : preloads_)
    if (std::shared_ptr<Texture> queued = waiting.lock(); queued.get() == &texture) return true;
  return false;
}

void Renderer::RunPreloads() {
  while (!preloads_.empty()) {
    std::shared_ptr<Texture> texture = preloads_.front().lock();
    if (texture && !device_->Preload(*texture)) return;  // the budget is spent: next frame
    preloads_.pop_front();
  }
}

void Renderer::RenderCanvas(Canvas& canvas, RenderTarget& target, Rgba8 clear) {
  RenderTargetScope scope(*device_, &target);
  DrawList list;
  CollectCanvas(canvas, target.Width(), target.Height(), list);
  device_->Clear(clear);
  device_->Draw(list);
}

std::shared_ptr<PixelTexture> Renderer::ReadBack(RenderTarget& target, PixelRect rect) {
  RenderTargetScope scope(*device_, &target);
  return MakeTexture(device_->ReadPixels(rect));
}

PixelBuffer Renderer::ReadScreen() {
  RenderTargetScope screen(*device_, nullptr);
  return device_->ReadPixels({0, 0, device_->OutputWidth(), device_->OutputHeight()});
}

}  // namespace tintaro
