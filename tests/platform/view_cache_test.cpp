// A subtree marked CachedView drawn from a picture of itself kept between frames (accelerated
// renderers): what it shows while its picture is made, after a change, while it fades, and the
// picture let go once the view is no longer drawn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"
#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

constexpr int kSize = 64;
constexpr Rgba8 kBlack{0, 0, 0, 255};

class ViewCacheTest : public testing::UISceneTest {
 protected:
  ViewCacheTest() {
    ui.SetScreenSize(kSize, kSize);
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    // The view: an opaque ground with a mask, 48 x 40 pixels at (8, 8).
    view = &Rect("view", nullptr, {0, 0}, {0, 0}, {8, 8}, {48, 40}, {0, 0});
    view->Object().AddComponent<Image>().SetColor({0.5f, 0.5f, 0.5f, 1});
    view->Object().AddComponent<Mask>();
    view->Object().AddComponent<CachedView>();
  }

  // A square of `size` pixels in the view at (x, y) from its bottom-left corner.
  Image& Square(float x, float y, float size, Color colour) {
    RectTransform& rt =
        Rect("square", &view->Object(), {0, 0}, {0, 0}, {x, y}, {size, size}, {0, 0});
    Image& image = rt.Object().AddComponent<Image>();
    image.SetColor(colour);
    return image;
  }

  static std::unique_ptr<Renderer> Make(RenderBackend backend, bool whole) {
    std::string error;
    auto device = CreateHeadlessDevice(backend, {kSize, kSize}, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return nullptr;
    auto renderer = std::make_unique<Renderer>(std::move(device));
    renderer->DrawWholeFrames(whole);
    return renderer;
  }

  PixelBuffer Frame(Renderer& renderer) {
    renderer.RenderFrame(engine, kBlack);
    renderer.Device().Present();
    return renderer.ReadScreen();
  }

  static bool Same(const PixelBuffer& a, const PixelBuffer& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
  }

  RectTransform* view = nullptr;
};

TEST_F(ViewCacheTest,
       AnAppearingViewWaitsForItsWholePictureThenShowsWhatDrawingItDirectlyShowsAccelerated) {
  auto cached = Make(RenderBackend::HeadlessAccelerated, false);
  auto whole = Make(RenderBackend::HeadlessAccelerated, true);
  ASSERT_TRUE(cached && whole);
  cached->SetViewBuildTriangles(8);
  Step();
  const PixelBuffer ground = Frame(*whole);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Same(Frame(*cached), ground)) << "frame " << i;
  EXPECT_GT(cached->ViewCacheBytes(), 0);

  // 20 squares appear: 40 triangles and the ground's 2, made 8 a frame, the first part at once.
  std::vector<Image*> squares;
  for (int i = 0; i < 20; ++i)
    squares.push_back(&Square(2.0f + 9 * (i % 5), 2.0f + 9 * (i / 5), 7, {1, 0, 0, 1}));
  Step();
  const PixelBuffer picture = Frame(*whole);
  ASSERT_FALSE(Same(picture, ground));
  int held = 0;
  for (PixelBuffer frame = Frame(*cached); cached->ViewsPending(); frame = Frame(*cached)) {
    EXPECT_TRUE(Same(frame, ground)) << "held frame " << held << " shows what it showed before";
    ASSERT_LT(++held, 10);
  }
  EXPECT_EQ(held, 5);
  EXPECT_TRUE(Same(Frame(*cached), picture));

  // A change in a few places, one taken away, and one moved: redrawn there in the picture.
  const std::vector<std::function<void()>> changes = {
      [&] {
        squares[3]->SetColor({0, 0, 1, 1});
      },
      [&] { squares[7]->SetEnabled(false); },
      [&] {
        squares[12]->RectT().SetAnchoredPosition({40, 30});
      },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    Step();
    EXPECT_TRUE(Same(Frame(*cached), Frame(*whole))) << "change " << i;
    EXPECT_FALSE(cached->ViewsPending());
  }

