// Kept pictures of CachedViews: made, redrawn where they change, scrolled with a pan.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render.h"
#include "platform/render/view_cache.h"
#include "platform/ui.h"

namespace tintaro {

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

}  // namespace tintaro
