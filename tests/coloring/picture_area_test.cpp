// The game screen's picture view: fitting and zoom bounds, taps to picture pixels, zooming onto a
// region, the numbers' threshold following the zoom, the completion lock, and a level played
// through the picture and the palette on the headless renderer.
#include "coloring/picture_area.h"

#include <gtest/gtest.h>

#include "coloring/color_list.h"
#include "coloring/color_list_item.h"
#include "coloring/color_numbers_text.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_image.h"
#include "coloring/picture_scroll_area.h"
#include "picture_fixture.h"
#include "platform/window.h"

namespace tintaro::testing {
namespace {

// A 200 x 260 screen: the picture view fills its top 200 x 200, the palette the strip below.
// Levels are 400 x 400 pictures of 2 x 2 regions of 200 pixels, so they are shown at half size.
class PictureAreaTest : public PictureSceneTest {
 protected:
  PictureAreaTest() {
    canvas = &MakeCanvas(200, 260);
    RectTransform& areaRect = AddRect(canvas->Object(), "picture_view", {0, 60}, {200, 200});
    areaRect.Object().AddComponent<Image>().SetColor({0.5f, 0.5f, 0.5f, 1});
    SceneObject& contentObj = Create("content", &areaRect.Object());
    contentObj.GetOrAddComponent<RectTransform>().SetSizeDelta({200, 200});
    scroll = &areaRect.Object().AddComponent<PictureScrollArea>();
    scroll->content = &contentObj.GetOrAddComponent<RectTransform>();
    area = &areaRect.Object().AddComponent<PictureArea>();
    area->pictureScrollArea = scroll;
    area->regionMaterial = MakeRegionMaterial();
    area->numberTextFont = MakeFixedTestFont();
    area->numberTextColor = {0.1f, 0.1f, 0.1f, 1};
    area->OnPixelClicked = [this](int x, int y) { pixels.push_back({x, y}); };
  }
  LevelData& LoadGrid(const std::string& id = "grid") {
    LevelData& level = AddLevel(id, MakeGridLevel({.cell = 200, .gap = 2}));
    StartAndLoad(level);
    return level;
  }
  void Tap(Vec2 p) {
    ui.Input().PointerDown(0, p);
    Step();
    ui.Input().PointerUp(0, p);
    Step();
  }
  // Where a picture pixel is on the screen now.
  Vec2 ScreenOf(Vec2 pixel) const {
    return area->pictureContainer->LocalToScreen(pixel - Vec2{200, 200});
  }

