// The picture: region quads with fill colours and highlight coordinates, image reuse across
// levels, the line layer, the fitting rule, and the drawn result on the headless renderer.
#include "coloring/picture_creator.h"

#include <gtest/gtest.h>

#include "coloring/picture_image.h"
#include "picture_fixture.h"
#include "platform/window.h"

namespace tintaro::testing {
namespace {

// Quads.

// A three-colour palette and four 10 x 10 regions in a 40-pixel-wide picture.
LevelFileData QuadLevel() {
  LevelFileData file;
  file.imageWidth = 40;
  file.imageHeight = 20;
  file.colors = {{1, 0, 0, 1}, {0, 0.5f, 1, 1}, {-0.2f, 1.5f, 0.25f, 1}};
  const int colours[] = {0, 1, -1, 7};
  for (int i = 0; i < 4; ++i) {
    Region r;
    r.id = i;
    r.colorIndex = colours[i];
    r.bounds = RegionBounds(i * 10, 2, i * 10 + 8, 12);
    r.atlasUvs = {0.25f, 0.125f, 0.75f, 0.5f};
    file.regions.push_back(r);
  }
  return file;
}

Mesh Quads(const LevelFileData& file, const LevelSaveData& save, int selected,
           std::vector<int> regions = {0, 1, 2, 3}) {
  Mesh mesh;
  PictureImage::FillRegionQuads(mesh, regions, file, &save, selected, 40);
  return mesh;
}

TEST(PictureImageQuads, OneQuadPerRegionOverItsIntegerBoundsWithFlippedAtlasRows) {
  LevelFileData file = QuadLevel();
  LevelSaveData save;
  Mesh mesh = Quads(file, save, -1, {1});
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
  const Vec3 positions[] = {{10, 2, 0}, {10, 12, 0}, {18, 12, 0}, {18, 2, 0}};
  // Level files count v upwards from the atlas's bottom row; textures count from the top.
  const Vec4 uvs[] = {
      {0.25f, 0.875f, 0, 0}, {0.25f, 0.5f, 0, 0}, {0.75f, 0.5f, 0, 0}, {0.75f, 0.875f, 0, 0}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(mesh.vertices[v].position, positions[v]) << v;
    EXPECT_EQ(mesh.vertices[v].uv0, uvs[v]) << v;
    EXPECT_EQ(mesh.vertices[v].normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.vertices[v].tangent, (Vec4{0, 0, 0, 0}));
  }
}

// The quads a view of part of the picture needs are exactly those whose boxes reach into it, in
// mesh order: a 64 x 64 grid of regions whose boxes overlap their neighbours', asked for areas
// inside, across the grid's cells, on its edges and beyond it.
TEST(PictureImageQuads, AViewOfPartOfThePictureGetsExactlyTheQuadsReachingIntoIt) {
  LevelFileData file;
  file.imageWidth = file.imageHeight = 1280;
  file.colors = {{1, 0, 0, 1}};
  std::vector<int> positions;
  for (int i = 0; i < 64 * 64; ++i) {
    Region r;
    r.id = i;
    r.colorIndex = 0;
    // Shuffled in the file, as real levels are: neighbours are far apart in mesh order.
    const int j = (i * 37) % (64 * 64);
    r.bounds = RegionBounds((j % 64) * 20, (j / 64) * 20, (j % 64) * 20 + 27, (j / 64) * 20 + 23);
    r.atlasUvs = {0, 0, 1, 1};
    file.regions.push_back(r);
    positions.push_back(i);
  }
  LevelSaveData save;
  Mesh mesh;
  PictureImage::FillRegionQuads(mesh, positions, file, &save, 0, 1280);
  PictureImage image;
  const Rect areas[] = {
      {300.5f, 410.25f, 60, 35},  // a few regions inside
      {0, 0, 1, 1},               // the corner
      {-50, 600, 60, 4},          // across the left edge
      {1275, 1275, 100, 100},     // past the far corner: the last boxes reach beyond 1280
      {2000, 2000, 10, 10},       // off the picture
      {640, 0, 0, 1280},          // a line through it
  };
  for (const Rect& area : areas) {
    SCOPED_TRACE(std::to_string(area.x) + "," + std::to_string(area.y));
    std::vector<std::uint32_t> expected;
    for (std::size_t q = 0; q < mesh.vertices.size() / 4; ++q) {
      const Vec3 lo = mesh.vertices[4 * q].position, hi = mesh.vertices[4 * q + 2].position;
      if (hi.x >= area.x && lo.x <= area.XMax() && hi.y >= area.y && lo.y <= area.YMax())
        expected.insert(expected.end(), mesh.indices.begin() + 6 * q,
                        mesh.indices.begin() + 6 * q + 6);
    }
    std::vector<std::uint32_t> found;
    ASSERT_TRUE(image.TrianglesIn(mesh, area, found));
    EXPECT_EQ(found, expected);
  }
  // Most of the picture in view: nothing to leave out.
  std::vector<std::uint32_t> found;
  EXPECT_FALSE(image.TrianglesIn(mesh, {100, 100, 1100, 1100}, found));
}

TEST(PictureImageQuads, ColourAndHighlightFollowFillAndSelection) {
  LevelFileData file = QuadLevel();
  LevelSaveData save;
  save.coloredRegions.Add(0);
  save.coloredRegions.Add(3);  // colour 7 is outside the palette
  struct Case {
    int selected;
    int region;
    Color32 color;
    bool highlighted;
  };
  const Color32 white{255, 255, 255, 255};
  const Case cases[] = {
      {0, 0, {255, 0, 0, 255}, false},  // filled: its colour, even when its colour is selected
      {1, 0, {255, 0, 0, 255}, false},
      {1, 1, white, true},    // unfilled, selected colour
      {0, 1, white, false},   // unfilled, another colour
      {-1, 2, white, false},  // never coloured, nothing selected
      {-1, 1, white, false},  // nothing selected highlights nothing
      {7, 3, white, true},    // filled but outside the palette: white
  };
  for (const Case& c : cases) {
    Mesh mesh = Quads(file, save, c.selected);
    const UIVertex* quad = &mesh.vertices[static_cast<std::size_t>(c.region) * 4];
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(quad[v].color, c.color) << "selected " << c.selected << " region " << c.region;
      Vec4 expected{};
      if (c.highlighted) expected = {quad[v].position.x / 40, quad[v].position.y / 40, 0, 0};
      EXPECT_EQ(quad[v].uv1, expected) << "selected " << c.selected << " region " << c.region;
    }
  }
}

TEST(PictureImageQuads, FillColoursAreClampedAndRoundedTo8Bits) {
  LevelFileData file = QuadLevel();
  file.regions[0].colorIndex = 2;  // (-0.2, 1.5, 0.25)
  file.colors[1] = {0.5f, 0, 1, 1};
  file.regions[1].colorIndex = 1;
  LevelSaveData save;
  save.coloredRegions.Add(0);
  save.coloredRegions.Add(1);
  Mesh mesh = Quads(file, save, -1);
  EXPECT_EQ(mesh.vertices[0].color, (Color32{0, 255, 64, 255}));   // 63.75 rounds up
  EXPECT_EQ(mesh.vertices[4].color, (Color32{128, 0, 255, 255}));  // 127.5: the even neighbour
}

TEST(PictureImageQuads, PositionsOutsideTheLevelAreSkipped) {
  LevelFileData file = QuadLevel();
  LevelSaveData save;
  EXPECT_EQ(Quads(file, save, -1, {3, 4, -1}).vertices.size(), 4u);
}

// The creator in a scene.

class PictureCreatorTest : public PictureSceneTest {
 protected:
  PictureCreatorTest() {
    canvas = &MakeCanvas(64, 64);
    creator = &AddRect(canvas->Object(), "picture", {16, 16}, {32, 32})
                   .Object()
                   .AddComponent<PictureCreator>();
  }
  Canvas* canvas;
  PictureCreator* creator;
};

TEST_F(PictureCreatorTest, SelectingBeforeTheFirstSetupDoesNothing) {
  creator->SetSelectedColor(1);
  creator->RefreshImages();
  creator->Clear();
  EXPECT_FALSE(creator->isInitialized);
  EXPECT_EQ(creator->Object().ChildCount(), 0u);
}

TEST_F(PictureCreatorTest, ImagesAreReusedAcrossLevelsAndExtraOnesDisabled) {
  LevelData& three = AddLevel("three", MakeGridLevel({.columns = 3, .rows = 1, .atlases = 3}));
  LevelData& one = AddLevel("one", MakeGridLevel({.columns = 2, .rows = 1}));
  StartAndLoad(three);
  creator->Setup("three", MakeRegionMaterial(), 0);
  ASSERT_EQ(creator->pictureImages.size(), 3u);
  PictureImage* first = creator->pictureImages[0];
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(creator->pictureImages[i]->regions, (std::vector<int>{static_cast<int>(i)}));
    EXPECT_EQ(creator->pictureImages[i]->selectedColorIndex, -1);
    EXPECT_TRUE(creator->pictureImages[i]->GetSprite());
  }
  // Line image first, so it draws behind every picture image.
  EXPECT_EQ(creator->Object().ChildCount(), 4u);
  EXPECT_EQ(creator->Object().Child(0).Name(), "black_line_image");
  EXPECT_EQ(creator->lineImage->GetColor(), Color::Black());
  EXPECT_EQ(creator->lineImage->GetType(), Image::Type::Tiled);

