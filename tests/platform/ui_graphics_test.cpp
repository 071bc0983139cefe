#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/render.h"
#include "platform/ui/quad_grid.h"
#include "platform/window.h"
#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

using testing::UISceneTest;

// Counts mesh fills.
class CountingGraphic : public Graphic {
 public:
  int fills = 0;

 protected:
  void OnPopulateMesh(Mesh& mesh) override {
    ++fills;
    Graphic::OnPopulateMesh(mesh);
  }
};

TEST_F(UISceneTest, DirtyGraphicRebuildsOnceBeforeRendering) {
  RectTransform& rt = Rect("g", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 20});
  auto& g = rt.Object().AddComponent<CountingGraphic>();
  Step();
  EXPECT_EQ(g.fills, 1);
  EXPECT_FALSE(g.IsDirty());
  g.SetColor({1, 0, 0, 1});
  g.SetVerticesDirty();
  rt.SetSizeDelta({30, 20});
  EXPECT_TRUE(g.IsDirty());
  Step();
  EXPECT_EQ(g.fills, 2);
  Step();  // nothing changed
  EXPECT_EQ(g.fills, 2);
  rt.SetAnchoredPosition({100, 0});  // moving does not change the local mesh
  Step();
  EXPECT_EQ(g.fills, 2);
  const Mesh& mesh = g.GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices.size(), 6u);
  EXPECT_EQ(mesh.vertices[0].color, (Color32{255, 0, 0, 255}));
  EXPECT_EQ(mesh.vertices[0].position, (Vec3{-15, -10, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vec3{15, 10, 0}));
  // A parent that stretches the graphic makes it rebuild when the parent changes size.
  RectTransform& parent = Rect("p", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  RectTransform& child = Rect("c", &parent.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto& cg = child.Object().AddComponent<CountingGraphic>();
  Step();
  int before = cg.fills;
  parent.SetSizeDelta({200, 100});
  Step();
  EXPECT_EQ(cg.fills, before + 1);
  EXPECT_FLOAT_EQ(cg.GetMesh().vertices[2].position.x, 100);
}

// A fill that takes `fillMs` of wall time (a big text's glyphs).
class SlowGraphic : public CountingGraphic {
 public:
  int fillMs = 3;

 protected:
  void OnPopulateMesh(Mesh& mesh) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(fillMs));
    CountingGraphic::OnPopulateMesh(mesh);
  }
};

