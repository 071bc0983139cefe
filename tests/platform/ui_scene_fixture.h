// A headless UI scene for tests: an engine with a UI system on a 1080x1920 screen, a screen
// overlay canvas and helpers to place rect transforms and to inject pointer input.
#pragma once

#include <string>

#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro::testing {

class UISceneTest : public SceneTest {
 protected:
  UISceneTest() {
    ui.SetScreenSize(1080, 1920);
    canvasObject = &Create("canvas");
    canvas = &canvasObject->AddComponent<Canvas>();
  }

  // A rect transform under `parent` (the canvas when null).
  RectTransform& Rect(const std::string& name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                      Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
    SceneObject& o = Create(name, parent ? parent : canvasObject);
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
  }
  // A centred rect with a plain graphic that takes pointer input.
  RectTransform& Box(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size) {
    RectTransform& rt = Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    rt.Object().AddComponent<Graphic>();
    return rt;
  }

  // Input, applied at the next frame.
  void Down(Vec2 p, int id = 0) { ui.Input().PointerDown(id, p); }
  void Move(Vec2 p, int id = 0) { ui.Input().PointerMove(id, p); }
  void Up(Vec2 p, int id = 0) { ui.Input().PointerUp(id, p); }
  void Tap(Vec2 p, int id = 0) {
    Down(p, id);
    Up(p, id);
    Step();
  }
  // A press, a straight movement in `steps` frames and a release.
  void Drag(Vec2 from, Vec2 to, int steps = 5, int id = 0) {
    Down(from, id);
    Step();
    for (int i = 1; i <= steps; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / steps), id);
      Step();
    }
    Up(to, id);
    Step();
  }

  UISystem& ui = engine.Services().ui.Emplace(engine);
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace tintaro::testing