  Canvas* canvas = nullptr;
  PictureScrollArea* scroll = nullptr;
  PictureArea* area = nullptr;
  std::vector<std::pair<int, int>> pixels;
};

TEST(PictureAreaZoom, TheUpperBoundIsTheNativeZoomPlusMaxScale) {
  // A picture shown at half size reaches one pixel per canvas unit at zoom 2.
  EXPECT_FLOAT_EQ(PictureArea::MaxZoomFor(0.5f, 1), 3);
  EXPECT_FLOAT_EQ(PictureArea::MaxZoomFor(0.5f, 2), 4);
  EXPECT_FLOAT_EQ(PictureArea::MaxZoomFor(0.25f, 0), 4);
  // A picture that fits unshrunk is native at zoom 1; the bound stays above the lower one.
  EXPECT_FLOAT_EQ(PictureArea::MaxZoomFor(1, 1), 2);
  EXPECT_FLOAT_EQ(PictureArea::MaxZoomFor(1, 0), 1);
}

TEST_F(PictureAreaTest, SetupFitsThePictureIntoTheContainer) {
  area->Initialize();
  LevelData& level = LoadGrid();
  area->Setup(1);
  RectTransform& container = *area->pictureContainer;
  EXPECT_EQ(container.Object().Name(), "picture_container");
  EXPECT_TRUE(container.Object().ActiveSelf());
  EXPECT_EQ(container.GetRect().Size(), (Vec2{400, 400}));
  EXPECT_EQ(container.LocalScale(), (Vec3{0.5f, 0.5f, 1}));
  EXPECT_FLOAT_EQ(scroll->CurrentZoom(), 1);
  EXPECT_FLOAT_EQ(scroll->maxZoom, 3);
  EXPECT_EQ(area->colorNumbersText->LevelData, &level);
  EXPECT_TRUE(area->colorNumbersText->Enabled());
  EXPECT_EQ(area->colorNumbersText->FontSize(), 300);
  EXPECT_EQ(area->colorNumbersText->RectT().Pivot(), (Vec2{0, 0}));
  ASSERT_EQ(area->pictureCreator->pictureImages.size(), 1u);
  EXPECT_EQ(area->pictureCreator->pictureImages[0]->selectedColorIndex, 1);
  EXPECT_EQ(area->pictureCreator->pictureImages[0]->GetMaterial(), area->regionMaterial);
  // The numbers draw above the picture.
  EXPECT_EQ(container.Object().Find("picture_creator")->SiblingIndex(), 0);
  EXPECT_EQ(container.Object().Find("color_numbers_text")->SiblingIndex(), 1);
}

TEST_F(PictureAreaTest, TapsBecomePicturePixelsAndTapsOutsideAreDropped) {
  area->Initialize();
  LoadGrid();
  area->Setup(0);
  Step();
  // The picture's left and bottom edges are pixel 0; its width is outside.
  scroll->OnClick(Vec2{0, 60});
  scroll->OnClick(Vec2{100, 160});
  scroll->OnClick(Vec2{199.5f, 259.5f});
  scroll->OnClick(Vec2{200, 100});
  scroll->OnClick(Vec2{50, 260});
  scroll->OnClick(Vec2{-1, 100});
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(pixels, (P{{0, 0}, {200, 200}, {399, 399}}));
  // Zoomed, the conversion follows the content.
  pixels.clear();
  scroll->SetCurrentZoom(2);
  scroll->OnClick(Vec2{150, 160});
  EXPECT_EQ(pixels, (P{{250, 200}}));
  // A real tap on the screen.
  pixels.clear();
  scroll->SetCurrentZoom(1);
  Tap({50, 110});
  EXPECT_EQ(pixels, (P{{100, 100}}));
}

TEST_F(PictureAreaTest, ZoomInOnRegionCentresItsNumberPointAtMaximumZoom) {
  area->Initialize();
  LevelData& level = LoadGrid();
  area->Setup(0);
  const Region region = level.LevelFileData()->regions[0];  // number point (100, 100)
  area->ZoomInOnRegion(region);
  StepSeconds(0.25);
  EXPECT_TRUE(scroll->isAnimating);
  StepSeconds(0.3);
  EXPECT_FALSE(scroll->isAnimating);
  EXPECT_EQ(scroll->CurrentZoom(), 3.0f);
  Vec2 centre = ScreenOf({100, 100});
  EXPECT_NEAR(centre.x, 100, 1e-3);
  EXPECT_NEAR(centre.y, 160, 1e-3);
  // Near the border the edge clamp stops it: the picture's corner stays at the view's corner.
  Region corner = region;
  corner.numberX = 10;
  corner.numberY = 10;
  area->ZoomInOnRegion(corner);
  StepSeconds(0.6);
  Vec2 origin = ScreenOf({0, 0});
  EXPECT_NEAR(origin.x, 0, 1e-3);
  EXPECT_NEAR(origin.y, 60, 1e-3);
}

TEST_F(PictureAreaTest, TheNumbersThresholdFollowsTheZoom) {
  area->numberStartAppearing = 1;  // from the lowest zoom ...
  area->numberEndAppearing = 0;    // ... to the highest
  area->Initialize();
  LoadGrid();
  area->Setup(0);
  ColorNumbersText& numbers = *area->colorNumbersText;
  EXPECT_FLOAT_EQ(numbers.MinSizeToShow, 100);
  scroll->ZoomTo(0, 0, 2);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(numbers.MinSizeToShow, 55);
  scroll->ZoomTo(0, 0, 3);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(numbers.MinSizeToShow, 10);
}

TEST_F(PictureAreaTest, AnEmptyAppearingBandShowsEveryNumberOnlyAtTheTop) {
  area->Initialize();  // numberStartAppearing = numberEndAppearing = 0
  LoadGrid();
  area->Setup(0);
  ColorNumbersText& numbers = *area->colorNumbersText;
  EXPECT_FLOAT_EQ(numbers.MinSizeToShow, 100);
  scroll->ZoomTo(0, 0, 2.9f);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(numbers.MinSizeToShow, 100);
  scroll->ZoomTo(0, 0, 3);
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(numbers.MinSizeToShow, 10);
}

TEST_F(PictureAreaTest, AfterCompletionInputIsLockedUntilTheNextSetup) {
  area->Initialize();
  LoadGrid();
  area->Setup(0);
  scroll->SetCurrentZoom(2);
  area->NotifyLevelCompleted();
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(scroll->CurrentZoom(), 1);
  EXPECT_TRUE(scroll->DisableTouch);
  Tap({50, 110});
  ui.Input().PointerDown(0, {50, 110});
  ui.Input().PointerDown(1, {150, 210});
  Step();
  ui.Input().PointerMove(1, {190, 250});
  Step();
  ui.Input().PointerUp(1, {190, 250});
  ui.Input().PointerUp(0, {50, 110});
  Step();
  EXPECT_TRUE(pixels.empty());
  EXPECT_FLOAT_EQ(scroll->CurrentZoom(), 1);
  area->Setup(0);
  EXPECT_FALSE(scroll->DisableTouch);
  Tap({50, 110});
  EXPECT_EQ(pixels.size(), 1u);
}

TEST_F(PictureAreaTest, ClearHidesThePictureAndResetsTheView) {
  area->Initialize();
  LoadGrid();
  area->Setup(0);
  scroll->SetCurrentZoom(2);
  area->Clear();
  EXPECT_FALSE(area->pictureContainer->Object().ActiveSelf());
  EXPECT_FALSE(area->colorNumbersText->Enabled());
  EXPECT_FALSE(area->pictureCreator->pictureImages[0]->Enabled());
  EXPECT_FLOAT_EQ(scroll->CurrentZoom(), 1);
}

TEST_F(PictureAreaTest, WithoutAnActiveLevelSetupLeavesItCleared) {
  area->Initialize();
  area->Setup(0);
  EXPECT_FALSE(area->pictureContainer->Object().ActiveSelf());
  EXPECT_FALSE(area->colorNumbersText->Enabled());
}

// The whole road of a tap: a palette swatch selects colour 2, a tap on a region's number point
// fills it through the game manager, and the next frame shows it.
TEST_F(PictureAreaTest, ATapOnANumberPointFillsTheRegionInTheNextFrame) {
  std::string error;
  auto runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 200, 260}, &error);
  ASSERT_TRUE(runner) << error;
  RegisterSwatchTemplate("swatch");
  SceneObject& palette = AddRect(canvas->Object(), "palette", {0, 0}, {200, 60}).Object();
  ColorList& list = Create("color_list").AddComponent<ColorList>();
  list.colorListItemTemplate = "swatch";
  list.colorListContainer = &palette;

