// The colour numbers overlay: digits, the sizing rule, the size threshold, copies of the digit
// glyphs, and the overlay in a scene with a real text layout.
#include "coloring/color_numbers_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "picture_fixture.h"

namespace tintaro::testing {
namespace {

// A glyph stream for "0123456789": digit d is a box (10 + d) wide and 20 tall in font units
// (measured 11 + d by 21), marked by u = d, with a colour, z and v the copies must keep.
std::vector<UIVertex> GlyphStream() {
  std::vector<UIVertex> stream;
  for (int d = 0; d < 10; ++d) {
    const float l = 100.0f * d, r = l + 10 + d, t = 20, b = 0;
    const Vec2 corners[6] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
    for (int v = 0; v < 6; ++v) {
      UIVertex vertex;
      vertex.position = {corners[v].x, corners[v].y, 0.5f};
      vertex.color = {10, 20, 30, 40};
      vertex.uv0 = {static_cast<float>(d), static_cast<float>(v), 0, 0};
      stream.push_back(vertex);
    }
  }
  return stream;
}

Region NumberRegion(int id, int colorIndex, int numberSize, int x = 50, int y = 40) {
  Region r;
  r.id = id;
  r.colorIndex = colorIndex;
  r.numberX = x;
  r.numberY = y;
  r.numberSize = numberSize;
  return r;
}

struct Quad {
  int digit;
  float left, right, top, bottom;
};

// The quads of a built stream, in order.
std::vector<Quad> Quads(const std::vector<UIVertex>& stream) {
  std::vector<Quad> quads;
  for (std::size_t i = 0; i + 5 < stream.size(); i += 6)
    quads.push_back({static_cast<int>(stream[i].uv0.x), stream[i].position.x,
                     stream[i + 1].position.x, stream[i].position.y, stream[i + 2].position.y});
  return quads;
}

class NumbersBuild : public ::testing::Test {
 protected:
  std::vector<UIVertex> Build(const std::vector<Region>& regions,
                              const LevelSaveData* save = nullptr) {
    LevelFileData file;
    file.regions = regions;
    std::vector<UIVertex> out;
    numbers.BuildNumbers(glyphs, file, save, out);
    return out;
  }
  std::vector<UIVertex> glyphs = GlyphStream();
  ColorNumbersText numbers;
};

TEST(ColorNumbersDigits, LeastSignificantFirst) {
  using V = std::vector<int>;
  EXPECT_EQ(ColorNumbersText::GetDigits(12), (V{2, 1}));
  EXPECT_EQ(ColorNumbersText::GetDigits(0), (V{0}));
  EXPECT_EQ(ColorNumbersText::GetDigits(7), (V{7}));
  EXPECT_EQ(ColorNumbersText::GetDigits(100), (V{0, 0, 1}));
  EXPECT_EQ(ColorNumbersText::GetDigits(-3), V{});
}

TEST_F(NumbersBuild, PaletteIndexNineIsTenWithTheOneLeftOfTheZero) {
  std::vector<Quad> quads = Quads(Build({NumberRegion(0, 9, 40), NumberRegion(1, 0, 40)}));
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].digit, 1);
  EXPECT_EQ(quads[1].digit, 0);
  EXPECT_LT(quads[0].right, quads[1].left + 1e-4f);
  EXPECT_EQ(quads[2].digit, 1);  // palette index 0 shows "1"
}

TEST_F(NumbersBuild, CopiesKeepEverythingButThePosition) {
  std::vector<UIVertex> out = Build({NumberRegion(0, 2, 40)});
  ASSERT_EQ(out.size(), 6u);
  for (int v = 0; v < 6; ++v) {
    const UIVertex& source = glyphs[3 * 6 + v];
    EXPECT_EQ(out[v].uv0, source.uv0);
    EXPECT_EQ(out[v].color, source.color);
    EXPECT_EQ(out[v].position.z, source.position.z);
  }
  // Corners in the stream's order: top-left, top-right, bottom-right, bottom-right, bottom-left,
  // top-left.
  EXPECT_EQ(out[0].position.XY(), out[5].position.XY());
  EXPECT_EQ(out[2].position.XY(), out[3].position.XY());
  EXPECT_EQ(out[0].position.y, out[1].position.y);
  EXPECT_EQ(out[1].position.x, out[2].position.x);
  EXPECT_EQ(out[4].position.x, out[0].position.x);
  EXPECT_LT(out[0].position.x, out[1].position.x);
  EXPECT_GT(out[0].position.y, out[2].position.y);
}

