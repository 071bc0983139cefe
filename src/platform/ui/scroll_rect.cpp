/*
 * Moves a content rectangle behind a view by dragging, wheel, momentum and elastic edges. Bounds
 * measures the content in the view's space, CalculateOffset tells how far a proposed move would
 * have to be corrected, and MoveContent applies a position and reports it. Dragging places the
 * content relative to where the drag began, while LateUpdate samples that motion into a velocity
 * and lets it run on after release. OnBeginDrag must have accepted a pointer before OnDrag has any
 * effect.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/controls.h"

namespace tintaro {

namespace {
float& At(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

float RubberDelta(float overStretching, float viewSize) {
  // Without a view size there is nothing to scale the stretch by, and the division below would
  // fail.
  if (viewSize <= 0) return 0;
  float sign = overStretching < 0 ? -1.0f : 1.0f;
  // The result grows ever more slowly and stays below the view size. An overstretch of 100 in a
  // view of 200 gives 1 - 1 / 1.275, about 0.216, and so about 43 units.
  return (1 - (1 / ((std::abs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * sign;
}

// A critically damped spring towards `target`, as used for elastic edges.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // A step that would pass the target lands on it instead, and the velocity becomes zero.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0;
  }
  return output;
}
}  // namespace

RectTransform& ScrollRect::ViewRect() const {
  return viewport ? *viewport : RectT();
}

Vec2 ScrollRect::LocalPointer(Vec2 screen) const {
  return ViewRect().ScreenToLocal(screen);
}

void ScrollRect::Bounds(Rect& view, Rect& bounds) const {
  RectTransform& v = ViewRect();
  view = v.GetRect();
  // Without content the bounds equal the view, so nothing counts as hidden.
  if (!content) {
    bounds = view;
    return;
  }
  // Content may be scaled or rotated against the view, so its four corners are converted and
  // boxed.
  Affine2 toView = v.WorldToLocal() * content->LocalToWorld();
  Rect r = content->GetRect();
  Vec2 corners[4] = {toView.Apply({r.XMin(), r.YMin()}), toView.Apply({r.XMin(), r.YMax()}),
                     toView.Apply({r.XMax(), r.YMax()}), toView.Apply({r.XMax(), r.YMin()})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  // Content smaller than the view counts as view-sized, placed by its pivot.
  Vec2 size{x1 - x0, y1 - y0};
  Vec2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
  Vec2 pivot = content->Pivot();
  // Padding to the view's size means at most one edge of an axis can show a gap. With a view
  // height of 300, content height 100 and pivot y 1, the centre drops by 100 and the top edge
  // stays where it was.
  if (view.width - size.x > 0) {
    centre.x -= (view.width - size.x) * (pivot.x - 0.5f);
    size.x = view.width;
  }
  if (view.height - size.y > 0) {
    centre.y -= (view.height - size.y) * (pivot.y - 0.5f);
    size.y = view.height;
  }
  bounds = {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  // A zero offset means that no correction is needed.
  if (movementType == MovementType::Unrestricted || !content) return offset;
  Rect view, bounds;
  Bounds(view, bounds);
  if (horizontal) {
    // `delta` is a move not yet made. For a view of 0..100 and bounds of 0..300, a delta of 20
    // opens a gap on the left and gives -20, while -220 opens one on the right and gives 20. The
    // small tolerance keeps rounding errors from counting as gaps.
    float minOffset = view.XMin() - (bounds.XMin() + delta.x);
    float maxOffset = view.XMax() - (bounds.XMax() + delta.x);
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    float minOffset = view.YMin() - (bounds.YMin() + delta.y);
    float maxOffset = view.YMax() - (bounds.YMax() + delta.y);
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::MoveContent(Vec2 position) {
  if (!content) return;
  // A disabled axis keeps its present position, whatever the caller computed for it.
  if (!horizontal) position.x = content->AnchoredPosition().x;
  if (!vertical) position.y = content->AnchoredPosition().y;
  if (position == content->AnchoredPosition()) return;
  content->SetAnchoredPosition(position);
  // Recorded before the callback, so that LateUpdate does not report this move again and a
  // callback that moves the content leaves its newer position on record.
  reportedPosition_ = position;
  hasReported_ = true;
  onValueChanged(NormalizedPosition());
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
  if (!content) return;
  // Other movement types accept a position beyond the edge here; an elastic one is pulled back by
  // LateUpdate.
  if (movementType == MovementType::Clamped)
    position = position + CalculateOffset(position - content->AnchoredPosition());
  MoveContent(position);
}

// Normalized position.
Vec2 ScrollRect::NormalizedPosition() const {
  Rect view, bounds;
  Bounds(view, bounds);
  Vec2 p;
  for (int axis = 0; axis < 2; ++axis) {
    float viewMin = axis == 0 ? view.XMin() : view.YMin();
    float boundsMin = axis == 0 ? bounds.XMin() : bounds.YMin();
    float viewSize = axis == 0 ? view.width : view.height;
    float boundsSize = axis == 0 ? bounds.width : bounds.height;
    float value;
    // With nothing to scroll the division would be by almost zero, so the value is just one end or
    // the other.
    if (boundsSize - viewSize <= 0.001f)
      value = viewMin > boundsMin ? 1.0f : 0.0f;
    else
      value = (viewMin - boundsMin) / (boundsSize - viewSize);
    At(p, axis) = value;
  }
  return p;
}

void ScrollRect::SetNormalizedPosition(Vec2 value) {
  if (!content) return;
  Rect view, bounds;
  Bounds(view, bounds);
  Vec2 position = content->AnchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    float viewMin = axis == 0 ? view.XMin() : view.YMin();
    float boundsMin = axis == 0 ? bounds.XMin() : bounds.YMin();
    float hidden = (axis == 0 ? bounds.width - view.width : bounds.height - view.height);
    // The inverse of NormalizedPosition: 0.25 with 200 units hidden puts the bounds' minimum 50
    // below the view's. Values outside 0..1 are not clamped and place the content beyond its edge.
    float targetMin = viewMin - At(value, axis) * hidden;
    float next = At(position, axis) + targetMin - boundsMin;
    // Tiny differences leave the axis and its momentum alone. A real jump clears the momentum,
    // which would otherwise carry the content away from the requested place.
    if (std::abs(At(position, axis) - next) > 0.01f) {
      At(position, axis) = next;
      At(velocity_, axis) = 0;
    }
  }
  MoveContent(position);
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({NormalizedPosition().x, y});
}
void ScrollRect::SetHorizontalNormalizedPosition(float x) {
  SetNormalizedPosition({x, NormalizedPosition().y});
}

// Pointer input.
bool ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
  // Momentum ends here and not in OnBeginDrag, so gliding content stops even if no drag follows.
  velocity_ = {0, 0};
  return true;
}

bool ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!content || e.button != PointerButton::Left) return false;
  if (dragging_) return true;  // a second finger does not restart the drag
  dragging_ = true;
  dragPointer_ = e.pointerId;
  pointerStartLocal_ = LocalPointer(e.position);
  contentStartPosition_ = content->AnchoredPosition();
  return true;
}

bool ScrollRect::OnDrag(PointerEventData& e) {
  // Events of other pointers are answered as handled but move nothing.
  if (!dragging_ || e.pointerId != dragPointer_ || !content) return true;
  Vec2 pointerDelta = LocalPointer(e.position) - pointerStartLocal_;
  // Measured from the start of the drag, not added up per event, so edge corrections do not
  // accumulate and the content meets the pointer again on the way back.
  Vec2 position = contentStartPosition_ + pointerDelta;
  Vec2 offset = CalculateOffset(position - content->AnchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    Rect view, bounds;
    Bounds(view, bounds);
    // The position is already corrected to the edge; this lets part of the pull through. Dragged
    // 100 too far in a view of 200, the content shows about 43 units of it.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
  }
  MoveContent(position);
  return true;
}

bool ScrollRect::OnEndDrag(PointerEventData& e) {
  // The velocity is left as it is, for LateUpdate to continue the motion.
  if (e.pointerId == dragPointer_) {
    dragging_ = false;
    dragPointer_ = -1;
  }
  return true;
}

bool ScrollRect::OnScroll(PointerEventData& e) {
  if (!content) return false;
  Vec2 delta = e.scrollDelta;
  delta.y = -delta.y;  // the wheel turned away from the user moves the view up
  if (vertical && !horizontal) {
    // With one scrolling axis the stronger wheel component drives it, so a sideways wheel also
    // scrolls a vertical list.
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vec2 position = content->AnchoredPosition() + delta * scrollSensitivity;
  // Elastic content is held at the edge too, so a wheel step does not stretch it.
  if (movementType != MovementType::Unrestricted)
    position += CalculateOffset(position - content->AnchoredPosition());
  MoveContent(position);
  return true;
}

// Movement.
void ScrollRect::LateUpdate() {
  if (!content) return;
  // Unscaled time keeps scrolling alive while the game's time scale is zero.
  float dt = static_cast<float>(GetEngine().Time().unscaledDeltaTime);
  // The velocity estimate below divides by this.
  if (dt <= 0) return;
  Vec2 offset = CalculateOffset({0, 0});
  if (!dragging_ && (offset != Vec2{0, 0} || velocity_ != Vec2{0, 0})) {
    Vec2 position = content->AnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
        float speed = At(velocity_, axis);
        At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis),
                                        speed, elasticity, dt);
        // Speeds below one unit per second are cut to zero, so the motion comes to an end.
        if (std::abs(speed) < 1) speed = 0;
        At(velocity_, axis) = speed;
      } else if (inertia) {
        // The rate is the share of speed left after one second, whatever the frame rate: 0.25
        // leaves half after half a second.
        At(velocity_, axis) *= std::pow(decelerationRate, dt);
        if (std::abs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
        At(position, axis) += At(velocity_, axis) * dt;
      } else {
        At(velocity_, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped)
      position += CalculateOffset(position - content->AnchoredPosition());
    MoveContent(position);
  }
  if (dragging_ && inertia && hasPrev_) {
    Vec2 v = (content->AnchoredPosition() - prevPosition_) / dt;
    // Blending smooths uneven pointer events. At 60 frames a second each frame takes over about a
    // sixth of the new speed; from 0.1 seconds on it replaces the old one entirely.
    float k = std::min(1.0f, dt * 10);
    velocity_ = velocity_ + (v - velocity_) * k;
  }
  if (!horizontal) velocity_.x = 0;
  if (!vertical) velocity_.y = 0;
  // Kept up to date outside drags as well, so the first frame of a drag has a recent position to
  // measure from.
  prevPosition_ = content->AnchoredPosition();
  hasPrev_ = true;
  // Catches moves that did not go through MoveContent, such as a direct change of the content's
  // anchored position.
  if (hasReported_ && reportedPosition_ != prevPosition_) onValueChanged(NormalizedPosition());
  reportedPosition_ = prevPosition_;
  hasReported_ = true;
}

}  // namespace tintaro