  StartAndLoad(one);
  creator->Setup("one", nullptr, 0);
  ASSERT_EQ(creator->pictureImages.size(), 3u);
  EXPECT_EQ(creator->pictureImages[0], first);
  EXPECT_TRUE(first->Enabled());
  EXPECT_EQ(first->levelId, "one");
  EXPECT_EQ(first->regions, (std::vector<int>{0, 1}));
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(creator->pictureImages[i]->Enabled());
    EXPECT_TRUE(creator->pictureImages[i]->levelId.empty());
    EXPECT_TRUE(creator->pictureImages[i]->regions.empty());
  }
  // Selection reaches disabled images too.
  creator->SetSelectedColor(1);
  for (PictureImage* image : creator->pictureImages)
    EXPECT_EQ(image->selectedColorIndex, 1);
  EXPECT_EQ(creator->Object().ChildCount(), 4u);
}

TEST_F(PictureCreatorTest, TheFirstPaddingStays) {
  LevelData& level = AddLevel("grid", MakeGridLevel({}));
  StartAndLoad(level);
  creator->Setup("grid", nullptr, 2);
  creator->Setup("grid", nullptr, 5);
  EXPECT_EQ(creator->padding, 2);
  EXPECT_EQ(creator->lineImage->RectT().OffsetMin(), (Vec2{2, 2}));
  EXPECT_EQ(creator->lineImage->RectT().OffsetMax(), (Vec2{-2, -2}));
  EXPECT_EQ(creator->lineImage->RectT().GetRect().Size(), (Vec2{28, 28}));
}