  // What the game screen does.
  area->Initialize();
  list.Initialize();
  area->OnPixelClicked = [&](int x, int y) {
    bool completed, hint, coins;
    if (!gameManager->TryColorRegion(x, y, list.SelectedColorIndex, completed, hint, coins)) return;
    list.CheckCompleted(list.SelectedColorIndex);
    area->NotifyRegionColored(
        *gameManager->GetRegionAt(*gameManager->ActiveLevelData()->LevelFileData(), x, y));
  };
  list.OnColorSelected = [&](int index) { area->SetSelectedRegion(index); };
  LevelData& level = LoadGrid();
  area->Setup(0);
  list.Setup(0);
  for (std::size_t i = 0; i < list.colorListItems.size(); ++i)
    list.colorListItems[i]->RectT().SetAnchoredPosition({i * 50.0f, 10});
  runner->Step(1);

  // Select the second colour on the palette.
  ui.Input().PointerDown(0, {70, 30});
  ui.Input().PointerUp(0, {70, 30});
  runner->Step(1);
  ASSERT_EQ(list.SelectedColorIndex, 1);
  EXPECT_EQ(area->pictureCreator->pictureImages[0]->selectedColorIndex, 1);

  // Region 1 (colour index 1) has its number point at picture (300, 100): screen (150, 110).
  const Vec2 inside = ScreenOf({230, 30});
  auto pixelAt = [&](Vec2 screen) {
    return runner->Capture().At(static_cast<int>(screen.x), 259 - static_cast<int>(screen.y));
  };
  EXPECT_FALSE(pixelAt(inside) == (Rgba8{GridColor(1).r, GridColor(1).g, GridColor(1).b, 255}));
  ui.Input().PointerDown(0, {150, 110});
  runner->Step(1);
  ui.Input().PointerUp(0, {150, 110});
  runner->Step(1);
  ASSERT_TRUE(level.LevelSaveData()->coloredRegions.Contains(1));
  const Color32 c = GridColor(1);
  const Rgba8 fill{c.r, c.g, c.b, 255};
  EXPECT_EQ(pixelAt(inside), fill);
  EXPECT_EQ(pixelAt({150, 110}), fill) << "the filled region's number is gone";
  // The other region of that colour still shows its number; the first colour's regions stay white.
  EXPECT_FALSE(pixelAt(ScreenOf({300, 300})) == fill);
  EXPECT_EQ(pixelAt(ScreenOf({30, 30})), (Rgba8{255, 255, 255, 255}));
}

