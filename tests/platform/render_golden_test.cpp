// Golden images: small UI scenes rendered headless and compared pixel for pixel with the PNGs in
// tests/platform/golden/<backend>/. A missing or different image fails and the frame is written
// beside the temp folder's golden-actual/; run with TINTARO_UPDATE_GOLDEN=1 to write the goldens
// instead (then look at them before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/codec.h"
#include "platform/render.h"
#include "platform/ttf/ttf_font.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

// Side of the frame in pixels. The canvas uses ConstantPixelSize, so the scenes' coordinates are
// pixels too, counted from the bottom-left corner. Another size would make each golden a
// wrong-size mismatch.
constexpr int kSize = 96;

// The folder comes from the build, not __FILE__, which a compiler cache may make relative.
std::filesystem::path GoldenFolder(RenderBackend backend) {
  return std::filesystem::path(TINTARO_PLATFORM_TEST_DIR) / "golden" / RenderBackendName(backend);
}

// A texture of 4 × 4 cells: white and grey, one cell transparent.
std::shared_ptr<PixelTexture> Checker() {
  PixelBuffer p(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool light = ((x / 2) + (y / 2)) % 2 == 0;
      p.Set(x, y, light ? Rgba8{255, 255, 255, 255} : Rgba8{120, 120, 120, 255});
    }
  // Clears the top-right cell. Without it the pattern looks the same after half a turn, and a
  // texture drawn that way round could pass.
  for (int y = 0; y < 2; ++y)
    for (int x = 6; x < 8; ++x)
      p.Set(x, y, {0, 0, 0, 0});
  return MakeTexture(p);
}

// Region shapes: a disc in the left half and a ring in the right half of the atlas, white with
// the shape in alpha, as level atlases hold them.
std::shared_ptr<PixelTexture> ShapesAtlas() {
  PixelBuffer p(64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (x % 32) + 0.5f - 16, dy = y + 0.5f - 16;
      float r = std::sqrt(dx * dx + dy * dy);
      // For (8, 16) and (40, 16) alike, dx is -7.5, dy 0.5 and r about 7.5: inside the disc, but
      // in the ring's hole. The radius of 15 leaves a pixel clear at the edge of each half.
      bool inside = x < 32 ? r < 15 : (r < 15 && r > 8);
      // Outside the shape the colour stays white and alpha alone drops, so filtering across the
      // edge cannot darken it.
      p.Set(x, y, inside ? Rgba8{255, 255, 255, 255} : Rgba8{255, 255, 255, 0});
    }
  return MakeTexture(p);
}

// Regions like a picture image's: one quad per region from the atlas, the second coordinates set
// (picture position / width) on highlighted regions only.
class RegionsGraphic : public Graphic {
 public:
  std::shared_ptr<Texture> atlas;
  struct Region {
    Rect bounds;  // picture units
    Vec4 uv;      // u-min, v-min, u-max, v-max (v from the top of the atlas)
    Color32 color;
    bool highlighted;
  };
  // A plain list that tells nobody of changes: after filling it, call SetVerticesDirty to have the
  // mesh built again.
  std::vector<Region> regions;
  float pictureWidth = 1;

  std::shared_ptr<Texture> MainTexture() const override { return atlas; }

 protected:
  void OnPopulateMesh(Mesh& mesh) override {
    for (const Region& r : regions) {
      auto vertex = [&](float x, float y, float u, float v) {
        UIVertex out;
        out.position = {x, y, 0};
        out.color = r.color;
        out.uv0 = {u, v, 0, 0};
        // Both coordinates are divided by the width, so a step in x and one in y count the same.
        // Regions that are not highlighted leave uv1 unset, which keeps the region material from
        // striping them.
        if (r.highlighted) out.uv1 = {x / pictureWidth, y / pictureWidth, 0, 0};
        return out;
      };
      // The corners go round from the bottom left. Picture y runs up and atlas v runs down, so the
      // lower corners take uv.w: the disc's {0, 0, 0.5, 1} gives the bottom-left vertex (0, 1).
      const Rect& b = r.bounds;
      // uv.y is the top row of the shape in the atlas (texture coordinates run down).
      mesh.AddQuad(
          vertex(b.XMin(), b.YMin(), r.uv.x, r.uv.w), vertex(b.XMin(), b.YMax(), r.uv.x, r.uv.y),
          vertex(b.XMax(), b.YMax(), r.uv.z, r.uv.y), vertex(b.XMax(), b.YMin(), r.uv.z, r.uv.w));
    }
  }
};

