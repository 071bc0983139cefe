/*
 * Places rectangles on a 1080x1920 screen and compares their geometry with numbers worked out by
 * hand. The placement tests hang their rects under a 400x200 panel, set anchors, offsets, scale,
 * rotation or parent, and read back local and world rectangles through ExpectNear. The last two
 * tests use the canvas directly and change the screen size, so pixels and canvas units no longer
 * match and the scale factor has to be carried through.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

using testing::UISceneTest;

void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

// The panel's centre, and so its pivot, is at (540, 960) in the world; the expected values below
// are counted from there or from its edges.
class RectTransformGeometry : public UISceneTest {
 protected:
  RectTransformGeometry() {
    // A 400x200 panel in the middle of the 1080x1920 screen: world rect (340, 860)..(740, 1060).
    panel = &Rect("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  }
  RectTransform* panel;
};

TEST_F(RectTransformGeometry, TableOfPlacementsGivesHandComputedRectangles) {
  // The type is written ::tintaro::Rect because inside the fixture plain Rect finds the helper
  // method that makes a transform.
  struct Case {
    const char* name;
    // Runs only when the loop reaches the case. The lambdas spell out the reference return type,
    // since a deduced one would return a copy.
    std::function<RectTransform&()> make;
    ::tintaro::Rect local;    // the rect in local space
    Vec2 worldMin, worldMax;  // bounds of the world corners
  };
  SceneObject* p = &panel->Object();
  std::vector<Case> cases = {
      {"centred anchors and pivot",
       [&]() -> RectTransform& {
         return Rect("a", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
       },
       {-50, -25, 100, 50},
       {490, 935},
       {590, 985}},
      {"stretched with a negative size delta",
       [&]() -> RectTransform& {
         // With stretched anchors the size delta is added to the parent's size: 400 - 20 = 380 and
         // 200 - 10 = 190.
         return Rect("b", p, {0, 0}, {1, 1}, {0, 0}, {-20, -10});
       },
       {-190, -95, 380, 190},
       {350, 865},
       {730, 1055}},
      {"top-left anchor and pivot with an offset",
       [&]() -> RectTransform& {
         // The panel's top-left corner is (340, 1060), so the pivot lands on (350, 1040) and the
         // rect hangs 30 below it.
         return Rect("c", p, {0, 1}, {0, 1}, {10, -20}, {50, 30}, {0, 1});
       },
       {0, -30, 50, 30},
       {350, 1010},
       {400, 1040}},
      {"edge offsets on stretched anchors",
       [&]() -> RectTransform& {
         RectTransform& rt = Rect("d", p, {0, 0}, {1, 1}, {0, 0}, {0, 0});
         // Each offset moves its own corner from the anchors: the width becomes 400 - 10 - 30 =
         // 360 and the height 200 - 20 - 40 = 140.
         rt.SetOffsetMin({10, 20});
         rt.SetOffsetMax({-30, -40});
         return rt;
       },
       {-180, -70, 360, 140},
       {350, 880},
       {710, 1020}},
      {"scale about a bottom-left pivot",
       [&]() -> RectTransform& {
         RectTransform& rt = Rect("e", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, {0, 0});
         // The local rect stays 10x10; only the world bounds grow, to 20x30, and the pivot corner
         // stays at (540, 960).
         rt.SetLocalScale(Vec3{2, 3, 1});
         return rt;
       },
       {0, 0, 10, 10},
       {540, 960},
       {560, 990}},
      {"rotation by 90 degrees about the centre",
       [&]() -> RectTransform& {
         RectTransform& rt = Rect("f", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
         // The world bounds swap to 50x100 around the same centre, while the local rect keeps its
         // 100x50.
         rt.SetLocalRotation(90);
         return rt;
       },
       {-50, -25, 100, 50},
       {515, 910},
       {565, 1010}},
      {"horizontal stretch, fixed height, right-edge pivot",
       [&]() -> RectTransform& {
         // Width is 400 - 100 = 300. The position counts from the pivot's place between the
         // anchors, here the right edge, so the pivot is at (740 - 5, 960 + 10).
         return Rect("g", p, {0, 0.5f}, {1, 0.5f}, {-5, 10}, {-100, 40}, {1, 0.5f});
       },
       {-300, -20, 300, 40},
       {435, 950},
       {735, 990}},
      {"nested: stretched child of a top-left child, pivot bottom-right",
       [&]() -> RectTransform& {
         RectTransform& mid = Rect("h", p, {0, 1}, {0, 1}, {10, -20}, {50, 30}, {0, 1});
         // The child fills its parent, so the world bounds equal those of the top-left case; only
         // the local rect moves with the pivot.
         return Rect("h2", &mid.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0}, {1, 0});
       },
       {-50, 0, 50, 30},
       {350, 1010},
       {400, 1040}},
      {"nested under a scaled parent",
       [&]() -> RectTransform& {
         RectTransform& mid = Rect("i", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {40, 40});
         mid.SetLocalScale(0.5f);
         // The parent's centre is (640, 960) and its scaled top-right corner (650, 970). The child
         // centres there and its 20 units shrink to 10.
         return Rect("i2", &mid.Object(), {1, 1}, {1, 1}, {0, 0}, {20, 20});
       },
       {-10, -10, 20, 20},
       {645, 965},
       {655, 975}},
  };
  for (const Case& c : cases) {
    RectTransform& rt = c.make();
    ::tintaro::Rect r = rt.GetRect();
    ExpectNear(r.Min(), c.local.Min(), std::string(c.name) + " local min");
    ExpectNear(r.Size(), c.local.Size(), std::string(c.name) + " local size");
    ::tintaro::Rect w = rt.WorldRect();
    ExpectNear(w.Min(), c.worldMin, std::string(c.name) + " world min");
    ExpectNear(w.Max(), c.worldMax, std::string(c.name) + " world max");
  }
}

TEST_F(RectTransformGeometry, OffsetsAndSizeDeltaDescribeTheSameRect) {
  RectTransform& rt =
      Rect("r", &panel->Object(), {0.2f, 0.1f}, {0.8f, 0.9f}, {3, 4}, {10, 20}, {0.25f, 0.75f});
  // Here the offsets come to (0.5, -11) and (10.5, 9): the position minus size delta times pivot,
  // and that plus the size delta. The uneven pivot would expose a mix-up of the two sides.
  Vec2 mn = rt.OffsetMin(), mx = rt.OffsetMax();
  // Writing the offsets back changes nothing.
  rt.SetOffsetMin(mn);
  rt.SetOffsetMax(mx);
  ExpectNear(rt.SizeDelta(), {10, 20}, "size delta");
  ExpectNear(rt.AnchoredPosition(), {3, 4}, "anchored position");
  // The offsets are the distances of the edges from the anchors.
  ::tintaro::Rect w = rt.WorldRect();
  ExpectNear(w.Min(), Vec2{340 + 0.2f * 400, 860 + 0.1f * 200} + mn, "min edge");
  ExpectNear(w.Max(), Vec2{340 + 0.8f * 400, 860 + 0.9f * 200} + mx, "max edge");
}

TEST_F(RectTransformGeometry, EdgeInsetAndSizeWithCurrentAnchors) {
  RectTransform& rt = Rect("r", &panel->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  // Each call settles one axis and must leave the other alone: Top gives y from 1015 to 1045,
  // Right gives x from 675 to 735.
  rt.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 30);
  rt.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 60);
  ::tintaro::Rect w = rt.WorldRect();
  ExpectNear(w.Min(), {740 - 5 - 60, 1060 - 15 - 30}, "min");
  ExpectNear(w.Max(), {740 - 5, 1060 - 15}, "max");
  RectTransform& s = Rect("s", &panel->Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  s.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  EXPECT_FLOAT_EQ(s.GetRect().width, 100);
  // The anchors still span the panel's 400 units, so a width of 100 needs a delta of 100 - 400.
  EXPECT_FLOAT_EQ(s.SizeDelta().x, -300);
}

TEST_F(RectTransformGeometry, ScreenPointsMapToLocalPointsAndBack) {
  RectTransform& rt = Rect("r", &panel->Object(), {0, 0}, {0, 0}, {50, 50}, {100, 100});
  rt.SetLocalRotation(30);
  // Uneven scale together with rotation makes the order of the inverse steps matter, which an even
  // scale would hide.
  rt.SetLocalScale(Vec3{2, 0.5f, 1});
  Vec2 local{12, -7};
  Vec2 screen = rt.LocalToScreen(local);
  ExpectNear(rt.ScreenToLocal(screen), local, "round trip");
  // The pivot sits at the anchored position from the parent's bottom-left corner.
  ExpectNear(rt.WorldPosition(), {390, 910}, "pivot");
  // The local rect runs from -50 to 50 on both axes, so (40, 40) is inside and (60, 0) outside
  // however the rect is turned or scaled.
  EXPECT_TRUE(rt.ContainsScreenPoint(rt.LocalToScreen({40, 40})));
  EXPECT_FALSE(rt.ContainsScreenPoint(rt.LocalToScreen({60, 0})));
}

TEST_F(RectTransformGeometry, ReparentingKeepsOrDropsTheWorldPlacement) {
  RectTransform& other = Rect("other", nullptr, {0, 0}, {0, 0}, {100, 200}, {50, 50});
  other.SetLocalScale(2);
  other.SetLocalRotation(90);
  RectTransform& kept =
      Rect("kept", &panel->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 40}, {20, 10});
  // Corners are compared one by one and in order, because bounds alone would miss a rect that came
  // out turned by half a circle.
  auto before = kept.WorldCorners();
  kept.SetParent(&other, true);
  auto after = kept.WorldCorners();
  for (int i = 0; i < 4; ++i)
    ExpectNear(after[i], before[i], "kept corner " + std::to_string(i));
  EXPECT_EQ(kept.Object().Parent(), &other.Object());

  RectTransform& dropped =
      Rect("dropped", &panel->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 40}, {20, 10});
  dropped.SetLocalScale(1.5f);
  dropped.SetParent(&other, false);
  // The same numbers now count from the new parent's centre, so the world placement changes
  // although the local values do not.
  ExpectNear(dropped.AnchoredPosition(), {30, 40}, "local values kept");
  EXPECT_FLOAT_EQ(dropped.LocalScale().x, 1.5f);
  // World placement now follows the new parent: pivot = other's pivot + rotated, scaled offset.
  Vec2 expected = other.LocalToWorld().Apply(dropped.LocalPosition());
  ExpectNear(dropped.WorldPosition(), expected, "follows the new parent");
}

TEST_F(UISceneTest, CanvasScalesFromTheReferenceResolution) {
  ui.SetScreenSize(540, 960);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  ExpectNear(canvas->RectT().GetRect().Size(), {1080, 1920}, "canvas units");
  // A full-screen child covers the whole screen in pixels.
  RectTransform& full = Rect("full", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  ExpectNear(full.WorldRect().Min(), {0, 0}, "min");
  ExpectNear(full.WorldRect().Max(), {540, 960}, "max");

  ui.SetScreenSize(1080, 2340);  // a taller phone: width matched by default
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
  canvas->matchWidthOrHeight = 1;
  ui.SetScreenSize(1080, 2340);
  EXPECT_NEAR(canvas->ScaleFactor(), 2340.0f / 1920.0f, 1e-5);
  canvas->matchWidthOrHeight = 0.5f;
  // The width ratio is 2160 / 1080 = 2 and the height ratio 1920 / 1920 = 1. Halfway between their
  // logarithms is the square root of 2, where a plain average would give 1.5.
  ui.SetScreenSize(2160, 1920);  // log-blend of 2 and 1
  EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(2.0f), 1e-5);
}

TEST_F(UISceneTest, SafeAreaInsetsTheTopAndBottomEdgesInCanvasUnits) {
  ui.SetScreenSize(540, 960);  // scale factor 0.5
  // 60 pixels at the top and 20 at the bottom leave a height of 960 - 80 = 880, starting at y =
  // 20.
  ui.SimulateNotch(60, 20);
  EXPECT_EQ(ui.SafeArea(), (::tintaro::Rect{0, 20, 540, 880}));
  RectTransform& screen = Rect("screen", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  // A left offset set beforehand must survive, since the safe area changes only the top and bottom
  // here; 7 units are 3.5 pixels.
  screen.SetOffsetMin({7, 0});
  ApplySafeArea(screen);
  ExpectNear(screen.OffsetMin(), {7, 40}, "bottom edge up by 20 px = 40 units");
  ExpectNear(screen.OffsetMax(), {0, -120}, "top edge down by 60 px = 120 units");
  ExpectNear(screen.WorldRect().Min(), {3.5f, 20}, "inside the safe area");
  ExpectNear(screen.WorldRect().Max(), {540, 900}, "inside the safe area");
  // Without a notch the whole window is safe.
  ui.ClearSafeArea();
  // Applying again replaces the earlier insets instead of adding to them, so the vertical offsets
  // return to 0.
  ApplySafeArea(screen);
  ExpectNear(screen.OffsetMin(), {7, 0}, "no inset");
  ExpectNear(screen.OffsetMax(), {0, 0}, "no inset");
}

}  // namespace
}  // namespace tintaro
