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

TEST_F(ColorNumbersTextTest, NumbersAreChunkedByPictureTileAndAFillStillFindsItsNumber) {
  // 8 x 8 regions of 100 pixels in tiles of 256: number points from 50 to 750, so 3 x 3 chunks
  // (the picture's last strip holds none).
  LevelData& level =
      AddLevel("grid", MakeGridLevel({.columns = 8, .rows = 8, .cell = 100, .colours = 3}));
  numbers->LevelData = &level;
  StartAndLoad(level);
  numbers->SetVerticesDirty();
  const Mesh& mesh = numbers->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 64u * 6);
  ASSERT_EQ(mesh.chunks.size(), 9u);
  std::size_t next = 0;
  for (const MeshChunk& chunk : mesh.chunks) {
    EXPECT_EQ(chunk.firstIndex, next);
    next += chunk.indexCount;
    // Two or three cells of a tile, each number well inside its cell.
    EXPECT_LT(chunk.localBounds.width, 300);
    EXPECT_LT(chunk.localBounds.height, 300);
    for (std::uint32_t i = 0; i < chunk.vertexCount; ++i) {
      const Vec3& p = mesh.vertices[chunk.firstVertex + i].position;
      EXPECT_TRUE(p.x >= chunk.localBounds.XMin() && p.x <= chunk.localBounds.XMax() &&
                  p.y >= chunk.localBounds.YMin() && p.y <= chunk.localBounds.YMax());
    }
  }
  EXPECT_EQ(next, mesh.indices.size());
  // The numbers moved into their tiles are still where the in-place fill looks for them.
  const LevelFileData& file = *level.LevelFileData();
  const Region& filled = file.regions[9];
  auto quadsOnTheNumberPoint = [&](const Mesh& m) {
    int n = 0;
    for (std::size_t q = 0; q + 6 <= m.vertices.size(); q += 6) {
      const Vec3 &a = m.vertices[q].position, &b = m.vertices[q + 2].position;
      n += a != b && std::fabs((a.x + b.x) / 2 - filled.numberX) < 1 &&
           std::fabs((a.y + b.y) / 2 - filled.numberY) < 1;
    }
    return n;
  };
  EXPECT_EQ(quadsOnTheNumberPoint(mesh), 1);
  level.LevelSaveData()->coloredRegions.Add(filled.id);
  numbers->HideRegionNumber(file, 9);
  ASSERT_FALSE(numbers->IsDirty()) << "hidden in place";
  EXPECT_EQ(quadsOnTheNumberPoint(numbers->GetMesh()), 0);
  numbers->SetVerticesDirty();
  EXPECT_EQ(numbers->GetMesh().vertices.size(), 63u * 6);
}

}  // namespace
}  // namespace tintaro::testing
