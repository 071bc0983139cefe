/*
 * Checks the helper functions in two groups. The plain tests cover the JSON writer, the text
 * scrambler, easing and swapping, none of which needs an engine. The UtilitiesScene tests build
 * small object trees for the helpers that read touch input, look up a canvas or size grid cells.
 * Input is read only after a Step(), which lets the UI system take in the pointer events.
 */
#include "foundation/utilities.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/services.h"
#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using AnyMap = std::vector<std::pair<std::string, std::any>>;
using AnyList = std::vector<std::any>;

TEST(Utilities, JsonWriterWritesMapsListsStringsBoolsAndIntegersCompactly) {
  // Strings are wrapped in std::string because a bare literal put into a std::any would be held as
  // a const char*.
  AnyMap data{{"a", 1}, {"b", AnyList{std::string("x"), std::string("y")}}};
  EXPECT_EQ(Utilities::ConvertToJsonString(data, false), R"({"a":1,"b":["x","y"]})");
  // The vector of pairs keeps its own order in the output, while the std::map comes out sorted by
  // key, "m" before "z". A single character is written as a string, and 1 << 40 needs the 64-bit
  // type.
  AnyMap nested{{"id", std::string("lvl_1")},
                {"done", true},
                {"big", static_cast<long long>(1) << 40},
                {"c", 'q'},
                {"empty_map", AnyMap{}},
                {"empty_list", AnyList{}},
                {"regions", std::vector<int>{3, -1, 7}},
                {"sorted", std::map<std::string, std::any>{{"z", false}, {"m", 2}}}};
  EXPECT_EQ(Utilities::ConvertToJsonString(nested, false),
            R"({"id":"lvl_1","done":true,"big":1099511627776,"c":"q","empty_map":{},)"
            R"("empty_list":[],"regions":[3,-1,7],"sorted":{"m":2,"z":false}})");
}

TEST(Utilities, JsonWriterEscapesOnlyItsOwnQuotesWhenAsked) {
  AnyMap kv{{"k", std::string("v")}};
  EXPECT_EQ(Utilities::ConvertToJsonString(kv, true), R"({\"k\":\"v\"})");
  // Text is written unchanged: a quote inside a string gives invalid JSON, as documented.
  EXPECT_EQ(Utilities::ConvertToJsonString(std::string("say \"hi\""), false), R"("say "hi"")");
  EXPECT_EQ(Utilities::ConvertToJsonString(std::any{}, false), "null");
}

TEST(Utilities, ScramblerIsItsOwnInverseOnUtf16CodeUnits) {
  EXPECT_EQ(Utilities::EncryptDecrypt(std::string(), 1234), "");
  // The last character lies outside the 16-bit range and takes two code units; each is scrambled
  // separately.
  std::u16string text = u"{\"k\":1} é 中 \U0001F600";
  std::u16string scrambled = Utilities::EncryptDecrypt(text, 0x12345);
  ASSERT_EQ(scrambled.size(), text.size());
  EXPECT_EQ(scrambled[0], static_cast<char16_t>(u'{' ^ 0x2345));  // only the low 16 bits count
  EXPECT_EQ(Utilities::EncryptDecrypt(scrambled, 0x12345), text);
  // Through UTF-8, also when scrambling produces lone surrogates.
  std::string utf8 = "{\"coins\":120,\"name\":\"é中\"}";
  // 0xD800 turns ASCII letters into lone high surrogates, and 0xDC00 ^ 'c' maps the letter c to
  // exactly 0xDC00, a lone low one. Strict UTF-8 conversion would lose both and break the round
  // trip.
  for (int key : {0x1234, 0xD800, 0xDC00 ^ 'c', 7}) {
    std::string s = Utilities::EncryptDecrypt(utf8, key);
    EXPECT_EQ(Utilities::EncryptDecrypt(s, key), utf8) << key;
  }
}

TEST(Utilities, EasingAndSwap) {
  EXPECT_FLOAT_EQ(Utilities::EaseIn(0.5f), 0.125f);
  EXPECT_FLOAT_EQ(Utilities::EaseOut(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(Utilities::EaseOut(0), 0);
  EXPECT_FLOAT_EQ(Utilities::EaseIn(1), 1);
  float a = 1, b = 2;
  Utilities::SwapValue(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

class UtilitiesScene : public testing::SceneTest {
 protected:
  // Initialised after the base class, so the engine already exists when the UI service is placed
  // in it.
  UISystem& ui = engine.Services().ui.Emplace(engine);
};

TEST_F(UtilitiesScene, MousePositionIsTheFirstTouchOrZero) {
  EXPECT_EQ(Utilities::MousePosition(engine), (Vec2{0, 0}));
  ui.Input().PointerMove(0, {5, 5});  // a mouse that is not pressed is no touch
  Step();
  EXPECT_EQ(Utilities::MousePosition(engine), (Vec2{0, 0}));
  // Pointer 2 goes down before pointer 0. The result is pointer 2's position, so "first" means
  // pressed first, not lowest id.
  ui.Input().PointerDown(2, {30, 40});
  ui.Input().PointerDown(0, {70, 80});
  Step();
  EXPECT_EQ(Utilities::MousePosition(engine), (Vec2{30, 40}));
}

TEST_F(UtilitiesScene, CanvasLookUpsWalkUpToTheNearestCanvas) {
  SceneObject& root = Create("root");
  auto& canvas = root.AddComponent<Canvas>();
  SceneObject& child = Create("child", &root);
  SceneObject& grandchild = Create("grandchild", &child);
  EXPECT_EQ(Utilities::GetCanvas(grandchild), &canvas);
  // An object with no canvas above it gives null, which callers have to expect.
  EXPECT_EQ(Utilities::GetCanvas(Create("loose")), nullptr);
  EXPECT_EQ(Utilities::GetCanvasCamera(grandchild), nullptr);  // screen overlay
  Camera& camera = Create("camera").AddComponent<Camera>();
  // The camera is reported once the canvas is in camera mode and has one assigned.
  canvas.renderMode = Canvas::RenderMode::ScreenSpaceCamera;
  canvas.worldCamera = &camera;
  EXPECT_EQ(Utilities::GetCanvasCamera(grandchild), &camera);
}

TEST_F(UtilitiesScene, GridCellSizeFillsTheConstrainedExtent) {
  SceneObject& canvasObject = Create("canvas");
  canvasObject.AddComponent<Canvas>();
  SceneObject& gridObject = Create("grid", &canvasObject);
  auto& rt = gridObject.AddComponent<RectTransform>();
  rt.SetSizeDelta({1000, 600});
  auto& grid = gridObject.AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 3;
  grid.spacing = {20, 5};
  grid.padding = {30, 30, 0, 0};
  Utilities::SetGridCellSize(grid);
  // Columns divide the width: 1000 less 60 padding and two gaps of 20 leaves 900, or 300 each. The
  // cell is square, so the height follows from the same number.
  EXPECT_EQ(grid.cellSize, (Vec2{300, 300}));
  grid.constraint = GridLayoutGroup::Constraint::FixedRowCount;
  grid.constraintCount = 2;
  // Top and bottom padding, which count when rows are fixed and the height of 600 is divided
  // instead.
  grid.padding = {0, 0, 10, 20};
  Utilities::SetGridCellSize(grid);
  EXPECT_EQ(grid.cellSize, (Vec2{282.5f, 282.5f}));  // (600 - (5 + 30)) / 2
}

}  // namespace
}  // namespace tintaro