TEST_F(NumbersBuild, BoxSizeIsClampedAndSmallBoxesHideBelowTheThreshold) {
  struct Case {
    int numberSize;
    float minSize, maxSize, minToShow;
    bool shown;
    float box;  // drawn height of the one tall digit "1" (padding 0): the box side
  };
  const Case cases[] = {
      {5, 10, 100, 10, true, 10},      // raised to the smallest box, shown at threshold 10
      {5, 10, 100, 10.5f, false, 0},   // ... and hidden above it
      {150, 10, 100, 100, true, 100},  // lowered to the largest box
      {99, 10, 100, 100, false, 0},    // below the top threshold
      {100, 10, 100, 100, true, 100}, {40, 10, 100, 0, true, 40},
      {40, 50, 30, 0, true, 30},  // the lower bound first, then the upper one
  };
  for (const Case& c : cases) {
    numbers.MinNumberSize = c.minSize;
    numbers.MaxNumberSize = c.maxSize;
    numbers.MinSizeToShow = c.minToShow;
    std::vector<Quad> quads = Quads(Build({NumberRegion(0, 0, c.numberSize)}));
    ASSERT_EQ(quads.size(), c.shown ? 1u : 0u) << c.numberSize << " at " << c.minToShow;
    if (c.shown) {
      EXPECT_FLOAT_EQ(quads[0].top - quads[0].bottom, c.box) << c.numberSize;
    }
  }
}

TEST_F(NumbersBuild, TheLargerPaddedSideFillsTheBoxAndTheBlockIsCentred) {
  // "1": 12 x 21, taller than wide: drawn exactly s tall, centred on the number point.
  std::vector<Quad> one = Quads(Build({NumberRegion(0, 0, 42)}));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].top - one[0].bottom, 42);
  EXPECT_FLOAT_EQ(one[0].right - one[0].left, 12 * 2);
  EXPECT_FLOAT_EQ((one[0].left + one[0].right) / 2, 50);
  EXPECT_FLOAT_EQ((one[0].top + one[0].bottom) / 2, 40);

  // "12" with spacing 4 and padding 3: W = 12 + 13 + 4 + 6 = 35 > H = 21 + 6 = 27, so k = s / 35.
  numbers.LetterSpacing = 4;
  numbers.Padding = 3;
  std::vector<Quad> twelve = Quads(Build({NumberRegion(0, 11, 70)}));
  ASSERT_EQ(twelve.size(), 2u);
  const float k = 70.0f / 35;
  EXPECT_EQ(twelve[0].digit, 1);
  EXPECT_EQ(twelve[1].digit, 2);
  EXPECT_FLOAT_EQ(twelve[0].left, 50 - 35 * k / 2 + 3 * k);
  EXPECT_FLOAT_EQ(twelve[0].right - twelve[0].left, 12 * k);
  EXPECT_FLOAT_EQ(twelve[1].left, twelve[0].right + 4 * k);
  EXPECT_FLOAT_EQ(twelve[1].right - twelve[1].left, 13 * k);
  // The padded block spans exactly the box, centred on numberX.
  EXPECT_FLOAT_EQ(twelve[1].right + 3 * k - (twelve[0].left - 3 * k), 70);
  EXPECT_FLOAT_EQ(twelve[0].top - twelve[0].bottom, 21 * k);
  // Every digit is centred vertically on its own.
  for (const Quad& q : twelve)
    EXPECT_FLOAT_EQ((q.top + q.bottom) / 2, 40);
}

