/*
 * Computes automatic UI layout in four tree walks: sizes are gathered children first and applied
 * parents first, for the horizontal axis and then again for the vertical. Groups collect their
 * children in the first walk and keep that list and their totals for the later ones, so the order
 * of the walks matters. A group reports its totals through the same element interface as an
 * explicit override, which is how nested groups size each other. A change outside a rebuild marks
 * the top of the chain of groups around it, while marks made during a rebuild are dropped.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/services.h"

namespace tintaro {

namespace {
// Axis 0 is horizontal and 1 vertical throughout, matching the first index of total_.
float At(const Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

bool Live(const Component& c) {
  return c.Enabled() && !c.IsDestroying();
}

// One live element with the flag is enough; a disabled one has no say.
bool IgnoresLayout(const SceneObject& o) {
  bool ignores = false;
  o.ForEachComponent<LayoutElement>(
      [&](LayoutElement& e, Component&) { ignores = ignores || (Live(e) && e.ignoreLayout); });
  return ignores;
}

// The highest-priority opinion among the object's layout elements.
float Property(const SceneObject& o, float (ILayoutElement::*get)() const, float fallback) {
  // Starting at INT_MIN lets negative priorities win too. With 50 at priority 1 and 80 at priority
  // 0 the result is 50; with both at priority 1 it is 80.
  int best = INT_MIN;
  float value = fallback;
  o.ForEachComponent<ILayoutElement>([&](ILayoutElement& e, Component& c) {
    if (!Live(c)) return;
    float v = (e.*get)();
    // Tested before the priority, so a high-priority element without an opinion does not hide a
    // lower one that has a value.
    if (v < 0) return;
    int p = e.LayoutPriority();
    if (p > best) {
      best = p;
      value = v;
    } else if (p == best) {
      value = std::max(value, v);
    }
  });
  return value;
}

bool HasLayoutGroup(const SceneObject& o) {
  bool found = false;
  o.ForEachComponent<LayoutGroup>([&](LayoutGroup& g, Component&) { found = found || Live(g); });
  return found;
}

// Visits the tree children first and skips inactive subtrees whole.
template <typename F>
void Calculate(SceneObject& o, F&& f) {
  if (!o.ActiveInHierarchy()) return;
  for (std::size_t i = 0; i < o.ChildCount(); ++i)
    Calculate(o.Child(i), f);
  // The object's own elements come after its children because a group sums up sizes that its
  // children must already have computed.
  o.ForEachComponent<ILayoutElement>([&](ILayoutElement& e, Component& c) {
    if (Live(c)) f(e);
  });
}

// Visits parents first, since a child group divides up the rect its parent has just given it.
template <typename F>
void Control(SceneObject& o, F&& f) {
  if (!o.ActiveInHierarchy()) return;
  std::vector<ILayoutController*> controllers;
  o.ForEachComponent<ILayoutController>([&](ILayoutController& ctl, Component& c) {
    if (Live(c)) controllers.push_back(&ctl);
  });
  // A fitter has to resize the object before a group on the same object places children inside it.
  // The stable partition keeps component order within both halves.
  std::stable_partition(controllers.begin(), controllers.end(),
                        [](ILayoutController* c) { return c->IsSelfController(); });
  for (ILayoutController* c : controllers)
    f(*c);
  for (std::size_t i = 0; i < o.ChildCount(); ++i)
    Control(o.Child(i), f);
}

// The horizontal axis is finished before vertical sizes are computed because a height can depend
// on the final width: a flexible grid derives its row count from the width of its rect.
void RunRebuild(RectTransform& root) {
  SceneObject& o = root.Object();
  Calculate(o, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
  Control(o, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
  Calculate(o, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
  Control(o, [](ILayoutController& c) { c.SetLayoutVertical(); });
}
}  // namespace

// Layout utilities.
namespace layout {
float MinSize(const SceneObject& o, int axis) {
  return Property(o, axis == 0 ? &ILayoutElement::MinWidth : &ILayoutElement::MinHeight, 0);
}
float PreferredSize(const SceneObject& o, int axis) {
  return std::max(
      MinSize(o, axis),
      Property(o, axis == 0 ? &ILayoutElement::PreferredWidth : &ILayoutElement::PreferredHeight,
               0));
}
float FlexibleSize(const SceneObject& o, int axis) {
  return Property(o, axis == 0 ? &ILayoutElement::FlexibleWidth : &ILayoutElement::FlexibleHeight,
                  0);
}

// Going through the UI system sets the flag that suppresses marking during the rebuild. Without a
// UI system no flag is needed, as MarkLayoutForRebuild then returns at once.
void ForceRebuildLayoutImmediate(RectTransform& rect) {
  if (UISystem* ui = rect.GetEngine().Services().ui.get())
    ui->RebuildLayout(rect);
  else
    RunRebuild(rect);
}

void MarkLayoutForRebuild(RectTransform& rect) {
  UISystem* ui = rect.GetEngine().Services().ui.get();
  // Groups and fitters mark themselves when their dimensions change, so a callback caused by the
  // rebuild's own writes would otherwise queue another rebuild.
  if (!ui || ui->RebuildingLayout()) return;
  RectTransform* root = &rect;
  // The climb ends at the first ancestor without a live group. For group A > plain B > group C >
  // rect, the root is C, not A.
  for (RectTransform* p = rect.ParentRect(); p && HasLayoutGroup(p->Object()); p = p->ParentRect())
    root = p;
  ui->MarkLayoutDirty(*root);
}
}  // namespace layout

void UISystem::RebuildLayout(RectTransform& root) {
  // The old value is restored instead of false, so a rebuild started inside another one leaves the
  // outer one's flag set.
  bool was = rebuildingLayout_;
  rebuildingLayout_ = true;
  RunRebuild(root);
  rebuildingLayout_ = was;
}

// LayoutElement.
void LayoutElement::SetDirty() {
  // A layout going away has nothing to rebuild (and RectT() would add a rect transform to it).
  if (IsDestroying()) return;
  layout::MarkLayoutForRebuild(RectT());
}

// LayoutGroup.
void LayoutGroup::SetDirty() {
  if (IsDestroying()) return;
  layout::MarkLayoutForRebuild(RectT());
}

// Refills the list that the other passes of the rebuild iterate. It holds raw pointers, so it is
// only good while those children exist and must be collected again in the next rebuild.
void LayoutGroup::CollectChildren() {
  children_.clear();
  SceneObject& o = Object();
  for (std::size_t i = 0; i < o.ChildCount(); ++i) {
    SceneObject& child = o.Child(i);
    if (!child.ActiveInHierarchy() || child.IsDestroying()) continue;
    auto* rt = child.GetComponent<RectTransform>();
    if (!rt || IgnoresLayout(child)) continue;
    children_.push_back(rt);
  }
}

// Relies on TextAnchor listing three columns per row, top row first. MiddleRight is 5, which gives
// 5 % 3 = 2, so 1.0 horizontally, and 5 / 3 = 1, so 0.5 vertically.
float LayoutGroup::AlignmentOnAxis(int axis) const {
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Takes the space without padding and adds the padding itself. With width 300, padding 10 left and
// 20 right, 170 required and centre alignment, the surplus is 100 and the offset 10 + 50 = 60. If
// the content is too large the surplus is negative, and centred content then sticks out on both
// sides.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required =
      requiredSpaceWithoutPadding + (axis == 0 ? padding.Horizontal() : padding.Vertical());
  float available = At(RectT().GetRect().Size(), axis);
  float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// The second index is 0 for min, 1 for preferred and 2 for flexible; the size getters read the
// same slots.
void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
  total_[axis][0] = min;
  total_[axis][1] = preferred;
  total_[axis][2] = flexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  child.SetInsetAndSizeFromParentEdge(
      axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// Uses the same SizeDelta that ChildSizes reports for an uncontrolled child, so measuring and
// placing agree.
void LayoutGroup::SetChildAlongAxisKeepSize(RectTransform& child, int axis, float pos) {
  SetChildAlongAxis(child, axis, pos, At(child.SizeDelta(), axis));
}

// HorizontalOrVerticalLayoutGroup.
namespace {
void ChildSizes(const RectTransform& child, int axis, bool control, bool forceExpand, float& min,
                float& preferred, float& flexible) {
  // Min and preferred are both the current size, so an uncontrolled child gets a cell no smaller
  // than itself when the group is short of space.
  if (!control) {
    min = At(child.SizeDelta(), axis);
    preferred = min;
    flexible = 0;
  } else {
    min = layout::MinSize(child.Object(), axis);
    preferred = layout::PreferredSize(child.Object(), axis);
    flexible = layout::FlexibleSize(child.Object(), axis);
  }
  // Force expand only raises the weight to at least 1; a child that asks for 3 keeps 3.
  if (forceExpand) flexible = std::max(flexible, 1.0f);
}
}  // namespace

// Computes the group's own totals from children_, which must have been collected earlier in the
// same rebuild.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding.Horizontal() : padding.Vertical();
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True on the cross axis: the width of a vertical group or the height of a horizontal one. There
  // the largest child counts; on the main axis the children add up.
  bool alongOtherAxis = isVertical ^ (axis == 1);
  for (RectTransform* child : children_) {
    float min, preferred, flexible;
    ChildSizes(*child, axis, control, expand, min, preferred, flexible);
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      // Each child adds one spacing, and the extra one is removed after the loop. Three children
      // of 50 with spacing 10 and padding 20 give 20 + 3 * 60 - 10 = 190.
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  // Without the empty check, a group with no children would report its padding less one spacing.
  if (!alongOtherAxis && !children_.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  // SetChildrenAlongAxis interpolates between the two totals and needs preferred to be no smaller
  // than min.
  totalPreferred = std::max(totalMin, totalPreferred);
  SetTotals(axis, totalMin, totalPreferred, totalFlexible);
}

// Needs the totals that CalcAlongAxis stored for the same axis, and the rect size the parent has
// already set.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = At(RectT().GetRect().Size(), axis);
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignment = AlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  float combinedPadding = axis == 0 ? padding.Horizontal() : padding.Vertical();
  float innerSize = size - combinedPadding;
  if (alongOtherAxis) {
    for (RectTransform* child : children_) {
      float min, preferred, flexible;
      ChildSizes(*child, axis, control, expand, min, preferred, flexible);
      // A child with an inner size of 200, min 50 and preferred 120 gets 120, or the full 200 if
      // it is flexible. With an inner size of 30 it still gets 50 and overflows. The inner max
      // keeps the upper bound from falling below the lower one, which std::clamp requires.
      float required = std::clamp(innerSize, min, std::max(min, flexible > 0 ? size : preferred));
      float start = StartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        // The child keeps its size and is aligned within its cell: a child of 100 in a cell of 200
        // moves by 50 when centred.
        float offsetInCell = (required - At(child->SizeDelta(), axis)) * alignment;
        SetChildAlongAxisKeepSize(*child, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding.left : padding.top;
  float multiplier = 0;
  float totalMin = total_[axis][0], totalPreferred = total_[axis][1],
        totalFlexible = total_[axis][2];
  // Space beyond the preferred total goes to flexible children by weight: a size of 400 with a
  // preferred total of 190 and weights adding up to 3 gives 70 per unit. With no weights the whole
  // block is aligned instead; its padding is taken off first because StartOffset adds it again.
  float surplus = size - totalPreferred;
  if (surplus > 0) {
    if (totalFlexible == 0)
      pos = StartOffset(axis, totalPreferred - combinedPadding);
    else if (totalFlexible > 0)
      multiplier = surplus / totalFlexible;
  }
  float minMaxLerp = 0;
  // Between the min and preferred totals all children grow by the same fraction: a size of 150
  // between 100 and 200 gives 0.5. Equal totals are skipped to avoid dividing by zero.
  if (totalMin != totalPreferred)
    minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
  // Reversed in a copy, so children_ keeps hierarchy order for the other passes.
  std::vector<RectTransform*> order = children_;
  if (reverseArrangement) std::reverse(order.begin(), order.end());
  for (RectTransform* child : order) {
    float min, preferred, flexible;
    ChildSizes(*child, axis, control, expand, min, preferred, flexible);
    float childSize = min + (preferred - min) * minMaxLerp + flexible * multiplier;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - At(child->SizeDelta(), axis)) * alignment;
      SetChildAlongAxisKeepSize(*child, axis, pos + offsetInCell);
    }
    pos += childSize + spacing;
  }
}

// Only the horizontal pass collects children, because it is the first of a rebuild; the vertical
// pass reuses the list.
void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  CollectChildren();
  CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
  CalcAlongAxis(1, false);
}
void HorizontalLayoutGroup::SetLayoutHorizontal() {
  SetChildrenAlongAxis(0, false);
}
void HorizontalLayoutGroup::SetLayoutVertical() {
  SetChildrenAlongAxis(1, false);
}

// Passing true makes axis 0 the cross axis here, so the width follows the widest child and the
// heights add up.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  CollectChildren();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
  CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() {
  SetChildrenAlongAxis(0, true);
}
void VerticalLayoutGroup::SetLayoutVertical() {
  SetChildrenAlongAxis(1, true);
}

// GridLayoutGroup.
namespace {
// Rounds up, so 7 cells in lines of 3 need 3 lines.
int CeilDiv(int a, int b) {
  return b <= 0 ? a : (a + b - 1) / b;
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  CollectChildren();
  int count = static_cast<int>(children_.size());
  int minColumns, preferredColumns;
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = std::max(1, constraintCount);
  } else if (constraint == Constraint::FixedRowCount) {
    minColumns = preferredColumns = CeilDiv(count, std::max(1, constraintCount));
  } else {
    // A flexible grid can shrink to one column but prefers a roughly square shape: 10 children
    // give ceil(3.16) = 4 columns.
    minColumns = 1;
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  }
  // Four columns of 100 with spacing 10 take 4 * 110 - 10 = 430 plus padding. The flexible value
  // of -1 means no opinion, so the grid itself asks for no extra space.
  SetTotals(0, padding.Horizontal() + (cellSize.x + spacing.x) * minColumns - spacing.x,
            padding.Horizontal() + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int count = static_cast<int>(children_.size());
  int minRows;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = CeilDiv(count, std::max(1, constraintCount));
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = std::max(1, constraintCount);
  } else {
    // The width was set in the horizontal pass. One spacing is added because the last column has
    // none after it: (320 + 10) / 110 gives 3 columns without padding. The 0.001 stops a rounding
    // error from losing a column that fits exactly.
    float width = RectT().GetRect().width;
    int cellCountX = std::max(
        1, static_cast<int>(std::floor((width - padding.Horizontal() + spacing.x + 0.001f) /
                                       (cellSize.x + spacing.x))));
    minRows = CeilDiv(count, cellCountX);
  }
  float minSpace = padding.Vertical() + (cellSize.y + spacing.y) * minRows - spacing.y;
  SetTotals(1, minSpace, minSpace, -1);
}

void GridLayoutGroup::SetCells(int axis) {
  if (axis == 0) {
    // Sizes are set with the positions in the vertical pass; here only the anchors and sizes.
    for (RectTransform* child : children_) {
      child->SetAnchors({0, 1}, {0, 1});
      child->SetSizeDelta(cellSize);
    }
    return;
  }
  int count = static_cast<int>(children_.size());
  Rect rect = RectT().GetRect();
  int cellCountX = 1, cellCountY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellCountX = std::max(1, constraintCount);
    if (count > cellCountX) cellCountY = CeilDiv(count, cellCountX);
  } else if (constraint == Constraint::FixedRowCount) {
    cellCountY = std::max(1, constraintCount);
    if (count > cellCountY) cellCountX = CeilDiv(count, cellCountY);
  } else {
    cellCountX = cellSize.x + spacing.x <= 0
                     ? INT_MAX
                     : std::max(1, static_cast<int>(std::floor(
                                       (rect.width - padding.Horizontal() + spacing.x + 0.001f) /
                                       (cellSize.x + spacing.x))));
    cellCountY = cellSize.y + spacing.y <= 0
                     ? INT_MAX
                     : std::max(1, static_cast<int>(std::floor(
                                       (rect.height - padding.Vertical() + spacing.y + 0.001f) /
                                       (cellSize.y + spacing.y))));
  }
  // Relies on the order of Corner: UpperRight is 1, giving X 1 and Y 0, and LowerLeft is 2, giving
  // X 0 and Y 1.
  int cornerX = static_cast<int>(startCorner) % 2;
  int cornerY = static_cast<int>(startCorner) / 2;
  int perMain, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    // perMain is how many cells fill a line before the next one starts. The actual counts cover
    // only occupied cells, so two children in a row with room for five are aligned as a block two
    // cells wide.
    perMain = cellCountX;
    actualX = std::clamp(cellCountX, 1, std::max(1, count));
    actualY = std::clamp(cellCountY, 1, std::max(1, CeilDiv(count, perMain)));
  } else {
    perMain = cellCountY;
    actualY = std::clamp(cellCountY, 1, std::max(1, count));
    actualX = std::clamp(cellCountX, 1, std::max(1, CeilDiv(count, perMain)));
  }
  Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x,
                actualY * cellSize.y + (actualY - 1) * spacing.y};
  Vec2 start{StartOffset(0, required.x), StartOffset(1, required.y)};
  for (int i = 0; i < count; ++i) {
    int x, y;
    if (startAxis == Axis::Horizontal) {
      x = i % perMain;
      y = i / perMain;
    } else {
      x = i / perMain;
      y = i % perMain;
    }
    // Mirrors within the occupied block: with three columns in use, column 0 becomes column 2.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    RectTransform& child = *children_[static_cast<std::size_t>(i)];
    SetChildAlongAxis(child, 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
    SetChildAlongAxis(child, 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

// ContentSizeFitter.
void ContentSizeFitter::SetDirty() {
  layout::MarkLayoutForRebuild(RectT());
}

// Reads the sizes that the elements on this same object, such as a group, computed in the pass
// just before. An unconstrained axis leaves the rect alone.
void ContentSizeFitter::Fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (mode == FitMode::Unconstrained) return;
  float size = mode == FitMode::MinSize ? layout::MinSize(Object(), axis)
                                        : layout::PreferredSize(Object(), axis);
  RectT().SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
}

}  // namespace tintaro
