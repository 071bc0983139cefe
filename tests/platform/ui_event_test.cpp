#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

using testing::UISceneTest;

// Screen centre: canvas units equal pixels on the 1080x1920 screen.
constexpr Vec2 kCentre{540, 960};

class EventRouting : public UISceneTest {
 protected:
  Button& MakeButton(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size,
                     int& clicks) {
    RectTransform& rt = Box(name, parent, position, size);
    Button& b = rt.Object().AddComponent<Button>();
    b.onClick += [&clicks] { ++clicks; };
    return b;
  }
  // Records the events reaching an object through an event trigger.
  std::vector<std::string>& Record(SceneObject& o) {
    auto& trigger = o.AddComponent<EventTrigger>();
    using T = EventTrigger::EventType;
    const std::pair<T, const char*> types[] = {{T::PointerDown, "down"},   {T::PointerUp, "up"},
                                               {T::PointerClick, "click"}, {T::BeginDrag, "begin"},
                                               {T::Drag, "drag"},          {T::EndDrag, "end"}};
    for (const auto& [type, name] : types) {
      std::string n = name;
      trigger.Add(type, [this, n](PointerEventData& e) {
        events.push_back(n + std::to_string(e.pointerId));
      });
    }
    return events;
  }
  std::vector<std::string> events;
};

TEST_F(EventRouting, TopmostGraphicTakesThePress) {
  int back = 0, front = 0;
  MakeButton("back", nullptr, {0, 0}, {400, 400}, back);
  MakeButton("front", nullptr, {0, 0}, {100, 100}, front);  // later sibling: drawn on top
  Tap(kCentre);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  Tap(kCentre + Vec2{150, 0});  // only the back button is there
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 1);
  // A canvas with a higher sorting order is on top of everything in this one.
  SceneObject& overlay = Create("overlay");
  overlay.AddComponent<Canvas>().sortingOrder = 5;
  int top = 0;
  MakeButton("top", &overlay, {0, 0}, {50, 50}, top);
  Tap(kCentre);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(front, 1);
}

TEST_F(EventRouting, NonBlockingFadeGroupLetsThePointerThrough) {
  int back = 0, front = 0;
  MakeButton("back", nullptr, {0, 0}, {400, 400}, back);
  SceneObject& group = Rect("group", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0}).Object();
  auto& fade = group.AddComponent<FadeGroup>();
  MakeButton("front", &group, {0, 0}, {100, 100}, front);
  fade.SetBlocksRaycasts(false);
  Tap(kCentre);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 0);
  // Blocking again but not interactable: the front button takes the press and does nothing.
  fade.SetBlocksRaycasts(true);
  fade.SetInteractable(false);
  Tap(kCentre);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 0);
  fade.SetInteractable(true);
  Tap(kCentre);
  EXPECT_EQ(front, 1);
}

TEST_F(EventRouting, MaskedOutChildGetsNothing) {
  int back = 0, inside = 0, outside = 0;
  MakeButton("back", nullptr, {0, 0}, {1000, 1000}, back);
  SceneObject& viewport =
      Rect("viewport", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}).Object();
  viewport.AddComponent<Mask>();
  MakeButton("inside", &viewport, {0, 0}, {50, 50}, inside);
  MakeButton("outside", &viewport, {300, 0}, {50, 50}, outside);  // beyond the mask's right edge
  Tap(kCentre + Vec2{300, 0});
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(back, 1);  // the pointer reaches what is behind the clipped part
  Tap(kCentre);
  EXPECT_EQ(inside, 1);
  // The masked-out child is not drawn either.
  std::vector<DrawItem> items;
  canvas->CollectDrawItems(items);
  for (const DrawItem& item : items)
    if (item.graphic->Object().Name() == "outside") {
      EXPECT_TRUE(item.clipped);
      EXPECT_FALSE(item.clipRect.Contains(kCentre + Vec2{300, 0}));
    }
}

TEST_F(EventRouting, SmallMovementIsAClickLargeMovementIsADragAndNoClick) {
  int clicks = 0;
  Button& b = MakeButton("button", nullptr, {0, 0}, {300, 300}, clicks);
  Record(b.Object());
  ui.Events().dragThreshold = 10;
  Drag(kCentre, kCentre + Vec2{6, 0}, 3);
  EXPECT_EQ(clicks, 1);
  // The button comes first on the object and takes down, up and click; the trigger sees none.
  EXPECT_TRUE(events.empty());

  events.clear();
  Drag(kCentre, kCentre + Vec2{60, 0}, 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"begin0", "drag0", "drag0", "drag0", "end0"}));
}

TEST_F(EventRouting, EventsBubbleToTheFirstAncestorThatHandlesThem) {
  int clicks = 0;
  Button& parent = MakeButton("parent", nullptr, {0, 0}, {300, 300}, clicks);
  Box("label", &parent.Object(), {0, 0}, {100, 40});  // a plain graphic without handlers
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(parent.IsPressed() == false);
}

TEST_F(EventRouting, TwoPointersAreTrackedSeparately) {
  int left = 0, right = 0;
  MakeButton("left", nullptr, {-300, 0}, {200, 200}, left);
  MakeButton("right", nullptr, {300, 0}, {200, 200}, right);
  Vec2 l = kCentre + Vec2{-300, 0}, r = kCentre + Vec2{300, 0};
  Down(l, 0);
  Down(r, 1);
  Step();
  EXPECT_EQ(ui.Input().ActiveTouchCount(), 2);
  Move(r + Vec2{3, 3}, 1);  // small: still a click for pointer 1
  Up(l, 0);
  Step();
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
  Up(r + Vec2{3, 3}, 1);
  Step();
  EXPECT_EQ(right, 1);
  // Releasing over another control is no click for either.
  Down(l, 0);
  Down(r, 1);
  Step();
  Up(r, 0);
  Up(l, 1);
  Step();
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
}