TEST_F(NumbersBuild, FilledAndUncolouredRegionsGetNoNumberAndTheRestStayPut) {
  const std::vector<Region> regions = {
      NumberRegion(0, 0, 40, 10, 10), NumberRegion(1, 1, 40, 60, 10),
      NumberRegion(2, -1, 40, 90, 10), NumberRegion(3, 2, 40, 20, 70)};
  LevelSaveData save;
  std::vector<UIVertex> before = Build(regions, &save);
  ASSERT_EQ(before.size(), 18u);  // the region without a colour has none
  save.coloredRegions.Add(1);
  std::vector<UIVertex> after = Build(regions, &save);
  ASSERT_EQ(after.size(), 12u);
  for (std::size_t v = 0; v < 6; ++v) {
    EXPECT_EQ(after[v].position, before[v].position);
    EXPECT_EQ(after[6 + v].position, before[12 + v].position);
  }
}

// In a scene, with the text layout as glyph source.

class ColorNumbersTextTest : public PictureSceneTest {
 protected:
  ColorNumbersTextTest() {
    Canvas& canvas = MakeCanvas(64, 64);
    numbers = &AddRect(canvas.Object(), "numbers", {0, 0}, {32, 32})
                   .Object()
                   .AddComponent<ColorNumbersText>();
    numbers->SetText("0123456789");
    numbers->SetFont(MakeFixedTestFont());
    numbers->SetFontSize(300);
    numbers->SetHorizontalOverflow(Text::HorizontalOverflow::Overflow);
    numbers->SetVerticalOverflow(Text::VerticalOverflow::Overflow);
  }
  std::size_t Vertices() {
    numbers->SetVerticesDirty();
    return numbers->GetMesh().TriangleStream().size();
  }
  ColorNumbersText* numbers;
};

TEST_F(ColorNumbersTextTest, NumbersTheUnfilledRegionsOfTheLoadedLevel) {
  // Without a level the plain layout stays: ten glyph quads.
  EXPECT_EQ(Vertices(), 60u);
  LevelData& level = AddLevel("grid", MakeGridLevel({.columns = 3, .rows = 1}));
  numbers->LevelData = &level;
  // Not loaded: nothing is drawn.
  EXPECT_EQ(Vertices(), 0u);
  StartAndLoad(level);
  EXPECT_EQ(Vertices(), 18u);
  level.LevelSaveData()->coloredRegions.Add(1);
  EXPECT_EQ(Vertices(), 12u);
  // Each number is drawn in its region's box (14 pixels, the fixed font's glyphs are taller than
  // wide), centred on its number point.
  std::vector<UIVertex> stream = numbers->GetMesh().TriangleStream();
  EXPECT_FLOAT_EQ(stream[0].position.y - stream[2].position.y, 14);
  EXPECT_FLOAT_EQ((stream[0].position.x + stream[1].position.x) / 2, 8);
  EXPECT_FLOAT_EQ((stream[0].position.y + stream[2].position.y) / 2, 8);
  EXPECT_FLOAT_EQ((stream[6].position.x + stream[7].position.x) / 2, 40);
  // The threshold hides them.
  numbers->MinSizeToShow = 15;
  EXPECT_EQ(Vertices(), 0u);
}

// The box of quad q of a numbers mesh (six vertices each).
Rect QuadBox(const Mesh& mesh, std::size_t q) {
  const Vec3 &a = mesh.vertices[6 * q].position, &b = mesh.vertices[6 * q + 2].position;
  return Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                      std::max(a.y, b.y));
}