// Runs each scene once per backend. SetUp opens the runner and a canvas, a test adds its nodes
// with Add and Box, and ExpectGolden draws and compares them as the last step. Nodes made later
// lie over earlier ones, so a scene starts with its backdrop.
class RenderGoldenTest : public testing::SceneTest,
                         public ::testing::WithParamInterface<RenderBackend> {
 protected:
  void SetUp() override {
    std::string error;
    runner = HeadlessRunner::Create(engine, {GetParam(), kSize, kSize}, &error);
    // A skip in SetUp also keeps the test body from running, so no test meets the null canvas or
    // runner.
    if (!runner) GTEST_SKIP() << RenderBackendName(GetParam()) << " unavailable: " << error;
    SceneObject& root = Create("canvas");
    canvas = &root.AddComponent<Canvas>();
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  }

  // A child of `parent` at (x, y) from the parent's bottom-left corner, w × h units.
  template <typename T>
  T& Add(SceneObject& parent, float x, float y, float w, float h, const char* name = "node") {
    SceneObject& o = Create(name, &parent);
    T& component = o.AddComponent<T>();
    // T may have brought a RectTransform or be one itself, as the scroll content is, so an
    // existing one is used first.
    RectTransform& r = o.GetOrAddComponent<RectTransform>();
    // With both anchors on one point the size delta is the full size, and with the pivot at the
    // bottom left the position is that corner.
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    r.SetAnchoredPosition({x, y});
    r.SetSizeDelta({w, h});
    return component;
  }
  Image& Box(SceneObject& parent, float x, float y, float w, float h, Color color) {
    Image& image = Add<Image>(parent, x, y, w, h, "box");
    image.SetColor(color);
    return image;
  }
  SceneObject& Root() { return canvas->Object(); }

  // A failed assertion in here leaves this function, not the test, so a test must not rely on
  // anything after the call.
  void ExpectGolden(const std::string& name) {
    Step(2);
    PixelBuffer frame = runner->Capture();
    ASSERT_EQ(frame.width, kSize);
    std::filesystem::path golden = GoldenFolder(GetParam()) / (name + ".png");
    // The variable's presence is enough: even an empty value or 0 overwrites the golden. Nothing
    // is compared on such a run.
    if (std::getenv("TINTARO_UPDATE_GOLDEN")) {
      std::string error;
      ASSERT_TRUE(codec::WriteFile(golden, frame, &error)) << error;
      return;
    }
    std::optional<PixelBuffer> expected = codec::DecodeFile(golden);
    bool same = expected && expected->width == frame.width && expected->height == frame.height &&
                expected->rgba == frame.rgba;
    if (!same) {
      std::filesystem::path actual = std::filesystem::temp_directory_path() / "golden-actual" /
                                     RenderBackendName(GetParam()) / (name + ".png");
      codec::WriteFile(actual, frame);
      // Counts pixels, not bytes: one that differs in two channels adds 1. Frames of equal size
      // reach this with a difference somewhere, so 0 is left to mean a missing or wrong-sized
      // golden.
      int differing = 0;
      if (expected && expected->width == frame.width && expected->height == frame.height)
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
          differing += std::memcmp(&frame.rgba[i], &expected->rgba[i], 4) != 0;
      ADD_FAILURE() << name << " differs from " << golden << " (" << differing
                    << " pixels; missing or wrong size when 0); this frame: " << actual;
    }
  }

  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::unique_ptr<HeadlessRunner> runner;
  Canvas* canvas = nullptr;
};