TEST_F(PictureAreaTest, AFillInPlaceDrawsWhatAFullRebuildDraws) {
  std::string error;
  auto runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 200, 260}, &error);
  ASSERT_TRUE(runner) << error;
  // With the game's halo every number is one baked quad of ink and rim: a hidden number takes
  // its rim with it.
  area->numberHaloColor = {1, 1, 1, 0.85f};
  area->Initialize();
  LevelData& level = AddLevel(
      "grid",
      MakeGridLevel({.columns = 3, .rows = 3, .cell = 120, .gap = 2, .colours = 3, .atlases = 2}));
  StartAndLoad(level);
  area->Setup(1);
  ColorNumbersText& numbers = *area->colorNumbersText;
  numbers.MinSizeToShow = 0;
  numbers.SetVerticesDirty();
  runner->Step(1);
  const PixelBuffer before = runner->Capture();

  const LevelFileData& file = *level.LevelFileData();
  // Regions of the selected colour (highlighted until filled) and of another, in both atlases.
  for (int position : {1, 4, 2}) {
    level.LevelSaveData()->coloredRegions.Add(file.regions[static_cast<std::size_t>(position)].id);
    area->NotifyRegionColored(file.regions[static_cast<std::size_t>(position)]);
  }
  for (PictureImage* image : area->pictureCreator->pictureImages)
    EXPECT_FALSE(image->IsDirty()) << "changed in place, not rebuilt";
  EXPECT_FALSE(numbers.IsDirty());
  runner->Step(1);
  const PixelBuffer inPlace = runner->Capture();
  EXPECT_NE(inPlace.rgba, before.rgba);

  area->NotifyRegionColored();
  runner->Step(1);
  EXPECT_EQ(inPlace.rgba, runner->Capture().rgba);
}

}  // namespace
}  // namespace tintaro::testing