TEST_F(ColorNumbersTextTest, NumbersInViewAreFoundInLevelOrderAndAFillStillFindsItsNumber) {
  // 8 x 8 regions of 100 pixels, one-digit numbers: one quad per region, in the level's order.
  LevelData& level =
      AddLevel("grid", MakeGridLevel({.columns = 8, .rows = 8, .cell = 100, .colours = 3}));
  numbers->LevelData = &level;
  StartAndLoad(level);
  numbers->SetVerticesDirty();
  const Mesh& mesh = numbers->GetMesh();
  const LevelFileData& file = *level.LevelFileData();
  ASSERT_EQ(mesh.vertices.size(), 64u * 6);
  for (std::size_t q = 0; q < 64; ++q) {
    const Rect box = QuadBox(mesh, q);
    EXPECT_FLOAT_EQ(box.x + box.width / 2, static_cast<float>(file.regions[q].numberX)) << q;
    EXPECT_FLOAT_EQ(box.y + box.height / 2, static_cast<float>(file.regions[q].numberY)) << q;
  }
  // Exactly the quads whose boxes reach into the area, in mesh order.
  const Rect areas[] = {{0, 0, 120, 120},      {330, 410, 40, 40}, {700, -50, 400, 160},
                        {-500, -500, 100, 90}, {0, 449, 800, 2},   {250, 250, 0, 0}};
  for (const Rect& area : areas) {
    std::vector<std::uint32_t> found, expected;
    ASSERT_TRUE(numbers->TrianglesIn(mesh, area, found)) << area.x << "," << area.y;
    for (std::size_t q = 0; q < 64; ++q) {
      const Rect box = QuadBox(mesh, q);
      if (box.XMax() >= area.x && box.x <= area.XMax() && box.YMax() >= area.y &&
          box.y <= area.YMax())
        for (std::uint32_t i = 0; i < 6; ++i)
          expected.push_back(static_cast<std::uint32_t>(6 * q + i));
    }
    EXPECT_EQ(found, expected) << area.x << "," << area.y;
  }
  std::vector<std::uint32_t> found;
  EXPECT_FALSE(numbers->TrianglesIn(mesh, {-10, -10, 820, 820}, found)) << "most in view: all";

  // A fill hides its number in place; the others stay where they are.
  const std::vector<UIVertex> before = mesh.vertices;
  level.LevelSaveData()->coloredRegions.Add(file.regions[9].id);
  numbers->HideRegionNumber(file, 9);
  ASSERT_FALSE(numbers->IsDirty()) << "hidden in place";
  const Mesh& after = numbers->GetMesh();
  EXPECT_EQ(QuadBox(after, 9).width, 0);
  EXPECT_EQ(QuadBox(after, 10), QuadBox(mesh, 10));
  ASSERT_TRUE(numbers->TrianglesIn(after, {150, 150, 1, 1}, found));
  numbers->SetVerticesDirty();
  EXPECT_EQ(numbers->GetMesh().vertices.size(), 63u * 6);
}

