// The renderer: the canvas walk that turns UI graphics into draw lists, frames and captures.
#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/render/view_cache.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

PixelRect ToPixelRect(const Rect& clip, int height) {
  int x0 = static_cast<int>(std::lround(clip.XMin()));
  int x1 = static_cast<int>(std::lround(clip.XMax()));
  int top = height - static_cast<int>(std::lround(clip.YMax()));
  int bottom = height - static_cast<int>(std::lround(clip.YMin()));
  return {x0, top, std::max(x1 - x0, 0), std::max(bottom - top, 0)};
}

std::int64_t PixelsIn(std::span<const PixelRect> areas) {
  std::int64_t pixels = 0;
  for (const PixelRect& r : areas)
    pixels += std::int64_t{r.width} * r.height;
  return pixels;
}

namespace {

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
