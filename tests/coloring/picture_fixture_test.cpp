// The picture tests' scene and generated levels (see picture_fixture.h), and checks of the
// generator itself: the tests below trust its regions and atlases.
#include "picture_fixture.h"

#include "coloring/color_list_item.h"
#include "coloring/level_file_writer.h"
#include "platform/codec.h"
#include "platform/content/content_catalog.h"
#include "platform/files.h"

namespace tintaro::testing {

Color32 GridColor(int k) {
  // Distinct, saturated and exact in 8 bits.
  static const Color32 kColors[] = {{200, 40, 40, 255},   {40, 160, 60, 255},  {40, 80, 200, 255},
                                    {220, 180, 20, 255},  {150, 60, 170, 255}, {20, 170, 170, 255},
                                    {240, 120, 30, 255},  {110, 70, 40, 255},  {90, 90, 90, 255},
                                    {250, 150, 190, 255}, {60, 20, 120, 255},  {130, 200, 60, 255}};
  // The table repeats after twelve entries, so k = 12 gives the same colour as k = 0. k must not
  // be negative, since the remainder could then be a negative index.
  return kColors[k % 12];
}

// Everything follows from the options, so equal options give equal levels. colours and atlases are
// divisors below and must be at least 1, and cell must exceed twice gap or a region has no pixels.
GridLevel MakeGridLevel(const GridLevelOptions& o) {
  GridLevel level;
  LevelFileData& data = level.data;
  data.imageWidth = o.columns * o.cell;
  data.imageHeight = o.rows * o.cell;
  for (int k = 0; k < o.colours; ++k) {
    Color32 c = GridColor(k);
    // Dividing by 255 lets the drawn colour round back to the same byte, so tests can compare
    // rendered pixels with GridColor exactly.
    data.colors.push_back({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1});
  }
  data.atlases = o.atlases;
  // Each atlas is picture-sized and holds its regions where they lie in the picture.
  for (int a = 0; a < o.atlases; ++a)
    level.atlases.emplace_back(data.imageWidth, data.imageHeight, Rgba8{255, 255, 255, 0});
  // Held as floats so that the atlas coordinates below are not cut to zero by integer division.
  const float w = static_cast<float>(data.imageWidth), h = static_cast<float>(data.imageHeight);
  for (int i = 0; i < o.columns * o.rows; ++i) {
    Region r;
    r.id = i;
    r.colorIndex = i % o.colours;
    const int cx = i % o.columns, cy = i / o.columns;
    // Both ends of the bounds are inclusive, hence the extra -1. With cell 16 and gap 1, column 0
    // covers 1..14 and column 1 covers 17..30, which leaves two line pixels, 15 and 16, between
    // neighbours.
    r.bounds = RegionBounds(cx * o.cell + o.gap, cy * o.cell + o.gap, (cx + 1) * o.cell - 1 - o.gap,
                            (cy + 1) * o.cell - 1 - o.gap);
    r.numberX = cx * o.cell + o.cell / 2;
    r.numberY = cy * o.cell + o.cell / 2;
    r.numberSize = o.cell - 2 * o.gap;
    // Cells are square, so width and height are equal and the strict comparison gives false: the
    // runs go along rows, each from minX to maxX.
    r.pixelsByX = r.bounds.Width() < r.bounds.Height();
    const int lines = r.pixelsByX ? r.bounds.Width() : r.bounds.Height();
    for (int l = 0; l < lines; ++l)
      r.pixelsInRegion.push_back({r.pixelsByX ? PixelRun{r.bounds.minY, r.bounds.maxY}
                                              : PixelRun{r.bounds.minX, r.bounds.maxX}});
    r.atlasIndex = i % o.atlases;
    // Level files give v upwards from the atlas's bottom row; quads span minX..maxX exactly.
    r.atlasUvs = {r.bounds.minX / w, r.bounds.minY / h, r.bounds.maxX / w, r.bounds.maxY / h};
    PixelBuffer& atlas = level.atlases[static_cast<std::size_t>(r.atlasIndex)];
    // Region rows count upwards while the buffer's rows count from the top, so y is flipped: in a
    // picture 20 high, y = 11 lands in row 8. Both end pixels are painted, to match the inclusive
    // bounds.
    for (int y = r.bounds.minY; y <= r.bounds.maxY; ++y)
      for (int x = r.bounds.minX; x <= r.bounds.maxX; ++x)
        atlas.Set(x, data.imageHeight - 1 - y, {255, 255, 255, 255});
    data.regions.push_back(std::move(r));
  }
  return level;
}

std::unique_ptr<AddressableContentService> PictureSceneTest::MakeContent() {
  return std::make_unique<AddressableContentService>(
      &engine, ContentSettings{contentFolder.Path().string(), dataFolder.Path() / "cache"});
}

PictureSceneTest::PictureSceneTest() {
  // Writes a catalogue with no entries, so the file exists before the content service is created
  // on the folder.
  WriteCatalog();
  content = engine.Services().content.Set(MakeContent());
  SceneObject& managers = Create("managers");
  loadManager = &managers.AddComponent<LoadManager>();
  gameManager = &managers.AddComponent<GameManager>();
  // AddLevel appends to categories[0], so one category must exist before it is called.
  gameManager->categories.push_back({"Tests", {}});
}

PictureSceneTest::~PictureSceneTest() {
  // Runs in the destructor body, while contentFolder and the other members still exist; they are
  // destroyed only after it.
  engine.Shutdown();
}

LevelData& PictureSceneTest::AddLevel(const std::string& id, const GridLevel& level) {
  const std::string path = "levels/" + id;
  std::string bytes, error;
  EXPECT_TRUE(EncodeLevelFile(level.data, bytes, &error)) << error;
  // Writes one file and records its size and hash from the same bytes, so the catalogue entry
  // matches what is on disk. A failed write fails the test but does not stop it.
  auto add = [&](const std::string& address, const std::string& fileBytes) {
    EXPECT_TRUE(files::WriteFileAtomic(contentFolder.Path() / address, fileBytes, &error)) << error;
    entries_.push_back({address,
                        address,
                        static_cast<std::int64_t>(fileBytes.size()),
                        content::ContentHash(fileBytes),
                        {"1"}});
  };
  add(path + "/bytes.bytes", bytes);
  for (std::size_t a = 0; a < level.atlases.size(); ++a) {
    std::optional<std::string> png = codec::EncodePng(level.atlases[a], &error);
    EXPECT_TRUE(png) << error;
    // If encoding failed, an empty file is recorded instead of reading an empty optional; the
    // check above has already failed the test.
    add(path + "/atlas_" + std::to_string(a) + ".png", png.value_or(""));
  }
  // The catalogue is written again from all entries so far. Its version is their count, so it
  // changes with each level: a first level with one atlas has two files and gives "2".
  WriteCatalog();
  auto levelData = std::make_shared<LevelData>(TextAsset{id, id + "\n" + path});
  // The category shares ownership of the level, so the returned reference stays valid when later
  // levels make the vector grow.
  gameManager->categories[0].levels.push_back(levelData);
  return *levelData;
}

void PictureSceneTest::WriteCatalog() {
  content::ContentCatalog catalog;
  catalog.version = std::to_string(entries_.size());
  for (const content::CatalogEntry& e : entries_)
    catalog.Add(e);
  std::string error;
  EXPECT_TRUE(files::WriteFileAtomic(contentFolder.Path() / std::string(content::kCatalogFileName),
                                     catalog.ToJsonText(), &error))
      << error;
}

// A failed ASSERT here returns from this function only; the calling test carries on unless it
// checks for the failure itself.
void PictureSceneTest::StartAndLoad(LevelData& level) {
  gameManager->StartLevel(&level);
  // The parse runs on a worker thread, which a busy machine may start late.
  StepUntil([&] { return level.LevelFileData() != nullptr; });
  // Looked up for the failure message only, and may be null.
  const LevelLoadHandler* handler = loadManager->FindHandler(level.Id());
  ASSERT_NE(level.LevelFileData(), nullptr)
      << "level " << level.Id() << " did not load; handler "
      << (handler ? std::to_string(static_cast<int>(handler->state)) : "none");
  // The parsed level file alone is not enough: the tests also need the decoded image.
  ASSERT_NE(loadManager->GetRegionSprite(level.Id(), 0), nullptr);
}

Canvas& PictureSceneTest::MakeCanvas(int width, int height) {
  ui.SetScreenSize(width, height);
  Canvas& canvas = Create("canvas").AddComponent<Canvas>();
  // Keeps one canvas unit equal to one pixel, which the pixel checks rely on: a rectangle placed
  // at (16, 16) starts at pixel 16.
  canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  canvas.UpdateScreen({static_cast<float>(width), static_cast<float>(height)});
  return canvas;
}

void PictureSceneTest::RegisterSwatchTemplate(const std::string& name) {
  engine.RegisterTemplate(name, [](SceneObject& root) {
    Engine& e = root.GetEngine();
    RectTransform& rect = root.GetOrAddComponent<RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetSizeDelta({40, 40});
    Image& swatch = root.AddComponent<Image>();
    root.AddComponent<Button>();
    // Each child is stretched over the whole swatch. Their raycastTarget is switched off below so
    // that they do not take presses meant for the button underneath.
    auto child = [&](const char* childName) -> SceneObject& {
      SceneObject& o = e.CreateObject(childName, &root);
      o.GetOrAddComponent<RectTransform>().StretchToParent();
      return o;
    };
    Text& number = child("number").AddComponent<Text>();
    number.SetFont(MakeFixedTestFont());
    number.raycastTarget = false;
    SceneObject& completed = child("completed");
    completed.AddComponent<Image>().raycastTarget = false;
    SceneObject& selected = child("selected");
    selected.AddComponent<Image>().raycastTarget = false;
    // Added last, when the objects it points to exist. They all belong to the same root.
    ColorListItem& item = root.AddComponent<ColorListItem>();
    item.colorImage = &swatch;
    item.numberText = &number;
    item.completedObj = &completed;
    item.selectedObj = &selected;
  });
}

// With anchors and pivot at zero, position is the offset from the parent's bottom-left corner and
// the size delta is the full size: (16, 16) with size (32, 32) covers 16 to 48 on both axes.
RectTransform& PictureSceneTest::AddRect(SceneObject& parent, const std::string& name,
                                         Vec2 position, Vec2 size) {
  RectTransform& r = Create(name, &parent).GetOrAddComponent<RectTransform>();
  r.SetAnchors({0, 0}, {0, 0});
  r.SetPivot({0, 0});
  r.SetAnchoredPosition(position);
  r.SetSizeDelta(size);
  return r;
}

namespace {

using GridLevelTest = PictureSceneTest;

TEST(GridLevel, RegionsLieInsideTheirCellsAndTheAtlasHoldsTheirShapes) {
  GridLevel level = MakeGridLevel({.columns = 3, .rows = 2, .cell = 10, .gap = 1, .colours = 4});
  ASSERT_EQ(level.data.regions.size(), 6u);
  const Region& r = level.data.regions[4];  // column 1, row 1
  EXPECT_EQ(r.bounds, RegionBounds(11, 11, 18, 18));
  // Colours are dealt in turn, so region 4 of a four-colour level wraps round to colour 0.
  EXPECT_EQ(r.colorIndex, 0);
  EXPECT_EQ(r.numberX, 15);
  EXPECT_EQ(r.numberY, 15);
  const PixelBuffer& atlas = level.atlases[0];
  EXPECT_EQ(atlas.At(11, 20 - 1 - 11).a, 255);  // inside, upright
  EXPECT_EQ(atlas.At(10, 20 - 1 - 11).a, 0);    // the border
  // The generated level must also be accepted by the level file writer, since AddLevel depends on
  // it.
  std::string bytes, error;
  EXPECT_TRUE(EncodeLevelFile(level.data, bytes, &error)) << error;
}

TEST_F(GridLevelTest, LoadsThroughTheContentServiceAndTheLoadManager) {
  LevelData& level = AddLevel("grid", MakeGridLevel({.atlases = 2}));
  StartAndLoad(level);
  EXPECT_EQ(gameManager->ActiveLevelData(), &level);
  ASSERT_NE(level.LevelFileData(), nullptr);
  EXPECT_EQ(level.LevelFileData()->atlases, 2);
  EXPECT_EQ(level.LevelFileData()->regions[1].atlasIndex, 1);
  const ContentImage* atlas = loadManager->GetRegionSprite("grid", 1);
  ASSERT_NE(atlas, nullptr);
  // An atlas is as wide as the whole picture, two columns of 16 pixels, even though it holds only
  // half of the regions.
  EXPECT_EQ(atlas->width, 32);
}

}  // namespace
}  // namespace tintaro::testing
