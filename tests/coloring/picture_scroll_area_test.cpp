// The gesture state machine of the picture view, driven by injected pointer input: taps, holds,
// pans, pinches, the edge clamp, the zoom animation, and the desktop wheel and right-button drag.
#include "coloring/picture_scroll_area.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro::testing {
namespace {

// Injects pointer events into a PictureScrollArea and checks its state, zoom, content position and
// the events it raises. The fixture puts a 400 x 400 content in an area of the same size, so the
// content has no room to move until a test zooms in. Handlers connected in the constructor record
// clicks, zooms, moves and drags for the expectations. Input takes effect when a frame is stepped:
// the helpers send one event and step once, while tests that need several events in one frame use
// ui.Input() directly.
constexpr float kSize = 400;

class PictureScrollAreaTest : public SceneTest {
 protected:
  PictureScrollAreaTest() {
    ui.SetScreenSize(static_cast<int>(kSize), static_cast<int>(kSize));
    Canvas& canvas = Create("canvas").AddComponent<Canvas>();
    canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas.UpdateScreen({kSize, kSize});
    SceneObject& areaObj = Create("area", &canvas.Object());
    areaObj.AddComponent<Image>().SetColor({0.2f, 0.2f, 0.2f, 1});
    areaObj.GetOrAddComponent<RectTransform>().StretchToParent();
    SceneObject& contentObj = Create("content", &areaObj);
    contentObj.AddComponent<Image>();
    content = &contentObj.GetOrAddComponent<RectTransform>();
    content->SetSizeDelta({kSize, kSize});
    area = &areaObj.AddComponent<PictureScrollArea>();
    area->content = content;
    area->maxZoom = 3;
    area->OnClick += [this](Vec2 p) { clicks.push_back(p); };
    area->OnZoom += [this](Vec2 s) { zooms.push_back(s); };
    area->OnMove += [this](Vec2 p) { moves.push_back(p); };
    area->OnDragStart += [this](Vec2 p) { dragStarts.push_back(p); };
    area->OnDragged += [this](Vec2) { ++dragged; };
    area->OnDragEnd += [this] { ++dragEnds; };
    Step();
  }

  void Press(int id, Vec2 p) {
    ui.Input().PointerDown(id, p);
    Step();
  }
  void MoveTo(int id, Vec2 p) {
    ui.Input().PointerMove(id, p);
    Step();
  }
  void Release(int id, Vec2 p) {
    ui.Input().PointerUp(id, p);
    Step();
  }
  // The screen position of a point of the content's local space.
  Vec2 Screen(Vec2 local) const { return content->LocalToScreen(local); }

  // Emplaced by its initialiser, so the UI service exists before the constructor body sets the
  // screen size and builds the canvas.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  RectTransform* content = nullptr;
  PictureScrollArea* area = nullptr;
  std::vector<Vec2> clicks, zooms, moves, dragStarts;
  int dragged = 0, dragEnds = 0;
};

using State = PictureScrollArea::State;

TEST_F(PictureScrollAreaTest, AQuickTapClicksOnceAtTheReleasePosition) {
  Press(0, {100, 100});
  EXPECT_EQ(area->state, State::Click);
  MoveTo(0, {104, 100});  // within the drag threshold
  Release(0, {105, 101});
  EXPECT_EQ(clicks, (std::vector<Vec2>{{105, 101}}));
  EXPECT_EQ(area->state, State::None);
  EXPECT_TRUE(area->pointers.empty());
}

TEST_F(PictureScrollAreaTest, AHeldPressBecomesAHoldAndDragAndGivesNoTap) {
  Press(0, {120, 80});
  // The two waits bracket the hold time: after 0.9 s the press can still be a tap, and at about
  // 1.05 s it has become a drag without any movement.
  StepSeconds(0.9);
  EXPECT_EQ(area->state, State::Click);
  StepSeconds(0.15);
  EXPECT_EQ(area->state, State::Drag);
  EXPECT_EQ(dragStarts, (std::vector<Vec2>{{120, 80}}));
  Step(3);
  EXPECT_GE(dragged, 3) << "a still hold reports the touch every frame until it moves";
  Release(0, {120, 80});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(dragEnds, 1);
  EXPECT_EQ(area->state, State::None);
}

TEST_F(PictureScrollAreaTest, APanThenLiftMovesTheContentAndGivesNoTap) {
  // Zoom 2 makes the content 800 wide in an area of 400, which leaves (800 - 400) / 2 = 200 pixels
  // to pan each way. At zoom 1 that room is 0 and the edge clamp would hold the content still.
  area->SetCurrentZoom(2);
  Press(0, {200, 200});
  MoveTo(0, {230, 180});
  EXPECT_EQ(area->state, State::Move);
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{30, -20}));
  EXPECT_FALSE(moves.empty());
  Release(0, {230, 180});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(area->state, State::None);
}

