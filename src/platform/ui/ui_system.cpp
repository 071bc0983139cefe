#include <algorithm>
#include <chrono>

#include "platform/ui.h"

namespace tintaro {

namespace {

// The frame's mesh stage rebuilds graphics nobody can see (under a fade group at alpha 0: a hidden
// screen) only while it has spent less than this, so a scene's first frame does not pay for every
// screen at once: the rest follow in later frames, at the latest when they show (a mesh read
// rebuilds it first, and visible graphics are always rebuilt in their frame).
constexpr std::chrono::microseconds kHiddenRebuildBudget{4000};

struct RebuildWalk {
  std::chrono::steady_clock::time_point deadline;
  bool TimeLeft() const { return std::chrono::steady_clock::now() < deadline; }
};

void RebuildDirtyGraphics(SceneObject& o, float parentAlpha, const RebuildWalk& walk) {
  if (!o.ActiveInHierarchy()) return;
  // The fade groups' alpha as the renderer applies it.
  float groupAlpha = 1;
  bool ignoresParents = false;
  o.ForEachComponent<FadeGroup>([&](FadeGroup& g, Component&) {
    if (!g.Enabled() || g.IsDestroying()) return;
    groupAlpha *= g.Alpha();
    ignoresParents = ignoresParents || g.IgnoreParentGroups();
  });
  const float alpha = ignoresParents ? groupAlpha : parentAlpha * groupAlpha;
  o.ForEachComponent<Graphic>([&](Graphic& g, Component&) {
    if (g.Enabled() && !g.IsDestroying() && g.IsDirty() && (alpha > 0 || walk.TimeLeft()))
      g.Rebuild();
  });
  for (std::size_t i = 0; i < o.ChildCount(); ++i)
    RebuildDirtyGraphics(o.Child(i), alpha, walk);
}

}  // namespace

UISystem::UISystem(Engine& engine) : engine_(engine) {
  hooks_.push_back(engine.AddHook(FrameStage::Input, [this] { RunInput(); }));
  hooks_.push_back(engine.AddHook(FrameStage::EventDispatch, [this] { RunEventDispatch(); }));
  hooks_.push_back(engine.AddHook(FrameStage::Layout, [this] { RunLayout(); }));
  hooks_.push_back(engine.AddHook(FrameStage::Meshes, [this] { RunMeshes(); }));
  input_.SetScreenSize(static_cast<int>(screenSize_.x), static_cast<int>(screenSize_.y));
  // Canvases built before the system existed.
  for (Canvas* c : engine.FindAll<Canvas>())
    if (c->Enabled()) AddCanvas(*c);
}

UISystem::~UISystem() {
  for (Engine::HookHandle h : hooks_)
    engine_.RemoveHook(h);
}

// Screen.
void UISystem::SetScreenSize(int width, int height) {
  screenSize_ = {static_cast<float>(width), static_cast<float>(height)};
  input_.SetScreenSize(width, height);
  for (Canvas* c : Canvases())
    c->UpdateScreen(screenSize_);
}

Rect UISystem::SafeArea() const {
  if (hasSafeArea_) return safeArea_;
  return {0, 0, screenSize_.x, screenSize_.y};
}

void UISystem::SimulateNotch(float top, float bottom) {
  SetSafeArea({0, bottom, screenSize_.x, screenSize_.y - top - bottom});
}

// Canvases.
std::vector<Canvas*> UISystem::Canvases() const {
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.Get();
    if (!c || c->IsDestroying() || !c->IsActiveAndEnabled()) continue;
    const SceneObject* parent = c->Object().Parent();
    if (parent && parent->GetComponentInParent<Canvas>()) continue;  // nested: drawn by its root
    out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void UISystem::AddCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
  for (const Ref<Canvas>& r : canvases_)
    if (r.Get() == &canvas) return;
  canvases_.push_back(&canvas);
  canvas.UpdateScreen(screenSize_);
}

void UISystem::RemoveCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.Get() == &canvas; });
}

// Frame stages.
void UISystem::RunInput() {
  input_.BeginFrame();
}
void UISystem::RunEventDispatch() {
  events_.Process(input_);
}

void UISystem::RunLayout() {
  for (Canvas* c : Canvases())
    c->UpdateScreen(screenSize_);
  RebuildLayouts();
}

void UISystem::RunMeshes() {
  RebuildGraphics(kHiddenRebuildBudget);
}

// Dirty tracking.
void UISystem::MarkLayoutDirty(RectTransform& root) {
  if (rebuildingLayout_) return;
  for (const Ref<RectTransform>& r : dirtyLayouts_)
    if (r.Get() == &root) return;
  dirtyLayouts_.push_back(&root);
}

void UISystem::RebuildLayouts() {
  std::vector<Ref<RectTransform>> dirty = std::move(dirtyLayouts_);
  dirtyLayouts_.clear();
  for (const Ref<RectTransform>& r : dirty)
    if (RectTransform* rt = r.Get(); rt && !rt->IsDestroying() && rt->Object().ActiveInHierarchy())
      RebuildLayout(*rt);
}

void UISystem::RebuildGraphics() {
  RebuildGraphics(std::chrono::hours(1));
}

void UISystem::RebuildGraphics(std::chrono::microseconds hiddenBudget) {
  const RebuildWalk walk{std::chrono::steady_clock::now() + hiddenBudget};
  for (Canvas* c : Canvases()) {
    const SceneObject* above = c->Object().Parent();
    RebuildDirtyGraphics(c->Object(), above ? FadeGroup::EffectiveAlpha(*above) : 1.0f, walk);
  }
}

}  // namespace tintaro
