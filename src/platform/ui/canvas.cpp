/*
 * Scales canvases to the screen and walks their object trees to find what to draw and what a point
 * hits. Both walks start from RootState, which gathers what lies above the canvas, and pass a
 * WalkState down by value; Enter updates it at each object with the placement, fade groups and
 * masks found there. Drawing emits parents before children, so later items lie on top, and
 * RaycastAll reverses its hits to put the topmost first. FadeGroup's own functions answer the same
 * questions for a single object by walking upwards.
 */
#include <algorithm>
#include <cmath>

#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

// UIBehaviour.
RectTransform& UIBehaviour::RectT() const {
  return Object().GetOrAddComponent<RectTransform>();
}
UISystem* UIBehaviour::UI() const {
  return GetEngine().Services().ui.get();
}

// FadeGroup.
void FadeGroup::SetAlpha(float alpha) {
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}
void FadeGroup::SetInteractable(bool interactable) {
  // Setting the same value again returns here and spares the walk over the whole subtree in
  // Notify.
  if (interactable_ == interactable) return;
  interactable_ = interactable;
  Notify();
}
void FadeGroup::SetBlocksRaycasts(bool blocks) {
  blocksRaycasts_ = blocks;
}
void FadeGroup::SetIgnoreParentGroups(bool ignore) {
  if (ignoreParentGroups_ == ignore) return;
  ignoreParentGroups_ = ignore;
  Notify();
}

namespace {
// Walks the groups on `object` and its ancestors, nearest first, until one ignores its parents.
template <typename F>
void ForEachGroup(const SceneObject& object, F&& f) {
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    bool stop = false;
    o->ForEachComponent<FadeGroup>([&](FadeGroup& g, Component&) {
      if (!g.Enabled() || g.IsDestroying()) return;
      f(g);
      // The flag is acted on only after this object's groups have all been visited, so several
      // groups on one object all count, whatever their order.
      stop = stop || g.IgnoreParentGroups();
    });
    if (stop) return;
  }
}

}  // namespace

float FadeGroup::EffectiveAlpha(const SceneObject& object) {
  float a = 1;
  // Alphas multiply: 0.5 on the object and 0.5 on its parent give 0.25.
  ForEachGroup(object, [&](FadeGroup& g) { a *= g.alpha_; });
  return a;
}
bool FadeGroup::EffectiveInteractable(const SceneObject& object) {
  bool on = true;
  ForEachGroup(object, [&](FadeGroup& g) { on = on && g.interactable_; });
  return on;
}
bool FadeGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
  bool on = true;
  ForEachGroup(object, [&](FadeGroup& g) { on = on && g.blocksRaycasts_; });
  return on;
}

// Alpha and blocking are read live by the canvas walk; only interactability is pushed, because
// controls tint themselves by it.
void FadeGroup::Notify() {
  // Walks the object itself and everything below it with an explicit stack instead of recursion.
  // Behaviours are told only that something changed; they get no new value.
  std::vector<SceneObject*> stack{&Object()};
  while (!stack.empty()) {
    SceneObject& o = *stack.back();
    stack.pop_back();
    o.ForEachComponent<UIBehaviour>([](UIBehaviour& ui, Component&) {
      if (!ui.IsDestroying()) ui.OnFadeGroupChanged();
    });
    for (std::size_t i = 0; i < o.ChildCount(); ++i)
      stack.push_back(&o.Child(i));
  }
}