TEST_F(ColorNumbersTextTest, WithAHaloEachNumberIsOneQuadOfItsImageReachingTheRimBeyondItsDigits) {
  // 4 x 6 regions with 12 colours: every number from 1 to 12 twice, all at the same size.
  LevelData& level =
      AddLevel("grid", MakeGridLevel({.columns = 4, .rows = 6, .cell = 100, .colours = 12}));
  numbers->LevelData = &level;
  numbers->SetColor({0.1f, 0.1f, 0.2f, 0.5f});
  numbers->LetterSpacing = 20;
  StartAndLoad(level);
  const LevelFileData& file = *level.LevelFileData();
  numbers->SetVerticesDirty();
  const std::vector<UIVertex> digits = numbers->GetMesh().vertices;
  ASSERT_EQ(digits.size(), (24u + 6) * 6) << "per digit without a halo: 10, 11, 12 take two";

  numbers->HaloColor = {1, 1, 1, 0.9f};
  numbers->HaloWidth = 3;
  numbers->SetVerticesDirty();
  const Mesh& mesh = numbers->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 24u * 6);
  std::size_t digit = 0;  // the first quad of this region's digits in the plain mesh
  for (std::size_t q = 0; q < 24; ++q) {
    const int number = file.regions[q].colorIndex + 1;
    const std::size_t count = number >= 10 ? 2 : 1;
    Rect plain = QuadBox({digits, {}}, digit);
    if (count == 2) {
      const Rect second = QuadBox({digits, {}}, digit + 1);
      plain = Rect::MinMax(plain.x, std::min(plain.y, second.y), second.XMax(),
                           std::max(plain.YMax(), second.YMax()));
    }
    digit += count;
    // The quad holds the digits' boxes with the rim around them: 3 pixels, rounded up to the
    // rim's step and the image's last pixel.
    const Rect box = QuadBox(mesh, q);
    for (float reach :
         {plain.x - box.x, box.XMax() - plain.XMax(), plain.y - box.y, box.YMax() - plain.YMax()}) {
      EXPECT_GE(reach, 3) << number;
      EXPECT_LE(reach, 3 * 1.25f + 1.5f) << number;
    }
    // The image carries the colours; the vertices keep the text's alpha.
    for (std::size_t v = 0; v < 6; ++v)
      EXPECT_EQ(mesh.vertices[6 * q + v].color, (Color32{255, 255, 255, 128})) << number;
    // Both regions of a number share its image; other numbers have their own.
    for (std::size_t other = 0; other < q; ++other)
      EXPECT_EQ(mesh.vertices[6 * other].uv0 == mesh.vertices[6 * q].uv0,
                file.regions[other].colorIndex == file.regions[q].colorIndex)
          << number << " against " << file.regions[other].colorIndex + 1;
  }
  // A wider rim is another image.
  const Vec4 uv = mesh.vertices[0].uv0;
  const float texels = mesh.vertices[1].uv0.x - mesh.vertices[0].uv0.x;
  const Rect box = QuadBox(mesh, 0);
  numbers->HaloWidth = 6;
  numbers->SetVerticesDirty();
  EXPECT_NE(numbers->GetMesh().vertices[0].uv0, uv);
  // Images for a screen that shows a picture pixel as a quarter of a pixel at most are baked at
  // fewer texels; the number keeps its size (within that resolution).
  numbers->HaloWidth = 3;
  numbers->ImageTexelSize = 4;
  numbers->SetVerticesDirty();
  const Mesh& coarse = numbers->GetMesh();
  const float width = static_cast<float>(numbers->Layout().atlas->Texture()->Width());
  EXPECT_LT((coarse.vertices[1].uv0.x - coarse.vertices[0].uv0.x) * width, texels * width / 2);
  const Rect coarseBox = QuadBox(coarse, 0);
  EXPECT_NEAR(coarseBox.x, box.x, 9);
  EXPECT_NEAR(coarseBox.XMax(), box.XMax(), 9);

  // A fill hides the whole number in place.
  level.LevelSaveData()->coloredRegions.Add(file.regions[11].id);
  numbers->HideRegionNumber(file, 11);
  ASSERT_FALSE(numbers->IsDirty());
  EXPECT_EQ(QuadBox(numbers->GetMesh(), 11).width, 0);
  EXPECT_GT(QuadBox(numbers->GetMesh(), 12).width, 0);
}

// The texels quad q of a numbers mesh draws from `atlas`.
std::vector<Color32> QuadTexels(const Mesh& mesh, std::size_t q, const PixelTexture& atlas) {
  const Vec4 &a = mesh.vertices[6 * q].uv0, &b = mesh.vertices[6 * q + 2].uv0;
  const int x0 = static_cast<int>(std::lround(std::min(a.x, b.x) * atlas.Width()));
  const int x1 = static_cast<int>(std::lround(std::max(a.x, b.x) * atlas.Width()));
  const int y0 = static_cast<int>(std::lround(std::min(a.y, b.y) * atlas.Height()));
  const int y1 = static_cast<int>(std::lround(std::max(a.y, b.y) * atlas.Height()));
  std::vector<Color32> texels;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      texels.push_back(atlas.GetPixel(x, y));
  return texels;
}

