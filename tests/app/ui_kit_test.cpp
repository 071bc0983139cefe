// Pieces of the app's builder kit that decide a layout.
#include "ui_kit.h"

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

class CardShapeTest : public testing::SceneTest {
 protected:
  // A canvas of `width` x `height` pixels, one unit a pixel.
  void Window(int width, int height) {
    ui.SetScreenSize(width, height);
    canvas.UpdateScreen({static_cast<float>(width), static_cast<float>(height)});
  }

  // Members initialise in declaration order, so the UI system is in place before the canvas below
  // is created.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  Canvas& canvas = [this]() -> Canvas& {
    Canvas& made = Create("canvas").AddComponent<Canvas>();
    made.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    return made;
  }();
};

TEST_F(CardShapeTest, ACardTakesItsWideArrangementWhileTheWindowIsWiderThanTallAndBackLive) {
  Window(540, 960);
  SceneObject& frame = AddStretched(engine, canvas.Object(), "frame");
  SceneObject& card = AddAt(engine, frame, "card", {0.5f, 0.5f}, {0, 0}, {300, 500});
  SceneObject& moved = AddAt(engine, card, "moved", {0.5f, 1}, {0, -50}, {200, 40});
  SceneObject& grown = AddAt(engine, card, "grown", {0.5f, 1}, {0, -120}, {200, 300});
  // The shape sits on the frame, which stretches over the canvas, and rearranges the card inside
  // it.
  CardShape& shape = frame.AddComponent<CardShape>();
  shape.card = card.GetComponent<RectTransform>();
  shape.tallSize = {300, 500};
  shape.wideSize = {600, 260};
  // Only the wide position is given; the tall one expected below, {0, -50}, is where the object
  // was created. With no size given, it stays 200x40 in both arrangements.
  shape.Add(moved, {-150, -50});
  // The extra argument is a wide size, so this one also goes from 200x300 to 260x180 and back.
  shape.Add(grown, {150, -50}, {260, 180});
  auto rect = [](SceneObject& object) { return object.GetComponent<RectTransform>(); };

  // The rows run in order on the same objects. 720x720 stays tall and 721x720 turns wide, which
  // pins the switch to width strictly greater than height. The last row repeats the first, to show
  // that the tall values return after a wide window.
  const struct {
    int width, height;
    Vec2 card, moved, grown, grownSize;
  } windows[] = {
      {540, 960, {300, 500}, {0, -50}, {0, -120}, {200, 300}},
      {1280, 720, {600, 260}, {-150, -50}, {150, -50}, {260, 180}},
      {720, 720, {300, 500}, {0, -50}, {0, -120}, {200, 300}},  // square is not wide
      {721, 720, {600, 260}, {-150, -50}, {150, -50}, {260, 180}},
      {540, 960, {300, 500}, {0, -50}, {0, -120}, {200, 300}},
  };
  for (const auto& w : windows) {
    Window(w.width, w.height);
    // The new arrangement is checked after one step of the scene, without rebuilding the card or
    // calling the shape directly.
    Step();
    const std::string at = std::to_string(w.width) + "x" + std::to_string(w.height);
    EXPECT_EQ(rect(card)->SizeDelta(), w.card) << at;
    EXPECT_EQ(rect(moved)->AnchoredPosition(), w.moved) << at;
    EXPECT_EQ(rect(moved)->SizeDelta(), (Vec2{200, 40})) << at << ": its size is kept";
    EXPECT_EQ(rect(grown)->AnchoredPosition(), w.grown) << at;
    EXPECT_EQ(rect(grown)->SizeDelta(), w.grownSize) << at;
  }
}

}  // namespace
}  // namespace tintaro::app