// Canvas.
void Canvas::UpdateScreen(Vec2 screen) {
  screenSize_ = screen;
  float s = constantScaleFactor;
  if (scaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 &&
      referenceResolution.y > 0 && screen.x > 0 && screen.y > 0) {
    // Blending the logarithms weighs both ratios evenly. With the width at 1 times and the height
    // at 4 times the reference and a match of 0.5, the logs 0 and 2 average to 1 and the scale is
    // 2; a plain average would give 2.5.
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    s = std::exp2(logW + (logH - logW) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
  }
  // Written as a negation so that NaN is caught as well as zero and negative values; the size
  // below is divided by s.
  if (!(s > 0)) s = 1;
  scaleFactor_ = s;
  RectTransform& rt = RectT();
  if (rt.ParentRect()) return;  // a nested canvas is placed by its parent
  rt.SetAnchors({0, 0}, {0, 0});
  rt.SetPivot({0.5f, 0.5f});
  rt.SetLocalRotation(0);
  rt.SetLocalScale(Vec3{s, s, 1});
  // The size is in canvas units and the local scale multiplies it back: a screen 1600 wide at
  // scale 2 gives 800 units that cover all 1600 pixels. With the pivot in the middle, half the
  // screen is the position that centres it.
  rt.SetSizeDelta(screen / s);
  rt.SetAnchoredPosition(screen / 2);
}

namespace {
// What an object inherits from those above it. Each call works on its own copy, so a change made
// for one branch never reaches its siblings.
struct WalkState {
  float alpha = 1;
  bool blocks = true;
  bool clipped = false;
  Rect clip;
  // The placement of the nearest rect transform above, carried down the walk.
  Affine2 world;
  Rect rect;
};

// Returns the upright box around the four transformed corners, so a rotated mask clips to its
// bounding box and not to its slanted edges.
Rect WorldBounds(const Affine2& m, const Rect& r) {
  const Vec2 c[4] = {m.Apply(r.Min()), m.Apply({r.XMin(), r.YMax()}), m.Apply(r.Max()),
                     m.Apply({r.XMax(), r.YMin()})};
  return Rect::Bounds(c);
}

// The world transform and rect of `o` from its parent's, or the parent's when `o` has no rect
// transform.
void Place(const SceneObject& o, const WalkState& parent, WalkState& s) {
  auto* rt = o.GetComponent<RectTransform>();
  // `s` began as a copy of the parent's state, so leaving it alone passes the parent's placement
  // on.
  if (!rt) return;
  s.world = parent.world * Affine2::TRS(rt->LocalPositionInParent(parent.rect), rt->LocalRotation(),
                                        {rt->LocalScale().x, rt->LocalScale().y});
  s.rect = rt->RectInParent(parent.rect);
}

// Applies the fade groups and the mask of `o` to the state its children see; returns the state
// for `o`'s own graphics in `self`.
WalkState Enter(const SceneObject& o, const WalkState& parent, WalkState& self, bool& drawOwn) {
  WalkState s = parent;
  Place(o, parent, s);
  drawOwn = true;
  bool ignored = false;
  float groupAlpha = 1;
  bool groupBlocks = true;
  o.ForEachComponent<FadeGroup>([&](FadeGroup& g, Component&) {
    if (!g.Enabled() || g.IsDestroying()) return;
    groupAlpha *= g.Alpha();
    groupBlocks = groupBlocks && g.BlocksRaycasts();
    ignored = ignored || g.IgnoreParentGroups();
  });
  // A group that ignores its parents replaces the inherited values: under a parent at 0.5, a group
  // at 0.8 gives 0.8 instead of 0.4.
  if (ignored) {
    s.alpha = groupAlpha;
    s.blocks = groupBlocks;
  } else {
    s.alpha *= groupAlpha;
    s.blocks = s.blocks && groupBlocks;
  }
  // Copied after the groups but before the masks: an object's own graphics fade with its groups,
  // while its own mask clips only its children.
  self = s;
  o.ForEachComponent<Mask>([&](Mask& m, Component&) {
    if (!m.Enabled() || m.IsDestroying()) return;
    Rect r = WorldBounds(s.world, s.rect);
    // Nested masks can only narrow the clip; the first one on the way down sets it.
    s.clip = s.clipped ? Rect::Intersect(s.clip, r) : r;
    s.clipped = true;
    drawOwn = drawOwn && m.showMaskGraphic;
  });
  return s;
}

void CollectDraw(const SceneObject& o, const WalkState& parent, std::vector<DrawItem>& out,
                 std::vector<CachedRange>* cached) {
  if (!o.ActiveInHierarchy()) return;
  WalkState self;
  bool drawOwn;
  WalkState children = Enter(o, parent, self, drawOwn);
  const CachedView* view = nullptr;
  if (cached)
    o.ForEachComponent<CachedView>([&](CachedView& v, Component&) {
      if (v.Enabled() && !v.IsDestroying()) view = &v;
    });
  // Remembers where this subtree's items begin. If `out` held 3 items and the subtree adds 4, the
  // cached range runs from 3 up to, but not including, 7. Ranges are added after the children are
  // done, so an inner cached view comes before the one around it.
  const std::size_t first = out.size();
  if (drawOwn && self.alpha > 0) {
    o.ForEachComponent<Graphic>([&](Graphic& g, Component&) {
      if (!g.Enabled() || g.IsDestroying()) return;
      if (self.clipped && (self.clip.width <= 0 || self.clip.height <= 0)) return;
      out.push_back(DrawItem{&g, self.world, self.alpha, self.clipped, self.clip});
    });
  }
  if (children.alpha > 0)
    for (std::size_t i = 0; i < o.ChildCount(); ++i)
      CollectDraw(o.Child(i), children, out, cached);
  if (view && out.size() > first)
    cached->push_back({view, first, out.size(), WorldBounds(self.world, self.rect)});
}

void CollectHits(const SceneObject& o, const WalkState& parent, Vec2 p,
                 std::vector<Graphic*>& out) {
  if (!o.ActiveInHierarchy()) return;
  WalkState self;
  bool drawOwn;
  WalkState children = Enter(o, parent, self, drawOwn);
  // Alpha plays no part in hit testing, so a fully faded graphic can still be hit unless a group
  // stops blocking.
  if (self.blocks && (!self.clipped || self.clip.Contains(p))) {
    o.ForEachComponent<Graphic>([&](Graphic& g, Component&) {
      if (!g.Enabled() || g.IsDestroying() || !g.raycastTarget) return;
      if (g.Raycast(p)) out.push_back(&g);
    });
  }
  if (!children.blocks) return;
  for (std::size_t i = 0; i < o.ChildCount(); ++i)
    CollectHits(o.Child(i), children, p, out);
}

WalkState RootState(const SceneObject& canvasObject) {
  // Groups and placement above the canvas still apply.
  WalkState s;
  // Starts at the parent because Enter applies the canvas object's own groups and placement;
  // starting at the canvas would count them twice.
  if (const SceneObject* p = canvasObject.Parent()) {
    s.alpha = FadeGroup::EffectiveAlpha(*p);
    s.blocks = FadeGroup::EffectiveBlocksRaycasts(*p);
    if (auto* rt = p->GetComponentInParent<RectTransform>()) {
      s.world = rt->LocalToWorld();
      s.rect = rt->GetRect();
    }
  }
  return s;
}
}  // namespace

void Canvas::CollectDrawItems(std::vector<DrawItem>& out) const {
  CollectDraw(Object(), RootState(Object()), out, nullptr);
}

void Canvas::CollectDrawItems(std::vector<DrawItem>& out, std::vector<CachedRange>& cached) const {
  CollectDraw(Object(), RootState(Object()), out, &cached);
}

void Canvas::RaycastAll(Vec2 screen, std::vector<Graphic*>& out) const {
  // Only the hits added by this call are reversed, so entries already in `out` keep their place.
  std::size_t first = out.size();
  CollectHits(Object(), RootState(Object()), screen, out);
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

void Canvas::OnEnable() {
  if (UISystem* ui = UI()) ui->AddCanvas(*this);
}
void Canvas::OnDisable() {
  if (UISystem* ui = UI()) ui->RemoveCanvas(*this);
}
void Canvas::OnDestroy() {
  if (UISystem* ui = UI()) ui->RemoveCanvas(*this);
}

// Safe area.
void ApplySafeArea(RectTransform& rect) {
  UISystem* ui = rect.GetEngine().Services().ui.get();
  Canvas* canvas = rect.Object().GetComponentInParent<Canvas>();
  if (!ui || !canvas) return;
  float s = canvas->ScaleFactor();
  if (!(s > 0)) s = 1;
  Rect safe = ui->SafeArea();
  float screenHeight = ui->ScreenSize().y;
  // The lower margin lifts the bottom edge and the upper margin lowers the top edge, so the
  // content stays inside the safe area.
  float bottom = safe.YMin() / s;
  float top = (screenHeight - safe.YMax()) / s;
  // Only the vertical offsets change. They are relative to the anchors, so the top margin goes in
  // negated to move that edge down.
  rect.SetOffsetMin({rect.OffsetMin().x, bottom});
  rect.SetOffsetMax({rect.OffsetMax().x, -top});
}

}  // namespace tintaro