TEST_F(ColorNumbersTextTest, ImagesBakedAheadOnAThreadGiveTheNumbersTheRebuildWouldBake) {
  // 12 numbers baked at the face's full resolution: enough to grow the atlas.
  LevelData& level =
      AddLevel("grid", MakeGridLevel({.columns = 4, .rows = 6, .cell = 100, .colours = 12}));
  StartAndLoad(level);
  const LevelFileData& file = *level.LevelFileData();
  Canvas& canvas = MakeCanvas(64, 64);
  auto overlay = [&](const char* name) {
    auto& text =
        AddRect(canvas.Object(), name, {0, 0}, {32, 32}).Object().AddComponent<ColorNumbersText>();
    text.SetText("0123456789");
    text.SetFont(MakeFixedTestFont());  // an atlas of its own
    text.SetFontSize(300);
    text.SetHorizontalOverflow(Text::HorizontalOverflow::Overflow);
    text.SetVerticalOverflow(Text::VerticalOverflow::Overflow);
    text.HaloColor = {1, 1, 1, 0.9f};
    text.HaloWidth = 3;
    text.ImageTexelSize = 0.01f;
    text.LevelData = &level;
    return &text;
  };
  ColorNumbersText* baked = overlay("baked");
  baked->SetVerticesDirty();
  const Mesh reference = baked->GetMesh();
  ASSERT_EQ(reference.vertices.size(), 24u * 6);
  const PixelTexture& referenceAtlas = *baked->Layout().atlas->Texture();
  ASSERT_GT(referenceAtlas.Width() * referenceAtlas.Height(), 1024 * 1024) << "no growth shown";

  for (bool placedMeanwhile : {false, true}) {
    ColorNumbersText* ahead = overlay(placedMeanwhile ? "ahead, moved" : "ahead");
    ahead->SetEnabled(false);  // as while the level loads
    ahead->PrepareImages(file, 0.01f, 0);
    GlyphAtlas& atlas = *ahead->Layout().atlas;
    // Another image placed before they are taken in puts them elsewhere, the same pixels.
    if (placedMeanwhile) {
      ASSERT_TRUE(atlas.Rimmed('7', {0, 0, 0, 255}, {255, 0, 0, 255}, 40));
    }
    ASSERT_TRUE(ahead->TakeBakedImages(/*wait=*/true));
    const std::uint64_t generation = atlas.Generation();
    const std::uint64_t version = atlas.Texture()->PixelsVersion();
    ahead->SetEnabled(true);
    ahead->SetVerticesDirty();
    const Mesh& mesh = ahead->GetMesh();
    EXPECT_EQ(atlas.Generation(), generation) << "the rebuild grew the atlas";
    EXPECT_EQ(atlas.Texture()->PixelsVersion(), version) << "the rebuild baked an image";
    ASSERT_EQ(mesh.vertices.size(), reference.vertices.size());
    for (std::size_t q = 0; q < 24; ++q) {
      EXPECT_EQ(QuadBox(mesh, q), QuadBox(reference, q)) << placedMeanwhile << " " << q;
      EXPECT_EQ(QuadTexels(mesh, q, *atlas.Texture()), QuadTexels(reference, q, referenceAtlas))
          << placedMeanwhile << " " << q;
    }
    if (!placedMeanwhile) {
      EXPECT_EQ(mesh.vertices[0].uv0, reference.vertices[0].uv0) << "placed as the rebuild does";
      EXPECT_EQ(PixelsOf(*atlas.Texture()).Hash(), PixelsOf(referenceAtlas).Hash());
    }
  }
}

TEST_F(ColorNumbersTextTest, DisablingGivesTheMeshBackAndEnablingBuildsItAgain) {
  LevelData& level = AddLevel("grid", MakeGridLevel({.columns = 3, .rows = 1}));
  numbers->LevelData = &level;
  StartAndLoad(level);
  numbers->SetVerticesDirty();
  ASSERT_EQ(numbers->GetMesh().vertices.size(), 18u);
  EXPECT_GT(numbers->ScratchBytes(), 0u);
  numbers->SetEnabled(false);
  EXPECT_EQ(numbers->GetMesh().vertices.capacity(), 0u) << "nothing kept while disabled";
  EXPECT_EQ(numbers->ScratchBytes(), 0u);
  numbers->SetEnabled(true);
  EXPECT_EQ(numbers->GetMesh().vertices.size(), 18u);
}

}  // namespace
}  // namespace tintaro::testing