TEST_P(RenderGoldenTest, TexturedQuadsWithVertexColours) {
  Box(Root(), 0, 0, kSize, kSize, {0.1f, 0.1f, 0.2f, 1});
  auto checker = Checker();
  RawImage& plain = Add<RawImage>(Root(), 6, 50, 40, 40);
  plain.SetTexture(checker);
  RawImage& tinted = Add<RawImage>(Root(), 50, 50, 40, 40);
  tinted.SetTexture(checker);
  tinted.SetColor({1, 0.4f, 0.2f, 1});
  RawImage& rotated = Add<RawImage>(Root(), 30, 8, 36, 36);
  rotated.SetTexture(checker);
  rotated.SetColor({0.3f, 0.8f, 1, 0.8f});
  // Moves the pivot to the centre so the box turns in place. Its corner at (30, 8) and size of 36
  // put the centre at (48, 26), which the position must then name.
  rotated.RectT().SetPivot({0.5f, 0.5f});
  rotated.RectT().SetAnchoredPosition({48, 26});
  rotated.RectT().SetLocalRotation(30);
  ExpectGolden("textured_quads");
}

TEST_P(RenderGoldenTest, FadeGroupAtHalfAlphaAndNested) {
  Box(Root(), 0, 0, kSize, kSize, {1, 1, 1, 1});
  Image& group = Box(Root(), 8, 8, 80, 80, {0.9f, 0.1f, 0.1f, 1});
  group.Object().AddComponent<FadeGroup>().SetAlpha(0.5f);
  Box(group.Object(), 10, 10, 40, 40, {0.1f, 0.2f, 0.9f, 1});
  Image& inner = Box(group.Object(), 30, 30, 40, 40, {0.1f, 0.7f, 0.2f, 1});
  inner.Object().AddComponent<FadeGroup>().SetAlpha(0.5f);
  ExpectGolden("fade_group");
}

TEST_P(RenderGoldenTest, ScrollViewClipsItsContent) {
  Box(Root(), 0, 0, kSize, kSize, {0.95f, 0.95f, 0.9f, 1});
  Image& viewport = Box(Root(), 16, 20, 64, 56, {0.2f, 0.2f, 0.2f, 1});
  viewport.Object().AddComponent<Mask>();
  // Five rows of 24 units make the 120 of the content, about twice the viewport's 56. Each row
  // also reaches past the right edge, the first as 4 + 70 > 64, so the side clips too.
  RectTransform& content = Add<RectTransform>(viewport.Object(), 0, 0, 64, 120, "content");
  const Color rows[] = {{0.9f, 0.2f, 0.2f, 1},
                        {0.9f, 0.7f, 0.1f, 1},
                        {0.2f, 0.7f, 0.3f, 1},
                        {0.2f, 0.4f, 0.9f, 1},
                        {0.6f, 0.2f, 0.8f, 1}};
  for (int i = 0; i < 5; ++i)
    Box(content.Object(), 4 + i * 6, i * 24 + 2, 70, 20, rows[i]);
  ScrollRect& scroll = viewport.Object().AddComponent<ScrollRect>();
  scroll.content = &content;
  scroll.horizontal = false;
  scroll.movementType = ScrollRect::MovementType::Unrestricted;
  // Row i then spans i * 24 - 35 to i * 24 - 15 in a viewport of 0..56: row 1 (-11..9) is cut at
  // the bottom, row 2 (13..33) shows whole, row 3 (37..57) loses its top unit, and rows 0 and 4
  // are out of sight.
  scroll.SetContentAnchoredPosition({0, -37});
  ExpectGolden("scroll_clip");
}

TEST_P(RenderGoldenTest, TextFromTheGlyphAtlas) {
  Box(Root(), 0, 0, kSize, kSize, {1, 1, 1, 1});
  Text& text = Add<Text>(Root(), 4, 30, 88, 40, "text");
  text.SetFont(MakeFixedTestFont());
  text.SetFontSize(16);
  text.SetColor({0.1f, 0.1f, 0.4f, 1});
  text.SetText("Tint 42\nAV");
  ExpectGolden("text");
}