  // No longer drawn: the picture is let go.
  view->Object().SetActive(false);
  Step();
  EXPECT_TRUE(Same(Frame(*cached), Frame(*whole)));
  EXPECT_EQ(cached->ViewCacheBytes(), 0);
}

TEST_F(ViewCacheTest, APannedViewScrollsItsPictureDrawingOnlyWhatComesIntoViewAccelerated) {
  // The view's content (larger than the view) moves; a grid of squares on it.
  RectTransform& content =
      Rect("content", &view->Object(), {0, 0}, {0, 0}, {0, 0}, {96, 80}, {0, 0});
  view->Object().GetComponent<CachedView>()->content = &content;
  for (int i = 0; i < 48; ++i) {
    RectTransform& rt = Rect("square", &content.Object(), {0, 0}, {0, 0},
                             {1.0f + 12 * (i % 8), 1.0f + 13 * (i / 8)}, {9, 10}, {0, 0});
    rt.Object().AddComponent<Image>().SetColor(
        {i % 3 == 0 ? 1.0f : 0.2f, 0.4f, i % 2 ? 1.0f : 0.0f, 1});
  }
  auto cached = Make(RenderBackend::HeadlessAccelerated, false);
  auto whole = Make(RenderBackend::HeadlessAccelerated, true);
  ASSERT_TRUE(cached && whole);
  Step();
  for (int i = 0; i < 3; ++i)
    Frame(*cached);
  // Whole-pixel steps, both ways and across the ring's seams: the same pixels as drawn whole, and
  // each frame's list holds the picture's pieces instead of the squares.
  const Vec2 steps[] = {{-5, 3}, {-7, 2}, {-11, -4}, {6, -9}, {-3, 0}, {0, 7}};
  Vec2 at{0, 0};
  for (const Vec2& step : steps) {
    at = at + step;
    content.SetAnchoredPosition(at);
    Step();
    EXPECT_TRUE(Same(Frame(*cached), Frame(*whole))) << "at " << at.x << ", " << at.y;
    EXPECT_LE(cached->LastList().TriangleCount(), 8u) << "at " << at.x << ", " << at.y;
  }
  // At rest it is made again from the squares where they are.
  Step();
  EXPECT_TRUE(Same(Frame(*cached), Frame(*whole)));
  EXPECT_TRUE(Same(Frame(*cached), Frame(*whole)));
}

TEST_F(ViewCacheTest,
       AFadingViewIsItsPictureFadedAsOneWhereTheExactRendererFadesEachGraphicAccelerated) {
  Square(10, 10, 20, {0, 1, 0, 1});
  Square(14, 14, 8, {1, 0, 0, 1});
  FadeGroup& fade = view->Object().AddComponent<FadeGroup>();
  for (RenderBackend backend : {RenderBackend::HeadlessAccelerated, RenderBackend::HeadlessExact}) {
    SCOPED_TRACE(RenderBackendName(backend));
    fade.SetAlpha(1);
    Step();
    auto renderer = Make(backend, false);
    ASSERT_TRUE(renderer);
    for (int i = 0; i < 3; ++i)
      Frame(*renderer);
    fade.SetAlpha(0.5f);
    Step();
    // The red square's middle, over the green one and the grey ground: (8 + 18, 64 - 8 - 18).
    const Rgba8 middle = Frame(*renderer).At(26, 38);
    if (backend == RenderBackend::HeadlessAccelerated) {
      // Red at half over the black beneath, nothing of the green or grey showing through.
      EXPECT_NEAR(middle.r, 128, 2);
      EXPECT_LE(middle.g, 1);
      EXPECT_GT(renderer->ViewCacheBytes(), 0);
    } else {
      EXPECT_GT(middle.g, 32) << "each graphic faded on its own lets the green show";
      EXPECT_EQ(renderer->ViewCacheBytes(), 0);
    }
  }
}

}  // namespace
}  // namespace tintaro
