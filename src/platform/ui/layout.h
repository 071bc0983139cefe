// Automatic layout: layout elements (preferred sizes), layout groups (horizontal, vertical, grid)
// that place their children, the content size fitter, and the immediate rebuild. A layout marked
// dirty is rebuilt in the layout stage of the frame. Main thread only.
#pragma once

#include "platform/ui/core.h"

namespace tintaro {

// Sizes an object asks for in layouts. Values below 0 mean "no opinion".
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // Called children first, before the sizes along that axis are read.
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float MinWidth() const { return -1; }
  virtual float PreferredWidth() const { return -1; }
  virtual float FlexibleWidth() const { return -1; }
  virtual float MinHeight() const { return -1; }
  virtual float PreferredHeight() const { return -1; }
  virtual float FlexibleHeight() const { return -1; }
  // Among several elements on one object, the highest priority with an opinion wins.
  virtual int LayoutPriority() const { return 0; }
};

// Sets rect transforms during a layout rebuild: horizontal values first (parents before children),
// then vertical ones.
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  // Self controllers (fitters) size their own object and run before the object's other
  // controllers.
  virtual bool IsSelfController() const { return false; }
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  float Horizontal() const { return left + right; }
  float Vertical() const { return top + bottom; }
};

namespace layout {
// The effective sizes of an object: the highest-priority layout element's value (the largest among
// equal priorities), otherwise 0; the preferred size is never below the min size.
float MinSize(const SceneObject& object, int axis);
float PreferredSize(const SceneObject& object, int axis);
float FlexibleSize(const SceneObject& object, int axis);
// Rebuilds the layout of `rect`'s subtree now, so its values are final in this frame.
void ForceRebuildLayoutImmediate(RectTransform& rect);
// Marks the layout that contains `rect` for a rebuild in the layout stage: the outermost of
// `rect` and its ancestors that has a layout group.
void MarkLayoutForRebuild(RectTransform& rect);
}  // namespace layout

// Overrides the sizes of its object in layouts.
class LayoutElement : public UIBehaviour, public ILayoutElement {
 public:
  float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  bool ignoreLayout = false;
  int layoutPriority = 1;
  float MinWidth() const override { return minWidth; }
  float PreferredWidth() const override { return preferredWidth; }
  float FlexibleWidth() const override { return flexibleWidth; }
  float MinHeight() const override { return minHeight; }
  float PreferredHeight() const override { return preferredHeight; }
  float FlexibleHeight() const override { return flexibleHeight; }
  int LayoutPriority() const override { return layoutPriority; }
  // Applies changed values.
  void SetDirty();
};

// Base of layout groups: padding, alignment, the children it places (active, with a rect
// transform, not ignoring layout).
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutController {
 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  // Call after changing settings; rebuilds in the layout stage.
  void SetDirty();

  float MinWidth() const override { return total_[0][0]; }
  float PreferredWidth() const override { return total_[0][1]; }
  float FlexibleWidth() const override { return total_[0][2]; }
  float MinHeight() const override { return total_[1][0]; }
  float PreferredHeight() const override { return total_[1][1]; }
  float FlexibleHeight() const override { return total_[1][2]; }

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override { SetDirty(); }
  void OnChildrenChanged() override { SetDirty(); }
  void OnParentChanged() override { SetDirty(); }

  void CollectChildren();
  // Where a block of `requiredSpace` sits along `axis` inside the padded rect.
  float StartOffset(int axis, float requiredSpace) const;
  float AlignmentOnAxis(int axis) const;
  void SetTotals(int axis, float min, float preferred, float flexible);
  // Places a child: anchors at the top-left, `pos` from the top-left corner (down is positive
  // for the vertical axis), `size` along `axis`.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  static void SetChildAlongAxisKeepSize(RectTransform& child, int axis, float pos);

  std::vector<RectTransform*> children_;
  float total_[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  bool childControlWidth = false, childControlHeight = false;
  bool reverseArrangement = false;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

// Places children in a grid of fixed-size cells.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };  // which way cells fill first
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCells(0); }
  void SetLayoutVertical() override { SetCells(1); }

 private:
  void SetCells(int axis);
};

// Sizes its own rect transform to the min or preferred size of its layout content.
class ContentSizeFitter : public UIBehaviour, public ILayoutController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void SetDirty();

  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  bool IsSelfController() const override { return true; }

 protected:
  void OnEnable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override { SetDirty(); }

 private:
  void Fit(int axis);
};

}  // namespace tintaro