TEST_F(UISceneTest, FadedOutGraphicsRebuildAFewEachFrameButAtOnceWhenShownOrRead) {
  RectTransform& hidden = Rect("hidden", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  FadeGroup& group = hidden.Object().AddComponent<FadeGroup>();
  group.SetAlpha(0);
  std::vector<SlowGraphic*> faded;
  for (int i = 0; i < 6; ++i)
    faded.push_back(&Box("f" + std::to_string(i), &hidden.Object(), {0, 0}, {10, 10})
                         .Object()
                         .AddComponent<SlowGraphic>());
  SlowGraphic& shown = Box("shown", nullptr, {0, 0}, {10, 10}).Object().AddComponent<SlowGraphic>();
  auto built = [&] {
    int n = 0;
    for (SlowGraphic* g : faded)
      n += g->fills;
    return n;
  };
  // The visible graphic always rebuilds in its frame; the faded ones share a few milliseconds.
  Step();
  EXPECT_EQ(shown.fills, 1);
  EXPECT_LT(built(), 6);
  ASSERT_TRUE(StepUntil([&] { return built() == 6; }));
  for (SlowGraphic* g : faded)
    EXPECT_EQ(g->fills, 1);
  // Shown again with every mesh out of date: all of them rebuild in the frame they show.
  for (SlowGraphic* g : faded)
    g->SetVerticesDirty();
  group.SetAlpha(0.5f);
  Step();
  EXPECT_EQ(built(), 12);
  // A faded-out mesh that is read rebuilds first; the full rebuild leaves nothing out.
  group.SetAlpha(0);
  for (SlowGraphic* g : faded)
    g->SetVerticesDirty();
  EXPECT_EQ(faded[5]->GetMesh().vertices.size(), 4u);
  EXPECT_EQ(faded[5]->fills, 3);
  ui.RebuildGraphics();
  EXPECT_EQ(built(), 18);
}

TEST_F(UISceneTest, DrawWalkMultipliesNestedFadeGroupsAndKeepsDrawOrder) {
  RectTransform& outer = Rect("outer", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  outer.Object().AddComponent<FadeGroup>().SetAlpha(0.5f);
  Box("a", &outer.Object(), {0, 0}, {10, 10});
  RectTransform& inner = Rect("inner", &outer.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  inner.Object().AddComponent<FadeGroup>().SetAlpha(0.5f);
  Box("b", &inner.Object(), {0, 0}, {10, 10});
  RectTransform& ignoring = Rect("ignoring", &inner.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto& own = ignoring.Object().AddComponent<FadeGroup>();
  own.SetAlpha(0.8f);
  own.SetIgnoreParentGroups(true);
  Box("c", &ignoring.Object(), {0, 0}, {10, 10});
  RectTransform& hidden = Rect("hidden", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  hidden.Object().AddComponent<FadeGroup>().SetAlpha(0);
  Box("d", &hidden.Object(), {0, 0}, {10, 10});
  Box("e", nullptr, {0, 0}, {10, 10}).Object().SetActive(false);

  std::vector<DrawItem> items;
  canvas->CollectDrawItems(items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].graphic->Object().Name(), "a");
  EXPECT_FLOAT_EQ(items[0].alpha, 0.5f);
  EXPECT_EQ(items[1].graphic->Object().Name(), "b");
  EXPECT_FLOAT_EQ(items[1].alpha, 0.25f);
  EXPECT_EQ(items[2].graphic->Object().Name(), "c");
  EXPECT_FLOAT_EQ(items[2].alpha, 0.8f);
  EXPECT_FLOAT_EQ(FadeGroup::EffectiveAlpha(items[1].graphic->Object()), 0.25f);
  // The transform takes local mesh positions to screen pixels.
  EXPECT_EQ(items[0].toScreen.Apply({0, 0}), (Vec2{540, 960}));
}

TEST_F(UISceneTest, ImageFillsSimpleSlicedTiledAndFilledMeshes) {
  auto texture = std::make_shared<PixelTexture>(64, 32);
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = texture;
  sprite->rect = {16, 0, 32, 32};  // the middle half of the texture
  sprite->border = {8, 8, 8, 8};
  RectTransform& rt = Rect("img", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
  auto& image = rt.Object().AddComponent<Image>();
  image.SetSprite(sprite);
  EXPECT_EQ(image.MainTexture(), texture);

  const Mesh& simple = image.GetMesh();
  ASSERT_EQ(simple.vertices.size(), 4u);
  EXPECT_EQ(simple.vertices[0].uv0, (Vec4{0.25f, 1, 0, 0}));  // bottom-left
  EXPECT_EQ(simple.vertices[2].uv0, (Vec4{0.75f, 0, 0, 0}));  // top-right

  image.SetType(Image::Type::Sliced);
  const Mesh& sliced = image.GetMesh();
  EXPECT_EQ(sliced.vertices.size(), 9u * 4);
  // The corner patch keeps its size: 8 units from the left and bottom edges.
  EXPECT_EQ(sliced.vertices[0].position, (Vec3{-50, -25, 0}));
  EXPECT_EQ(sliced.vertices[2].position, (Vec3{-42, -17, 0}));
  EXPECT_FLOAT_EQ(sliced.vertices[2].uv0.x, (16 + 8) / 64.0f);
  image.fillCenter = false;
  image.SetVerticesDirty();
  EXPECT_EQ(image.GetMesh().vertices.size(), 8u * 4);

  image.SetType(Image::Type::Tiled);
  sprite->pixelsPerUnit = 1;
  EXPECT_EQ(image.GetMesh().vertices.size(), 4u * 4 * 2);  // 100/32 -> 4 columns, 50/32 -> 2 rows

  image.SetType(Image::Type::Filled);
  image.SetFillMethod(Image::FillMethod::Horizontal);
  image.SetFillAmount(0.25f);
  const Mesh& filled = image.GetMesh();
  ASSERT_EQ(filled.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(filled.vertices[2].position.x, -25);
  EXPECT_FLOAT_EQ(filled.vertices[2].uv0.x, 0.25f + 0.5f * 0.25f);
  image.SetFillAmount(7);
  EXPECT_FLOAT_EQ(image.FillAmount(), 1);

  // A radial fill covers the fraction of the rect's area that its angle sweeps here.
  image.SetFillMethod(Image::FillMethod::Radial360);
  auto area = [](const Mesh& m) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
           c = m.vertices[m.indices[i + 2]].position;
      sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return sum;
  };
  image.SetFillAmount(1);
  EXPECT_NEAR(area(image.GetMesh()), 5000, 1e-2);
  image.SetFillAmount(0.5f);
  EXPECT_NEAR(area(image.GetMesh()), 2500, 1e-2);
  image.SetFillAmount(0.25f);  // from the bottom, clockwise: the lower-left quarter of the turn
  EXPECT_NEAR(area(image.GetMesh()), 1250, 1e-2);
  for (const UIVertex& v : image.GetMesh().vertices)
    EXPECT_LE(v.position.x, 1e-3);
}

TEST_F(UISceneTest, TextGlyphStreamIsSixVerticesPerCharacterInQuadOrder) {
  auto font = MakeFixedTestFont(0.5f, 0.7f);
  RectTransform& rt =
      Rect("text", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 100}, {0, 0});
  auto& text = rt.Object().AddComponent<Text>();
  text.SetFont(font);
  text.SetFontSize(20);  // advance 10, ink 14 high, ascent 16
  text.SetText("AVa b");
  const Mesh& mesh = text.GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 5u * 6);
  ASSERT_EQ(mesh.indices.size(), 5u * 6);
  // Upper-left alignment: the first baseline is the ascent below the top.
  float baseline = 100 - 16;
  const float lefts[] = {0, 9, 19, 29, 39};  // kerning pulls V one pixel towards A
  for (int c = 0; c < 5; ++c) {
    const UIVertex* q = &mesh.vertices[static_cast<std::size_t>(c) * 6];
    bool blank = c == 3;
    float right = lefts[c] + (blank ? 0 : 10), top = baseline + (blank ? 0 : 14);
    EXPECT_EQ(q[0].position, (Vec3{lefts[c], top, 0})) << c;       // top-left
    EXPECT_EQ(q[1].position, (Vec3{right, top, 0})) << c;          // top-right
    EXPECT_EQ(q[2].position, (Vec3{right, baseline, 0})) << c;     // bottom-right
    EXPECT_EQ(q[3].position, q[2].position) << c;                  // bottom-right
    EXPECT_EQ(q[4].position, (Vec3{lefts[c], baseline, 0})) << c;  // bottom-left
    EXPECT_EQ(q[5].position, q[0].position) << c;                  // top-left
    EXPECT_LE(q[0].uv0.x, q[1].uv0.x);
    EXPECT_LE(q[0].uv0.y, q[4].uv0.y);  // atlas rows run downwards
  }
  EXPECT_EQ(text.MainTexture(), font->Atlas(20)->Texture());
  EXPECT_FLOAT_EQ(text.PreferredWidth(), 49);

  // Alignment, wrapping and truncation.
  text.SetText("aaa aaa aaa");
  rt.SetSizeDelta({65, 45});
  text.SetAlignment(TextAnchor::LowerRight);
  text.GetMesh();
  const TextLayoutResult& wrapped = text.Layout();
  // Three lines of "aaa" (the spaces go at the line ends), truncated to the two that fit 45 units
  // (16 + 4 + 20), at the bottom-right.
  ASSERT_EQ(wrapped.lineWidths.size(), 2u);
  EXPECT_FLOAT_EQ(wrapped.lineWidths[0], 30);
  ASSERT_EQ(wrapped.glyphs.size(), 8u);
  EXPECT_EQ(wrapped.glyphs.back().line, 1);
  EXPECT_FLOAT_EQ(wrapped.glyphs.back().box.XMax(), 65);  // the trailing space, right-aligned
  EXPECT_FLOAT_EQ(wrapped.glyphs.back().box.YMin(), 4);   // the descent above the bottom
  text.SetVerticalOverflow(Text::VerticalOverflow::Overflow);
  text.GetMesh();
  EXPECT_EQ(text.Layout().glyphs.size(), 11u);
  EXPECT_EQ(text.Layout().lineWidths.size(), 3u);
  text.SetHorizontalOverflow(Text::HorizontalOverflow::Overflow);
  text.GetMesh();
  EXPECT_EQ(text.Layout().lineWidths.size(), 1u);
}

TEST_F(UISceneTest, OutlineDrawsFourShiftedCopiesBehindTheGraphic) {
  RectTransform& rt = Rect("g", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  auto& g = rt.Object().AddComponent<Graphic>();
  auto& outline = rt.Object().AddComponent<Outline>();
  outline.effectColor = {0, 0, 1, 1};
  outline.effectDistance = {2, -2};
  outline.SetDirty();
  const Mesh& mesh = g.GetMesh();
  ASSERT_EQ(mesh.indices.size(), 6u * 5);
  std::vector<UIVertex> stream = mesh.TriangleStream();
  EXPECT_EQ(stream[0].color, (Color32{0, 0, 255, 255}));
  EXPECT_EQ(stream.back().color, (Color32{255, 255, 255, 255}));  // the graphic itself, last
  EXPECT_FLOAT_EQ(stream[0].position.x - stream[24].position.x, 2);
  outline.SetEnabled(false);
  EXPECT_EQ(g.GetMesh().indices.size(), 6u);
}

TEST(GlyphAtlas, RimmedGlyphIsTheInkOverARoundRimMadeOncePerLook) {
  auto font = MakeFixedTestFont(0.5f, 0.7f);  // glyphs are fully covered 20 x 28 boxes at 40
  GlyphAtlas* atlas = font->Atlas(40);
  ASSERT_NE(atlas, nullptr);
  const Color32 ink{10, 20, 30, 255}, rim{250, 240, 230, 200};
  // 6 pixels round to the step 4 x 2^(2/4) = 5.66: the image reaches 7 pixels beyond the ink.
  const RimmedGlyph* glyph = atlas->Rimmed(U'A', ink, rim, 6);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->grow, (Vec4{7, 7, 7, 7}));
  const PixelTexture& t = *atlas->Texture();
  const int x0 = static_cast<int>(std::lround(glyph->uv.x * t.Width()));
  const int y0 = static_cast<int>(std::lround(glyph->uv.y * t.Height()));
  EXPECT_EQ(static_cast<int>(std::lround(glyph->uv.z * t.Width())) - x0, 20 + 14);
  // (column, row) in the image -> pixel; the ink box spans columns 7..26 and rows 7..34.
  auto at = [&](int col, int row) { return t.GetPixel(x0 + col, y0 + row); };
  EXPECT_EQ(at(16, 20), ink);
  const Color32 rimmed{rim.r, rim.g, rim.b, 200};
  const struct {
    int col, row;
    std::uint8_t alpha;
    const char* where;
  } cases[] = {
      {6, 20, 200, "next to the ink"},
      {2, 20, 200, "five pixels out, inside the rim"},
      {0, 20, 0, "past the rim"},
      {3, 3, 200, "diagonal, 5.66 from the corner"},
      {2, 2, 0, "diagonal, 7.07 from the corner: the rim is round, not square"},
      {16, 0, 0, "above the ink, past the rim"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(at(c.col, c.row).a, c.alpha) << c.where;
    if (c.alpha > 0) {
      EXPECT_EQ(at(c.col, c.row), rimmed) << c.where;
    }
  }
  EXPECT_GT(at(1, 20).a, 0);  // the anti-aliased edge
  EXPECT_LT(at(1, 20).a, 200);

  // The same look again is the same image; another colour or radius step is another.
  const std::uint64_t version = t.PixelsVersion();
  EXPECT_EQ(atlas->Rimmed(U'A', ink, rim, 6.1f), glyph);
  EXPECT_EQ(t.PixelsVersion(), version);
  EXPECT_NE(atlas->Rimmed(U'A', {200, 0, 0, 255}, rim, 6), glyph);
  EXPECT_NE(atlas->Rimmed(U'A', ink, rim, 8), glyph);
  EXPECT_EQ(atlas->Rimmed(U' ', ink, rim, 6), nullptr);  // no ink, nothing to rim

  // A rim 16 times as wide (a glyph drawn 16 times smaller than the face) is baked at a 16th of
  // the resolution: the same handful of pixels, and it still reaches the whole rim.
  const RimmedGlyph* wide = atlas->Rimmed(U'B', ink, rim, 96);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->grow.x, 16 * 7);
  EXPECT_LE((wide->uv.z - wide->uv.x) * t.Width(), 2 * 7 + 2);

  // After the atlas grows every rimmed glyph still points at its own pixels.
  const int size = t.Width() * t.Height();
  for (char32_t c = U'!'; c < U'!' + 120; ++c)
    ASSERT_NE(atlas->Glyph(c), nullptr);
  const PixelTexture& grown = *atlas->Texture();
  ASSERT_GT(grown.Width() * grown.Height(), size);
  EXPECT_EQ(grown.GetPixel(static_cast<int>(std::lround(glyph->uv.x * grown.Width())) + 16,
                           static_cast<int>(std::lround(glyph->uv.y * grown.Height())) + 20),
            ink);
}

TEST(GlyphAtlas, ARunOfGlyphsIsOneImageWithOneRimThatNeverCoversTheirInk) {
  auto font = MakeFixedTestFont(0.5f, 0.7f);  // glyphs are fully covered 20 x 28 boxes at 40
  GlyphAtlas* atlas = font->Atlas(40);
  ASSERT_NE(atlas, nullptr);
  const Color32 ink{10, 20, 30, 255}, rim{250, 240, 230, 200};
  // "AB" one pixel apart in a 41 x 28 box; the rim of step 5.66 reaches 7 pixels beyond the box.
  const GlyphPlacement ab[] = {{U'A', 0, 0}, {U'B', 21, 0}};
  const RimmedGlyph* run = atlas->RimmedRun(ab, 41, 28, ink, rim, 6);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->grow, (Vec4{7, 7, 7, 7}));
  const PixelTexture& t = *atlas->Texture();
  const int x0 = static_cast<int>(std::lround(run->uv.x * t.Width()));
  const int y0 = static_cast<int>(std::lround(run->uv.y * t.Height()));
  EXPECT_EQ(static_cast<int>(std::lround(run->uv.z * t.Width())) - x0, 41 + 14);
  auto at = [&](int col, int row) { return t.GetPixel(x0 + col, y0 + row); };
  const Color32 rimmed{rim.r, rim.g, rim.b, 200};
  const struct {
    int col;
    Color32 expected;
    const char* where;
  } cases[] = {
      {7 + 19, ink, "the first glyph's last column"},
      {7 + 20, rimmed, "between the glyphs"},
      {7 + 21, ink, "the second glyph's first column, not under the first one's rim"},
      {7 + 40, ink, "the second glyph's last column"},
      {7 + 41, rimmed, "right of the run"},
      {54, {rim.r, rim.g, rim.b, 0}, "past the rim"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(at(c.col, 20), c.expected) << c.where;

  // The same run is the same image; another layout or a glyph without ink is another (or none).
  const std::uint64_t version = t.PixelsVersion();
  EXPECT_EQ(atlas->RimmedRun(ab, 41, 28, ink, rim, 6.1f), run);
  EXPECT_EQ(t.PixelsVersion(), version);
  const GlyphPlacement apart[] = {{U'A', 0, 0}, {U'B', 30, 0}};
  EXPECT_NE(atlas->RimmedRun(apart, 50, 28, ink, rim, 6), run);
  // Baked for 4 pixels of the face per image pixel: a quarter of the resolution, with the rim of
  // 1.41 image pixels rounded up to 3 pixels of margin.
  const RimmedGlyph* coarse = atlas->RimmedRun(ab, 41, 28, ink, rim, 6, 4);
  ASSERT_NE(coarse, nullptr);
  EXPECT_NE(coarse, run);
  EXPECT_EQ(coarse->grow.x, 3 * 4);
  EXPECT_EQ(std::lround((coarse->uv.z - coarse->uv.x) * atlas->Texture()->Width()), 2 * 3 + 11);
  const GlyphPlacement blank[] = {{U'A', 0, 0}, {U' ', 21, 0}};
  EXPECT_EQ(atlas->RimmedRun(blank, 41, 28, ink, rim, 6), nullptr);
  EXPECT_EQ(atlas->RimmedRun({}, 41, 28, ink, rim, 6), nullptr);
}

TEST_F(UISceneTest, TextHaloDrawsEveryGlyphAsOneQuadGrownByItsRim) {
  auto font = MakeFixedTestFont(0.5f, 0.7f);
  RectTransform& rt =
      Rect("text", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 100}, {0, 0});
  auto& text = rt.Object().AddComponent<Text>();
  text.SetFont(font);
  text.SetFontSize(40);
  text.SetColor({0.1f, 0.1f, 0.2f, 0.5f});
  text.SetText("A B");
  const std::vector<UIVertex> plain = text.GetMesh().vertices;
  ASSERT_EQ(plain.size(), 3u * 6);
  auto& halo = rt.Object().AddComponent<TextHalo>();
  halo.effectColor = {1, 1, 1, 1};
  halo.effectDistance = 6;
  halo.SetDirty();
  const Mesh& mesh = text.GetMesh();
  ASSERT_EQ(mesh.vertices.size(), plain.size()) << "no copies: one quad per glyph";
  const RimmedGlyph* a = font->Atlas(40)->Rimmed(U'A', Color32::From({0.1f, 0.1f, 0.2f, 1}),
                                                 Color32::From(halo.effectColor), 6);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(mesh.vertices[0].position.x, plain[0].position.x - a->grow.x);  // top-left
  EXPECT_EQ(mesh.vertices[0].position.y, plain[0].position.y + a->grow.y);
  EXPECT_EQ(mesh.vertices[2].position.x, plain[2].position.x + a->grow.z);  // bottom-right
  EXPECT_EQ(mesh.vertices[2].position.y, plain[2].position.y - a->grow.w);
  EXPECT_EQ(mesh.vertices[0].uv0.x, a->uv.x);
  EXPECT_EQ(mesh.vertices[2].uv0.y, a->uv.w);
  // The image carries the colours; the text's alpha stays on the vertices.
  EXPECT_EQ(mesh.vertices[0].color, (Color32{255, 255, 255, 128}));
  // The blank quad of the space is left as it was.
  for (std::size_t i = 6; i < 12; ++i)
    EXPECT_EQ(mesh.vertices[i].position, plain[i].position);
  // Glyph copies drawn at half size (as the colour numbers place theirs) get a rim baked for
  // that size: 6 units are 12 pixels of the face there.
  Mesh copies;
  std::vector<UIVertex> stream(plain.begin(), plain.begin() + 6);
  for (UIVertex& v : stream)
    v.position = v.position * 0.5f;
  copies.SetTriangleStream(stream);
  halo.ModifyMesh(copies);
  const RimmedGlyph* half = font->Atlas(40)->Rimmed(U'A', Color32::From({0.1f, 0.1f, 0.2f, 1}),
                                                    Color32::From(halo.effectColor), 12);
  EXPECT_EQ(copies.vertices[0].uv0.x, half->uv.x);
  EXPECT_EQ(copies.vertices[0].position.x, stream[0].position.x - half->grow.x * 0.5f);

  halo.SetEnabled(false);
  EXPECT_EQ(text.GetMesh().vertices[0].position, plain[0].position);
}

// A graphic of 8 x 8 coloured quads of 18 units, 20 apart, that answers which of them reach into
// an area through a grid of their boxes (or leaves that question unanswered).
class GriddedQuads : public Graphic {
 public:
  bool answer = false;
  bool TrianglesIn(const Mesh& mesh, const Rect& area, std::vector<std::uint32_t>& out) override {
    if (!answer) return false;
    if (!grid.Built()) grid.Build(mesh);
    return grid.TrianglesIn(mesh, area, out);
  }
  QuadGrid grid;

 protected:
  void OnPopulateMesh(Mesh& mesh) override {
    grid.Invalidate();
    for (int q = 0; q < 64; ++q) {
      const float x = static_cast<float>((q % 8) * 20), y = static_cast<float>((q / 8) * 20);
      UIVertex v;
      v.color = {static_cast<std::uint8_t>(40 + q * 3), static_cast<std::uint8_t>(q * 4), 200, 255};
      auto at = [&](float px, float py) {
        UIVertex c = v;
        c.position = {px, py, 0};
        return c;
      };
      mesh.AddQuad(at(x, y), at(x, y + 18), at(x + 18, y + 18), at(x + 18, y));
    }
  }
};

// 40,000 tiny quads on a 60 x 60 screen: a frame whose buffers run to megabytes.
class ManyQuads : public Graphic {
 protected:
  void OnPopulateMesh(Mesh& mesh) override {
    for (int q = 0; q < 40000; ++q) {
      const float x = static_cast<float>(q % 200) * 0.3f, y = static_cast<float>(q / 200) * 0.3f;
      UIVertex v;
      v.color = {static_cast<std::uint8_t>(q * 7), static_cast<std::uint8_t>(q / 160), 90, 255};
      auto at = [&](float px, float py) {
        UIVertex c = v;
        c.position = {px, py, 0};
        return c;
      };
      mesh.AddQuad(at(x, y), at(x, y + 0.25f), at(x + 0.25f, y + 0.25f), at(x + 0.25f, y));
    }
  }
};

TEST_F(UISceneTest, TheFrameBuffersGiveABigPicturesMemoryBackSecondsAfterItIsGone) {
  std::string error;
  auto runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 60, 60}, &error);
  ASSERT_TRUE(runner) << error;
  ui.SetScreenSize(60, 60);
  canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  RectTransform& rt = Rect("quads", nullptr, {0, 0}, {0, 0}, {0, 0}, {60, 60}, {0, 0});
  rt.Object().AddComponent<ManyQuads>();
  Renderer& renderer = runner->GetRenderer();
  runner->Step(1);
  const std::vector<std::uint8_t> picture = runner->Capture().rgba;
  const std::size_t big = renderer.ScratchBytes();
  ASSERT_GT(big, std::size_t{4} << 20);

  // The picture goes. A second of small frames keeps the buffers (a pan that pauses)...
  rt.Object().SetActive(false);
  for (int i = 0; i < 60; ++i)
    runner->Step(1);
  EXPECT_GE(renderer.ScratchBytes(), big / 2);
  // ... five seconds of them give the memory back.
  for (int i = 0; i < 300; ++i)
    runner->Step(1);
  EXPECT_LT(renderer.ScratchBytes(), std::size_t{1} << 20);

  // Back, it is drawn as before.
  rt.Object().SetActive(true);
  runner->Step(1);
  EXPECT_EQ(runner->Capture().rgba, picture);
  EXPECT_GT(renderer.ScratchBytes(), std::size_t{4} << 20);
}

TEST_F(UISceneTest, QuadsOffTheScreenAreNotTransformedAndTheRestDrawAsTheWholeMesh) {
  std::string error;
  auto runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 60, 60}, &error);
  ASSERT_TRUE(runner) << error;
  ui.SetScreenSize(60, 60);
  canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  // The 160-unit picture placed so that only its lower-left 4 x 4 quads reach the 60 x 60 screen.
  RectTransform& rt = Rect("quads", nullptr, {0, 0}, {0, 0}, {-5, -5}, {160, 160}, {0, 0});
  GriddedQuads& quads = rt.Object().AddComponent<GriddedQuads>();
  auto frame = [&](bool answer) {
    quads.answer = answer;
    quads.SetVerticesDirty();
    runner->Step(1);
    return std::pair{runner->Capture(), runner->GetRenderer().TransformedVertices()};
  };
  const auto [whole, allVertices] = frame(false);
  const auto [culled, culledVertices] = frame(true);
  EXPECT_EQ(culled.rgba, whole.rgba);
  // Only 16 of the 64 quads were transformed (the canvas walk counts every graphic).
  EXPECT_EQ(allVertices - culledVertices, 48u * 4);
  // Moved so that the upper-right quads are the ones on screen.
  rt.SetAnchoredPosition({-85, -85});
  const auto [moved, movedVertices] = frame(true);
  EXPECT_EQ(allVertices - movedVertices, 48u * 4);
  EXPECT_EQ(moved.rgba, frame(false).first.rgba);
  // An effect's extra vertices are unknown to the graphic's answer: such a mesh is drawn whole.
  rt.SetAnchoredPosition({-5, -5});
  auto& outline = rt.Object().AddComponent<Outline>();
  outline.effectDistance = {30, 30};
  const auto [outlined, outlinedVertices] = frame(true);
  EXPECT_EQ(outlined.rgba, frame(false).first.rgba);
  EXPECT_EQ(outlinedVertices, runner->GetRenderer().TransformedVertices());
}