TEST_F(PictureCreatorTest, ClearEmptiesTheMeshesAndLetsTheLevelGo) {
  LevelData& level = AddLevel("grid", MakeGridLevel({}));
  StartAndLoad(level);
  creator->Setup("grid", MakeRegionMaterial(), 0);
  Step();
  PictureImage* image = creator->pictureImages[0];
  EXPECT_EQ(image->GetMesh().vertices.size(), 16u);
  creator->Clear();
  // Switched off, the image is not rebuilt: its quads are given back at once, not kept until the
  // next level.
  Step();
  EXPECT_EQ(image->PopulatedVertexCount(), 0u);
  EXPECT_EQ(image->regions.capacity(), 0u);
  EXPECT_EQ(image->GetMesh().vertices.size(), 0u);
  EXPECT_TRUE(image->levelId.empty());
  EXPECT_FALSE(creator->lineImage->Enabled());
  Step();
  EXPECT_EQ(log.Count(LogLevel::Error, "[PictureImage] levelId is null or empty."), 0);
  // Released content leaves a set-up image empty, silently.
  creator->Setup("grid", nullptr, 0);
  loadManager->ReleaseLevel("grid");
  Step();
  EXPECT_EQ(creator->pictureImages[0]->GetMesh().vertices.size(), 0u);
}

TEST_F(PictureCreatorTest, ClearLetsGoOfTheAtlasesWhileASetupOfTheSameLevelKeepsTheirUpload) {
  LevelData& level = AddLevel("grid", MakeGridLevel({}));
  StartAndLoad(level);
  creator->Setup("grid", nullptr, 0);
  std::shared_ptr<Sprite> sprite = creator->pictureImages[0]->GetSprite();
  ASSERT_TRUE(sprite);
  // Set up again, the image keeps the texture it has (nothing is uploaded twice).
  creator->Setup("grid", nullptr, 0);
  EXPECT_EQ(creator->pictureImages[0]->GetSprite(), sprite);

  const std::weak_ptr<const ContentImage> atlas =
      loadManager->FindHandler("grid")->atlasSprites[0]->SharedImage();
  ASSERT_FALSE(atlas.expired());
  creator->Clear();
  EXPECT_FALSE(creator->pictureImages[0]->GetSprite());
  // Once the level is released (and the test drops its own copy of the sprite) nothing holds
  // its decoded atlas any more.
  loadManager->ReleaseLevel("grid");
  loadManager->Releaser().Flush();
  Step();
  sprite.reset();
  EXPECT_TRUE(atlas.expired());
}

TEST_F(PictureCreatorTest, AnEnabledImageWithoutALevelReportsIt) {
  LevelData& level = AddLevel("grid", MakeGridLevel({}));
  StartAndLoad(level);
  creator->Setup("grid", nullptr, 0);
  creator->pictureImages[0]->Clear();
  Step();
  EXPECT_GE(log.Count(LogLevel::Error, "[PictureImage] levelId is null or empty."), 1);
}