TEST_P(RenderGoldenTest, TextInATrueTypeFont) {
  if (!std::filesystem::exists(ttf::kDefaultFontPath)) GTEST_SKIP() << "no DejaVu Sans";
  std::shared_ptr<Font> font = ttf::OpenFontFile(ttf::kDefaultFontPath);
  ASSERT_TRUE(font);
  Box(Root(), 0, 0, kSize, kSize, {1, 1, 1, 1});
  Text& text = Add<Text>(Root(), 4, 8, 88, 80, "text");
  text.SetFont(font);
  text.SetFontSize(22);
  text.SetColor({0.15f, 0.15f, 0.15f, 1});
  text.SetText("Ag 19\nWavy");
  // Shares the font object with the larger text, so one frame holds glyphs of two sizes.
  Text& small = Add<Text>(Root(), 4, 4, 88, 20, "small");
  small.SetFont(font);
  small.SetFontSize(11);
  small.SetColor({0.8f, 0.1f, 0.1f, 1});
  small.SetText("colour 12");
  ExpectGolden("text_ttf");
}

TEST_P(RenderGoldenTest, TextHaloKeepsDarkDigitsReadableOnDarkAndLightGround) {
  if (!std::filesystem::exists(ttf::kDefaultFontPath)) GTEST_SKIP() << "no DejaVu Sans";
  std::shared_ptr<Font> font = ttf::OpenFontFile(ttf::kDefaultFontPath);
  ASSERT_TRUE(font);
  Box(Root(), 0, 0, kSize, kSize, {1, 1, 1, 1});
  for (int i = 0; i < 6; ++i)  // dark bars under the digits
    Box(Root(), static_cast<float>(8 + i * 16), 0, 8, kSize, {0.16f, 0.22f, 0.38f, 1});
  auto haloText = [&](float y, float width, float height, int fontSize, const char* digits,
                      float rim) -> Text& {
    Text& text = Add<Text>(Root(), 4, y, width, height, "text");
    text.SetFont(font);
    text.SetFontSize(fontSize);
    text.SetColor({0.2f, 0.18f, 0.3f, 1});
    text.SetText(digits);
    TextHalo& halo = text.Object().AddComponent<TextHalo>();
    halo.effectColor = {1, 1, 1, 0.95f};
    halo.effectDistance = rim;
    return text;
  };
  // Size 30 at scale 1. The second text comes out alike: 200 * 0.15 = 30, its rim 12 * 0.15 = 1.8,
  // its box 90 by 37.5.
  haloText(50, 88, 40, 30, "1 28", 2);
  // Digits laid out from a big face and drawn small, as the colour numbers are: the rim (in the
  // text's local units, before its scale) is baked at a lower resolution.
  haloText(6, 600, 250, 200, "3 905", 12).RectT().SetLocalScale(0.15f);
  ExpectGolden("text_halo");
}

TEST_P(RenderGoldenTest, RegionMaterialStripesHighlightedShapesOnly) {
  Box(Root(), 0, 0, kSize, kSize, {0, 0, 0, 1});
  RegionsGraphic& regions = Add<RegionsGraphic>(Root(), 0, 0, kSize, kSize, "regions");
  regions.atlas = ShapesAtlas();
  regions.pictureWidth = kSize;
  regions.SetMaterial(MakeRegionMaterial());
  const Vec4 disc{0, 0, 0.5f, 1}, ring{0.5f, 0, 1, 1};
  const Color32 white{255, 255, 255, 255}, filled{230, 120, 40, 255};
  // Both shapes appear with and without the highlight under one atlas and material. The unlit ring
  // is white like the lit one, so the second coordinates alone decide its stripes.
  regions.regions = {
      {Rect{2, 50, 44, 44}, disc, white, true},
      {Rect{50, 50, 44, 44}, ring, white, true},
      {Rect{2, 2, 44, 44}, disc, filled, false},
      {Rect{50, 2, 44, 44}, ring, white, false},
  };
  regions.SetVerticesDirty();
  ExpectGolden("region_highlight");
}

