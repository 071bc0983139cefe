/*
 * Turns anchors, pivot, anchored position and size delta into a local rectangle, a matrix and
 * world corners, and solves the same equations backwards for callers who think in offsets, edge
 * insets or world positions. Nothing computed is stored: each read climbs through the nearest
 * RectTransform ancestors, so a change above shows at the next read. Setters that can alter the
 * size pass through Changed, which tells this object's behaviours, then the descendants that
 * depend on the size, and then the parent's layout. SetParent has to take its world matrix before
 * the hierarchy changes.
 */
#include <cmath>

#include "platform/ui.h"

namespace tintaro {

namespace {
// Each axis has its own factor, and it is not clamped, so a pivot outside 0..1 extrapolates beyond
// the anchors.
Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
float& At(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
}  // namespace

// Layout values.
void RectTransform::SetAnchorMin(Vec2 v) {
  // An equal value stops here, so a callback that sets what is already set does not start another
  // round of notifications.
  if (anchorMin_ == v) return;
  anchorMin_ = v;
  Changed(true);
}
void RectTransform::SetAnchorMax(Vec2 v) {
  if (anchorMax_ == v) return;
  anchorMax_ = v;
  Changed(true);
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  if (anchorMin_ == min && anchorMax_ == max) return;
  anchorMin_ = min;
  anchorMax_ = max;
  Changed(true);
}
void RectTransform::SetPivot(Vec2 v) {
  if (pivot_ == v) return;
  pivot_ = v;
  Changed(true);
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
  if (anchoredPosition_ == v) return;
  anchoredPosition_ = v;
  // The size does not depend on the position, so no dimension change is announced.
  Changed(false);
}
void RectTransform::SetSizeDelta(Vec2 v) {
  if (sizeDelta_ == v) return;
  sizeDelta_ = v;
  Changed(true);
}
void RectTransform::SetLocalScale(Vec3 v) {
  if (localScale_ == v) return;
  localScale_ = v;
  Changed(false);
}
void RectTransform::SetLocalRotation(float degrees) {
  if (rotation_ == degrees) return;
  rotation_ = degrees;
  Changed(false);
}

Vec2 RectTransform::OffsetMin() const {
  // Distance from the lower anchor corner to the rectangle's lower-left corner; the parent's size
  // cancels out. With position 10, size delta 100 and pivot 0.5 on an axis, OffsetMin is -40 and
  // OffsetMax is 60.
  return anchoredPosition_ - Vec2::Scale(sizeDelta_, pivot_);
}
Vec2 RectTransform::OffsetMax() const {
  return anchoredPosition_ + Vec2::Scale(sizeDelta_, Vec2{1 - pivot_.x, 1 - pivot_.y});
}
void RectTransform::SetOffsetMin(Vec2 v) {
  // Moves the lower-left corner while OffsetMax stays put. Going from -40 to -30 in the example
  // above gives an offset of 10, size delta 90 and position 15, and 15 + 45 is still 60.
  Vec2 offset = v - OffsetMin();
  sizeDelta_ -= offset;
  anchoredPosition_ += Vec2::Scale(offset, Vec2{1 - pivot_.x, 1 - pivot_.y});
  Changed(true);
}
void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 offset = v - OffsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += Vec2::Scale(offset, pivot_);
  Changed(true);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int a = static_cast<int>(axis);
  RectTransform* parent = ParentRect();
  Vec2 parentSize = parent ? parent->GetRect().Size() : Vec2{0, 0};
  Vec2 sd = sizeDelta_;
  Vec2 span = anchorMax_ - anchorMin_;
  // Solves size = parent size * anchor span + size delta for the delta. In a parent 400 wide with
  // anchors 0 and 1, a size of 300 needs a delta of -100. Without a parent rect the delta is the
  // size itself.
  At(sd, a) = size - At(parentSize, a) * At(span, a);
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.0f : 0.0f;
  // Both anchors go to the same edge, so the span is zero and the size delta becomes the actual
  // size. The fields are written directly so that one notification covers the finished state.
  At(anchorMin_, axis) = anchor;
  At(anchorMax_, axis) = anchor;
  At(sizeDelta_, axis) = size;
  float pivot = At(pivot_, axis);
  // The position places the pivot, not the edge. For the right edge with inset 10, size 100 and
  // pivot 0.5 it is -60, so the rectangle runs from -110 to -10 relative to that edge.
  At(anchoredPosition_, axis) = end ? -inset - size * (1 - pivot) : inset + size * pivot;
  Changed(true);
}

void RectTransform::StretchToParent() {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  anchoredPosition_ = {0, 0};
  sizeDelta_ = {0, 0};
  Changed(true);
}

// Computed placement.
Rect RectTransform::GetRect() const {
  RectTransform* parent = ParentRect();
  return RectInParent(parent ? parent->GetRect() : Rect{});
}

Rect RectTransform::RectInParent(const Rect& parentRect) const {
  Vec2 size = Vec2::Scale(parentRect.Size(), anchorMax_ - anchorMin_) + sizeDelta_;
  // Local space has the pivot at its origin: a width of 200 with pivot 0.25 spans -50 to 150.
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec2 RectTransform::LocalPosition() const {
  RectTransform* parent = ParentRect();
  return LocalPositionInParent(parent ? parent->GetRect() : Rect{});
}

Vec2 RectTransform::LocalPositionInParent(const Rect& pr) const {
  // The parent's rectangle is in the parent's own pivot-centred space, so its minimum must be
  // added to reach the anchor reference point.
  Vec2 anchorRef = pr.Min() + Vec2::Scale(pr.Size(), Lerp(anchorMin_, anchorMax_, pivot_));
  return anchorRef + anchoredPosition_;
}

void RectTransform::SetLocalPosition(Vec2 p) {
  // The anchors' share of the local position is constant here, so shifting the anchored position
  // by the difference is enough.
  SetAnchoredPosition(anchoredPosition_ + (p - LocalPosition()));
}

Affine2 RectTransform::LocalMatrix() const {
  return Affine2::TRS(LocalPosition(), rotation_, {localScale_.x, localScale_.y});
}

Affine2 RectTransform::LocalToWorld() const {
  RectTransform* parent = ParentRect();
  return parent ? parent->LocalToWorld() * LocalMatrix() : LocalMatrix();
}

void RectTransform::SetWorldPosition(Vec2 p) {
  RectTransform* parent = ParentRect();
  Vec2 local = parent ? parent->WorldToLocal().Apply(p) : p;
  SetLocalPosition(local);
}

std::array<Vec2, 4> RectTransform::WorldCorners() const {
  Rect r = GetRect();
  Affine2 m = LocalToWorld();
  // Corner order is bottom-left, top-left, top-right, bottom-right, before rotation or mirroring.
  return {m.Apply({r.XMin(), r.YMin()}), m.Apply({r.XMin(), r.YMax()}),
          m.Apply({r.XMax(), r.YMax()}), m.Apply({r.XMax(), r.YMin()})};
}

Rect RectTransform::WorldRect() const {
  const std::array<Vec2, 4> c = WorldCorners();
  // The axis-aligned box around the corners, which is larger than the rectangle itself when it is
  // turned by, say, 45 degrees.
  return Rect::Bounds(c);
}

// Hierarchy.
RectTransform* RectTransform::ParentRect() const {
  // Objects without a RectTransform are passed over, so their own transforms play no part in the
  // placement.
  for (SceneObject* o = Object().Parent(); o; o = o->Parent())
    if (auto* rt = o->GetComponent<RectTransform>()) return rt;
  return nullptr;
}

void RectTransform::SetParent(SceneObject* parent, bool worldPositionStays, int index) {
  // Must be read before the move, because it is computed through the current parent.
  Affine2 world = LocalToWorld();
  Object().SetParent(parent, index);
  if (!worldPositionStays) return;
  RectTransform* p = ParentRect();
  Affine2 local = p ? p->LocalToWorld().Inverse() * world : world;
  // Scale is recovered from the lengths of the matrix's two axes. A shear, such as rotation under
  // an unevenly scaled parent can leave, does not fit into scale and rotation and is lost.
  float sx = std::sqrt(local.a * local.a + local.b * local.b);
  float sy = std::sqrt(local.c * local.c + local.d * local.d);
  // A negative determinant means the matrix mirrors; the flip is put on y, and the rotation is
  // then taken from the x axis.
  if (local.a * local.d - local.b * local.c < 0) sy = -sy;
  float rotation = std::atan2(local.b, local.a) * 180.0f / 3.14159265358979323846f;
  if (std::abs(rotation) < 1e-4f) rotation = 0;
  localScale_.x = sx;
  localScale_.y = sy;
  rotation_ = rotation;
  SetLocalPosition({local.tx, local.ty});
  Changed(false);
}

void RectTransform::NotifyDimensionsChanged() {
  SceneObject& o = Object();
  o.ForEachComponent<UIBehaviour>([](UIBehaviour& ui, Component&) {
    if (!ui.IsDestroying()) ui.OnRectTransformDimensionsChange();
  });
  for (std::size_t i = 0; i < o.ChildCount(); ++i) {
    SceneObject& child = o.Child(i);
    // A child with fixed anchors keeps its size when this rect changes.
    if (auto* rt = child.GetComponent<RectTransform>()) {
      // With equal anchors the walk stops at this child, so its descendants are not told either.
      // Different anchors on one axis are enough to continue.
      if (rt->anchorMin_ != rt->anchorMax_) rt->NotifyDimensionsChanged();
    } else {
      // ParentRect skips a plain object, so these grandchildren measure themselves against this
      // rectangle.
      for (std::size_t j = 0; j < child.ChildCount(); ++j)
        if (auto* grand = child.Child(j).GetComponent<RectTransform>())
          grand->NotifyDimensionsChanged();
    }
  }
}

void RectTransform::OnParentChanged() {
  NotifyDimensionsChanged();
  MarkParentLayout();
}

void RectTransform::OnChildrenChanged() {}

void RectTransform::OnEnable() {
  MarkParentLayout();
}
void RectTransform::OnDisable() {
  MarkParentLayout();
}

void RectTransform::Changed(bool dimensions) {
  // Position, scale and rotation need no work here, since matrices are computed when read.
  if (dimensions) {
    NotifyDimensionsChanged();
    MarkParentLayout();
  }
}

void RectTransform::MarkParentLayout() {
  // Layouts that place this object depend on its size and on whether it is active.
  RectTransform* parent = ParentRect();
  if (!parent) return;
  bool marked = false;
  parent->Object().ForEachComponent<LayoutGroup>([&](LayoutGroup& group, Component&) {
    // One SetDirty call is made even when the parent has several layout groups.
    if (!marked) group.SetDirty();
    marked = true;
  });
}

}  // namespace tintaro