TEST(PictureFitting, ShrinksToFitButNeverEnlarges) {
  struct Case {
    Vec2 frame;
    int width, height;
    float scale;
  };
  const Case cases[] = {
      {{500, 500}, 1000, 500, 0.5f},    {{500, 500}, 200, 100, 1}, {{500, 500}, 500, 2000, 0.25f},
      {{1000, 1000}, 2000, 1000, 0.5f}, {{300, 600}, 300, 300, 1}, {{300, 600}, 600, 600, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(PictureCreator::FitScale(c.frame, c.width, c.height), c.scale)
        << c.width << "x" << c.height << " in " << c.frame.x << "x" << c.frame.y;
}

TEST_F(PictureCreatorTest, FittingSizesTheRectangleInPicturePixels) {
  RectTransform& rect = creator->RectT();
  EXPECT_FLOAT_EQ(PictureCreator::Fit(rect, {500, 500}, 1000, 500), 0.5f);
  EXPECT_EQ(rect.GetRect().Size(), (Vec2{1000, 500}));
  EXPECT_EQ(rect.LocalScale(), (Vec3{0.5f, 0.5f, 1}));
}

// Drawn.

class PictureRenderTest : public PictureCreatorTest {
 protected:
  void SetUp() override {
    std::string error;
    runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 64, 64}, &error);
    ASSERT_TRUE(runner) << error;
  }
  // The pixel of picture pixel (x, y) in the last frame: the picture sits at (16, 16), y up.
  Rgba8 At(const PixelBuffer& frame, int x, int y) { return frame.At(16 + x, 63 - (16 + y)); }
  std::unique_ptr<HeadlessRunner> runner;
};

TEST_F(PictureRenderTest, LinesFillsAndTheHighlightOfTheSelectedColour) {
  // 2 x 2 regions of 16 pixels: 0 and 2 have colour 0, 1 and 3 colour 1; each covers 1..14 of its
  // cell, so columns and rows 0, 14 and 15 of each cell are line pixels.
  LevelData& level = AddLevel("grid", MakeGridLevel({}));
  StartAndLoad(level);
  creator->Setup("grid", MakeRegionMaterial(), 0);
  level.LevelSaveData()->coloredRegions.Add(0);
  creator->SetSelectedColor(0);
  runner->Step(1);
  PixelBuffer frame = runner->Capture();

  const Rgba8 black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const Color32 c0 = GridColor(0);
  const Rgba8 fill{c0.r, c0.g, c0.b, 255};
  int striped = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int cx = x % 16, cy = y % 16;
      const int region = (x / 16) + 2 * (y / 16);
      const bool inside = cx >= 1 && cx <= 13 && cy >= 1 && cy <= 13;
      const Rgba8 p = At(frame, x, y);
      if (!inside) {
        EXPECT_EQ(p, black) << "line pixel " << x << "," << y;
      } else if (region == 0) {
        EXPECT_EQ(p, fill) << "filled pixel " << x << "," << y;
      } else if (region == 2) {
        if (!(p == white)) ++striped;  // unfilled and of the selected colour
      } else {
        EXPECT_EQ(p, white) << "unfilled pixel " << x << "," << y << " of region " << region;
      }
    }
  EXPECT_GT(striped, 13 * 13 / 4) << "the selected colour's unfilled region shows no highlight";
  EXPECT_LT(striped, 13 * 13);
  // Outside the picture nothing was drawn.
  EXPECT_EQ(frame.At(8, 8), (Rgba8{0, 0, 0, 255}));
}

TEST_F(PictureRenderTest, AFillShowsInTheNextFrame) {
  LevelData& level = AddLevel("grid", MakeGridLevel({}));
  StartAndLoad(level);
  creator->Setup("grid", MakeRegionMaterial(), 0);
  creator->SetSelectedColor(1);
  runner->Step(1);
  PixelBuffer before = runner->Capture();
  int striped = 0;
  for (int y = 1; y <= 13; ++y)
    for (int x = 17; x <= 29; ++x)
      striped += !(At(before, x, y) == Rgba8{255, 255, 255, 255});
  EXPECT_GT(striped, 0) << "region 1 is of the selected colour and unfilled";
  level.LevelSaveData()->coloredRegions.Add(1);
  creator->RegionColored();
  runner->Step(1);
  const Color32 c1 = GridColor(1);
  PixelBuffer frame = runner->Capture();
  for (int y = 1; y <= 13; ++y)
    for (int x = 17; x <= 29; ++x)
      ASSERT_EQ(At(frame, x, y), (Rgba8{c1.r, c1.g, c1.b, 255})) << x << "," << y;
}

}  // namespace
}  // namespace tintaro::testing