INSTANTIATE_TEST_SUITE_P(Backends, RenderGoldenTest,
                         ::testing::Values(RenderBackend::HeadlessExact,
                                           RenderBackend::HeadlessAccelerated),
                         [](const auto& info) {
                           // GoogleTest wants names of letters, digits and underscores, each used
                           // once. A third backend needs a case of its own, as it would repeat
                           // Accelerated here.
                           return info.param == RenderBackend::HeadlessExact ? "Exact"
                                                                             : "Accelerated";
                         });

// Repeatability and capture.

class RenderCaptureTest : public testing::SceneTest {
 protected:
  // Builds a small scene on a fresh runner and returns its first frame as PNG bytes.
  static std::string RenderOnce() {
    // Its own engine and runner rather than the fixture's, so nothing in them carries over from
    // one run to the next.
    Engine engine;
    engine.Services().ui.Emplace(engine);
    auto runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 48, 48});
    SceneObject& root = engine.CreateObject("canvas");
    root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    SceneObject& child = engine.CreateObject("image", &root);
    RawImage& image = child.AddComponent<RawImage>();
    image.SetTexture(Checker());
    image.SetColor({0.8f, 0.5f, 1, 0.9f});
    image.RectT().SetLocalRotation(17);
    image.RectT().SetSizeDelta({30, 26});
    runner->Step(1);
    std::string png = *codec::EncodePng(runner->Capture());
    engine.Shutdown();
    return png;
  }
};

TEST_F(RenderCaptureTest, TheSameSceneGivesIdenticalPngsOnEveryRun) {
  std::string first = RenderOnce();
  EXPECT_EQ(first, RenderOnce());
  EXPECT_EQ(first, RenderOnce());
}

TEST_F(RenderCaptureTest, CanvasRenderedIntoATargetIsReadBackByRectangle) {
  engine.Services().ui.Emplace(engine);
  // White background, the same as RenderCanvas gets below; the comparison with the screen at the
  // end needs both alike.
  auto runner = HeadlessRunner::Create(
      engine, {RenderBackend::HeadlessExact, 64, 64, 1.0 / 60.0, {255, 255, 255, 255}});
  ASSERT_TRUE(runner);
  SceneObject& root = Create("capture");
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  SceneObject& child = Create("image", &root);
  Image& image = child.AddComponent<Image>();
  image.SetColor({0, 0.5f, 1, 1});
  image.RectT().SetSizeDelta({20, 10});  // centred: x 22..42, y 27..37
  Step(1);
  Renderer& renderer = runner->GetRenderer();
  std::unique_ptr<RenderTarget> target = renderer.Device().CreateTarget(64, 64);
  ASSERT_TRUE(target);
  renderer.RenderCanvas(canvas, *target, {255, 255, 255, 255});
  // Cuts the image out with 2 pixels around it, so it fills 2..21 by 2..11 of the picture; (22,
  // 12) is the first pixel past its far corner.
  std::shared_ptr<PixelTexture> picture = renderer.ReadBack(*target, {20, 25, 24, 14});
  ASSERT_EQ(picture->Width(), 24);
  ASSERT_EQ(picture->Height(), 14);
  EXPECT_EQ(picture->GetPixel(0, 0), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(picture->GetPixel(2, 2), (Color32{0, 128, 255, 255}));
  EXPECT_EQ(picture->GetPixel(21, 11), (Color32{0, 128, 255, 255}));
  EXPECT_EQ(picture->GetPixel(22, 12), (Color32{255, 255, 255, 255}));
  // The capture matches what the screen shows of the same canvas.
  PixelBuffer screen = runner->Capture().Crop({20, 25, 24, 14});
  EXPECT_EQ(PixelsOf(*picture).rgba, screen.rgba);
}

}  // namespace
}  // namespace tintaro