TEST(TextLayout, Utf8DecodingSurvivesArbitraryBytes) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"),
            (std::u32string{U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'}));
  EXPECT_EQ(DecodeUtf8("\xC3"), U"");            // truncated
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80x"), U"x");  // an encoded surrogate
  EXPECT_EQ(DecodeUtf8("\xE4\x41\xB8"), U"A");   // a broken sequence resynchronises
  auto font = MakeFixedTestFont();
  TextLayoutSettings settings;
  settings.font = font;
  settings.rect = {0, 0, 50, 50};
  std::uint32_t seed = 12345;
  for (int run = 0; run < 2000; ++run) {
    std::string bytes;
    for (int i = 0; i < 24; ++i) {
      seed = seed * 1664525u + 1013904223u;
      bytes += static_cast<char>(seed >> 24);
    }
    std::u32string decoded = DecodeUtf8(bytes);
    EXPECT_EQ(DecodeUtf8(EncodeUtf8(decoded)), decoded);
    TextLayoutResult r = LayoutText(bytes, settings);
    EXPECT_LE(r.glyphs.size(), decoded.size());
  }
}

TEST(GlyphAtlas, GrowsAndKeepsEveryGlyphsCoordinatesValid) {
  auto font = MakeFixedTestFont(1.0f, 1.0f);
  GlyphAtlas* atlas = font->Atlas(40);
  ASSERT_NE(atlas, nullptr);
  int before = atlas->Texture()->Width() * atlas->Texture()->Height();
  std::uint64_t generation = atlas->Generation();
  for (char32_t c = U'!'; c < U'!' + 90; ++c)
    ASSERT_NE(atlas->Glyph(c), nullptr);
  EXPECT_GT(atlas->Texture()->Width() * atlas->Texture()->Height(), before);
  EXPECT_NE(atlas->Generation(), generation);
  // Every glyph's coordinates point at its own fully covered box.
  const PixelTexture& t = *atlas->Texture();
  for (char32_t c = U'!'; c < U'!' + 90; ++c) {
    const AtlasGlyph* g = atlas->Glyph(c);
    int x = static_cast<int>(std::lround(g->uv.x * t.Width()));
    int y = static_cast<int>(std::lround(g->uv.y * t.Height()));
    int x1 = static_cast<int>(std::lround(g->uv.z * t.Width()));
    EXPECT_EQ(x1 - x, 40);
    EXPECT_EQ(t.GetPixel(x, y).a, 255);
    EXPECT_EQ(t.GetPixel(x - 1, y).a, 0);  // padding
  }
  EXPECT_EQ(font->Face(0), nullptr);
}

}  // namespace
}  // namespace tintaro
