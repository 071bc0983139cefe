// The renderer's kept pictures of CachedViews (view_cache.cpp), and what the renderer's two
// files share. Inside the renderer only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/render.h"
#include "platform/ui.h"

namespace tintaro {

// A screen-space clip (origin bottom-left) as a target rectangle (origin top-left), with edges
// rounded to whole pixels.
PixelRect ToPixelRect(const Rect& clip, int height);
std::int64_t PixelsIn(std::span<const PixelRect> areas);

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

}  // namespace tintaro