TEST_F(PictureScrollAreaTest, APinchZoomsAboutTheSecondFingerWithinTheBounds) {
  Press(0, {150, 200});
  Press(1, {250, 200});
  EXPECT_EQ(area->state, State::Pinch);
  EXPECT_FLOAT_EQ(area->lastPinchDist, 100);
  // Taken before the zoom, at the place the second finger moves to. The point lies 150 right of
  // the content's centre at zoom 1 and 300 at zoom 2, so the content must shift by -150 to keep it
  // at x = 350.
  const Vec2 focalLocal = content->ScreenToLocal({350, 200});
  // The distance grows by 100 pixels: zoom 1 -> 2 with the default zoom scale.
  MoveTo(1, {350, 200});
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 2);
  EXPECT_FLOAT_EQ(Screen(focalLocal).x, 350);
  EXPECT_FLOAT_EQ(Screen(focalLocal).y, 200);
  ASSERT_FALSE(zooms.empty());
  EXPECT_EQ(zooms.back(), (Vec2{2, 2}));
  MoveTo(1, {1350, 200});
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 3);
  MoveTo(1, {151, 200});
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 1);
  // Zoomed out fully the content covers the area exactly.
  EXPECT_NEAR(content->AnchoredPosition().x, 0, 1e-3);
  EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3);
  Release(1, {151, 200});
  Release(0, {150, 200});
  EXPECT_TRUE(clicks.empty());
}

TEST_F(PictureScrollAreaTest, LiftingOneFingerOfAPinchPansFromWhereTheOtherIs) {
  Press(0, {150, 200});
  Press(1, {250, 200});
  MoveTo(1, {350, 200});
  ASSERT_FLOAT_EQ(area->CurrentZoom(), 2);
  Release(0, {150, 200});
  EXPECT_EQ(area->state, State::Move);
  // Read after the lift, so only the pan counts. From finger 1's own place (350, 200) the move is
  // (-20, -10); measured from the lifted finger at (150, 200), the content would jump by 180 in x.
  const Vec2 before = content->AnchoredPosition();
  MoveTo(1, {330, 190});
  const Vec2 after = content->AnchoredPosition();
  EXPECT_FLOAT_EQ(after.x - before.x, -20);
  EXPECT_FLOAT_EQ(after.y - before.y, -10);
  Release(1, {330, 190});
  EXPECT_EQ(area->state, State::None);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(PictureScrollAreaTest, AThirdFingerDuringAPinchIsIgnoredIncludingItsRelease) {
  Press(0, {150, 200});
  Press(1, {250, 200});
  // The pinch keeps its two pointers and does not enter the third, so neither the release nor the
  // later movement of id 2 can end it or change its distance.
  Press(2, {300, 300});
  EXPECT_EQ(area->pointers.size(), 2u);
  Release(2, {300, 300});
  EXPECT_EQ(area->state, State::Pinch);
  EXPECT_EQ(area->pointers.size(), 2u);
  MoveTo(2, {390, 390});
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 1);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(PictureScrollAreaTest, TheContentStaysFlushWithTheAreaEdges) {
  area->SetCurrentZoom(2);
  Press(0, {200, 200});
  MoveTo(0, {450, -50});  // far right and down
  // 800 x 800 content in a 400 x 400 area: its left edge stops at the area's left edge and its
  // top edge at the area's top edge.
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{200, -200}));
  // The pan goes on from the clamped place: moving back moves the content back at once.
  MoveTo(0, {430, -30});
  // The step from (450, -50) is (-20, 20), applied to the clamped (200, -200). With the 50 pixels
  // of overshoot remembered, x would be 230 and still clamp to 200.
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{180, -180}));
  MoveTo(0, {-500, 900});
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{-200, 200}));
}