TEST_F(EventRouting, OtherMouseButtonsAreRoutedButNeitherTouchesNorClicks) {
  int clicks = 0;
  Button& b = MakeButton("button", nullptr, {0, 0}, {300, 300}, clicks);
  std::vector<PointerEventData::Button> buttons;
  auto& own = b.Object().AddComponent<EventTrigger>();
  own.Add(EventTrigger::EventType::BeginDrag,
          [&](PointerEventData& e) { buttons.push_back(e.button); });
  ui.Input().PointerDown(kMouseRightPointerId, kCentre, PointerButton::Right);
  Step();
  EXPECT_EQ(ui.Input().TouchCount(), 0);
  EXPECT_FALSE(b.IsPressed());
  Move(kCentre + Vec2{50, 0}, kMouseRightPointerId);
  Up(kCentre + Vec2{50, 0}, kMouseRightPointerId);
  Step();
  EXPECT_EQ(buttons, (std::vector<PointerEventData::Button>{PointerButton::Right}));
  ui.Input().PointerDown(kMouseRightPointerId, kCentre, PointerButton::Right);
  Up(kCentre, kMouseRightPointerId);
  Step();
  EXPECT_EQ(clicks, 0);
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventRouting, TouchesAndKeysArePolledPerFrame) {
  InputSystem& in = ui.Input();
  Down({10, 20}, 3);
  in.KeyDown(kBackKey);
  in.TextInput("hé");
  Step();
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).id, 3);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
  EXPECT_TRUE(in.GetKey(Key::Escape));
  EXPECT_EQ(in.InputString(), "hé");
  Move({15, 20}, 3);
  in.KeyUp(kBackKey);
  Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vec2{5, 0}));
  EXPECT_FALSE(in.GetKey(Key::Escape));
  EXPECT_TRUE(in.GetKeyUp(Key::Escape));
  EXPECT_TRUE(in.InputString().empty());
  Up({15, 20}, 3);
  Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(in.TouchCount(), 0);
  EXPECT_EQ(in.FromWindowPixels(10, 20), (Vec2{10, 1900}));
}

TEST_F(EventRouting, ScrollViewTakesTheDragFromAButtonInsideIt) {
  RectTransform& view = Rect("view", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
  view.Object().AddComponent<Graphic>();
  view.Object().AddComponent<Mask>();
  auto& scroll = view.Object().AddComponent<ScrollRect>();
  RectTransform& content =
      Rect("content", &view.Object(), {0, 1}, {1, 1}, {0, 0}, {0, 2000}, {0.5f, 1});
  scroll.content = &content;
  scroll.horizontal = false;
  scroll.inertia = false;
  int clicks = 0;
  MakeButton("item", &content.Object(), {0, -150}, {200, 200}, clicks);
  std::vector<Vec2> changes;
  scroll.onValueChanged += [&](Vec2 p) { changes.push_back(p); };

  Vec2 item = content.LocalToScreen({0, -150});
  Drag(item, item + Vec2{0, 200}, 4);  // finger moves up: content scrolls down
  EXPECT_EQ(clicks, 0);
  // The drag begins at the first move past the threshold (50 px up); from there the content
  // follows the finger.
  EXPECT_NEAR(content.AnchoredPosition().y, 150, 1e-3);
  EXPECT_FALSE(changes.empty());
  EXPECT_LT(changes.back().y, 1.0f);
  // Programmatic position: normalized 0 is the bottom end.
  scroll.SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(content.AnchoredPosition().y, 1400, 1e-2);
  scroll.SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(content.AnchoredPosition().y, 0, 1e-2);
  // The wheel scrolls too.
  ui.Input().Wheel(kCentre, {0, -2});
  Step();
  EXPECT_NEAR(content.AnchoredPosition().y, 2 * scroll.scrollSensitivity, 1e-3);
  // Moving the content directly is reported in the late update, once.
  Step();
  changes.clear();
  content.SetAnchoredPosition({0, 700});
  Step(2);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0].y, 0.5f, 1e-4);
}

TEST_F(EventRouting, ScrollViewSpringsBackFromPastTheEdgeAndKeepsInertia) {
  RectTransform& view = Rect("view", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
  view.Object().AddComponent<Graphic>();
  auto& scroll = view.Object().AddComponent<ScrollRect>();
  RectTransform& content =
      Rect("content", &view.Object(), {0, 1}, {1, 1}, {0, 0}, {0, 2000}, {0.5f, 1});
  scroll.content = &content;
  scroll.horizontal = false;
  // Pull down past the top: elastic, less than the finger moved.
  Down(kCentre);
  Step();
  for (int i = 1; i <= 4; ++i) {
    Move(kCentre - Vec2{0, 60.0f * i});
    Step();
  }
  float pulled = content.AnchoredPosition().y;
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -230);
  Up(kCentre - Vec2{0, 240});
  StepSeconds(1.5);
  EXPECT_NEAR(content.AnchoredPosition().y, 0, 1.0);
  // A fling keeps moving after the release and slows down.
  Down(kCentre);
  Step();
  for (int i = 1; i <= 4; ++i) {
    Move(kCentre + Vec2{0, 40.0f * i});
    Step();
  }
  Up(kCentre + Vec2{0, 160});
  Step();
  float atRelease = content.AnchoredPosition().y;
  EXPECT_GT(scroll.Velocity().y, 0);
  StepSeconds(0.5);
  EXPECT_GT(content.AnchoredPosition().y, atRelease);
  float v = scroll.Velocity().y;
  StepSeconds(0.5);
  EXPECT_LT(scroll.Velocity().y, v);
}

}  // namespace
}  // namespace tintaro