TEST_F(PictureScrollAreaTest, ZoomToAnimatesForHalfASecondAndDropsInputMeanwhile) {
  area->ZoomTo(-100, 50, 2.5f);
  // Thirty steps of 1/60 s make up the half second, so this stops midway.
  Step(15);
  EXPECT_TRUE(area->isAnimating);
  EXPECT_GT(area->CurrentZoom(), 1);
  EXPECT_LT(area->CurrentZoom(), 2.5f);
  ui.Input().PointerDown(0, {100, 100});
  ui.Input().PointerUp(0, {100, 100});
  Step(15);
  EXPECT_FALSE(area->isAnimating);
  // Exact comparisons: the last frame has to land on the requested values. The position is within
  // the (1000 - 400) / 2 = 300 pixels of room at zoom 2.5.
  EXPECT_EQ(area->CurrentZoom(), 2.5f);
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{-100, 50}));
  // OnZoom is raised once for each of the thirty animated frames.
  EXPECT_EQ(zooms.size(), 30u);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(area->state, State::None);
  area->ResetObj();
  EXPECT_EQ(area->CurrentZoom(), 1);
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{0, 0}));
}

TEST_F(PictureScrollAreaTest, PowerUpModeTapsAtThePress) {
  area->PowerUpMode = true;
  Press(0, {60, 70});
  EXPECT_EQ(clicks, (std::vector<Vec2>{{60, 70}}));
  // The press both taps and uses up the mode, so the release must not add a second tap.
  EXPECT_FALSE(area->PowerUpMode);
  Release(0, {61, 70});
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(PictureScrollAreaTest, DisabledTouchIgnoresEveryGesture) {
  area->SetCurrentZoom(2);
  area->DisableTouch = true;
  Press(0, {200, 200});
  MoveTo(0, {260, 200});
  Press(1, {100, 100});
  MoveTo(1, {10, 10});
  Release(1, {10, 10});
  Release(0, {260, 200});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 2);
  EXPECT_EQ(area->state, State::None);
}

TEST_F(PictureScrollAreaTest, TheWheelZoomsAboutThePointerWithinTheBounds) {
  const Vec2 pointer{300, 250};
  const Vec2 local = content->ScreenToLocal(pointer);
  ui.Input().Wheel(pointer, {0, 1});
  Step();
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 1.1f);
  EXPECT_NEAR(Screen(local).x, pointer.x, 1e-3);
  EXPECT_NEAR(Screen(local).y, pointer.y, 1e-3);
  EXPECT_EQ(zooms.size(), 1u);
  // One notch gave only 0.1, so a single frame has to take in many of these queued notches to
  // reach the limit of 3.
  for (int i = 0; i < 20; ++i)
    ui.Input().Wheel(pointer, {0, 1});
  Step();
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 3);
  ui.Input().Wheel(pointer, {0, -40});
  Step();
  EXPECT_FLOAT_EQ(area->CurrentZoom(), 1);
  EXPECT_NEAR(content->AnchoredPosition().x, 0, 1e-3);
  EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(PictureScrollAreaTest, TheRightButtonDragsTheContentWithoutATap) {
  area->SetCurrentZoom(2);
  PointerEventData e;
  e.pointerId = 5;
  e.button = PointerEventData::Button::Right;
  e.position = {200, 200};
  area->OnPointerDown(e);
  e.position = {250, 230};
  area->OnBeginDrag(e);
  area->OnDrag(e);
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{50, 30}));
  // Another 650 to the right is cut at the 200 limit while y keeps its 30, as each axis is clamped
  // by itself.
  e.position = {900, 230};
  area->OnDrag(e);
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{200, 30}));
  area->OnPointerUp(e);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(area->state, State::None);
  EXPECT_TRUE(area->pointers.empty());
  // A touch gesture afterwards works as before.
  Press(0, {100, 100});
  Release(0, {100, 100});
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(PictureScrollAreaTest, TheRightMouseButtonDragsThroughTheEventSystem) {
  area->SetCurrentZoom(2);
  ui.Input().PointerDown(kMouseRightPointerId, {200, 200}, PointerButton::Right);
  Step();
  // Unlike a touch press, which enters State::Click at once, a right press leaves the state alone
  // and so cannot turn into a tap or a hold.
  EXPECT_EQ(area->state, State::None);
  MoveTo(kMouseRightPointerId, {180, 260});
  EXPECT_EQ(content->AnchoredPosition(), (Vec2{-20, 60}));
  Release(kMouseRightPointerId, {180, 260});
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(dragStarts.empty());
}

}  // namespace
}  // namespace tintaro::testing
