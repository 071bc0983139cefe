// The picture capture: the read rectangle, the off-screen render target that follows the screen
// size, a capture that shows filled colours, white unfilled regions and black outlines (no numbers,
// no highlight), its timing at the end of the frame, and queued requests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "coloring/picture_creator.h"
#include "coloring/screenshot_manager.h"
#include "picture_fixture.h"
#include "platform/render.h"

namespace tintaro::testing {
namespace {

TEST(ScreenshotReadRect, CentresThePictureAndRoundsHalvesToEven) {
  struct Case {
    Vec2 frame;
    int imageWidth, imageHeight;
    float scaleFactor;
    int screenWidth, screenHeight;
    PixelRect want;
  };
  const Case cases[] = {
      // Shrunk to the frame: m = 600 / 2048, 900 pixels at scale factor 1.5.
      {{600, 600}, 2048, 2048, 1.5f, 1080, 1920, {90, 510, 900, 900}},
      // Never enlarged; (1080 - 899) / 2 = 90.5 and (1920 - 899) / 2 = 510.5 go to the even side.
      {{1000, 1000}, 899, 899, 1, 1080, 1920, {90, 510, 899, 899}},
      // 91.5 and 511.5 go up to the even side.
      {{1000, 1000}, 897, 897, 1, 1080, 1920, {92, 512, 897, 897}},
      // A wide picture fits the frame's width.
      {{600, 600}, 2000, 1000, 1, 1080, 1920, {240, 810, 600, 300}},
      // Larger than the screen: only the size is clamped.
      {{2000, 2000}, 1500, 1500, 1, 1080, 1920, {-210, 210, 1080, 1500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.imageWidth) + " x " + std::to_string(c.imageHeight));
    EXPECT_EQ(ScreenshotManager::ComputeReadRect(c.frame, c.imageWidth, c.imageHeight,
                                                 c.scaleFactor, c.screenWidth, c.screenHeight),
              c.want);
  }
  EXPECT_EQ(ScreenshotManager::ComputeReadRect({100, 100}, 0, 10, 1, 100, 100), PixelRect{});
}

// A 64 x 96 screen with a screenshot canvas whose 48 x 48 frame sits in the middle.
class ScreenshotTest : public PictureSceneTest {
 protected:
  static constexpr int kWidth = 64, kHeight = 96;

  ScreenshotTest() {
    std::string error;
    renderer = &engine.Services().renderer.Emplace(
        CreateHeadlessDevice(RenderBackend::HeadlessExact, {kWidth, kHeight}, &error));
    ui.SetScreenSize(kWidth, kHeight);

    SceneObject& cameraObject = Create("screenshot_camera");
    camera = &cameraObject.AddComponent<Camera>();
    SceneObject& canvasObject = Create("screenshot_canvas");
    canvas = &canvasObject.AddComponent<Canvas>();
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    SceneObject& frameObject = Create("frame", &canvasObject);
    frame = &frameObject.GetOrAddComponent<RectTransform>();
    frame->SetSizeDelta({48, 48});
    SceneObject& pictureObject = Create("picture", &frameObject);
    pictureObject.GetOrAddComponent<RectTransform>();
    creator = &pictureObject.AddComponent<PictureCreator>();

    manager = &Create("screenshot_manager").AddComponent<ScreenshotManager>();
    manager->screenshotCamera = camera;
    manager->screenshotCanvas = canvas;
    manager->pictureCreator = creator;
    Step();
  }

  // 32 x 32: four 16-pixel cells, colours 0 and 1 alternating, one-pixel outlines.
  LevelData& LoadGrid(const std::string& id = "grid") {
    LevelData& level = AddLevel(id, MakeGridLevel({.columns = 2, .rows = 2, .cell = 16}));
    gameManager->StartLevel(&level);
    StepUntil([&] { return level.LevelFileData() && loadManager->GetRegionSprite(id, 0); });
    EXPECT_NE(level.LevelFileData(), nullptr) << "level " << id << " did not load";
    return level;
  }

  Renderer* renderer = nullptr;  // held by the engine's services
  Camera* camera = nullptr;
  Canvas* canvas = nullptr;
  RectTransform* frame = nullptr;
  PictureCreator* creator = nullptr;
  ScreenshotManager* manager = nullptr;
};

TEST_F(ScreenshotTest, MakesAScreenSizedTargetWhenFirstNeededAndFollowsTheScreen) {
  EXPECT_EQ(log.Count(LogLevel::Info, "[ScreenshotManager] ScreenshotManager started"), 1);
  EXPECT_FALSE(manager->renderTexture);
  manager->EnsureRenderTexture();
  ASSERT_TRUE(manager->renderTexture);
  EXPECT_EQ(manager->renderTexture->Width(), kWidth);
  EXPECT_EQ(manager->renderTexture->Height(), kHeight);
  // The screenshot canvas never draws on the screen.
  EXPECT_FALSE(camera->IsActiveAndEnabled());
  RenderTarget* first = manager->renderTexture.get();
  manager->EnsureRenderTexture();
  EXPECT_EQ(manager->renderTexture.get(), first);
  // The device turned on its side.
  renderer->Device().Resize(kHeight, kWidth);
  manager->EnsureRenderTexture();
  EXPECT_EQ(manager->renderTexture->Width(), kHeight);
  EXPECT_EQ(manager->renderTexture->Height(), kWidth);
}

TEST_F(ScreenshotTest, CaptureShowsFillsWhiteRegionsAndOutlinesAtTheEndOfTheFrame) {
  LevelData& level = LoadGrid();
  bool completed, hint, coins;
  ASSERT_TRUE(gameManager->TryColorRegion(8, 8, 0, completed, hint, coins));    // region 0
  ASSERT_TRUE(gameManager->TryColorRegion(24, 24, 1, completed, hint, coins));  // region 3

  std::vector<std::shared_ptr<PixelTexture>> textures;
  manager->GetShareableTexture(&level,
                               [&](std::shared_ptr<PixelTexture> t) { textures.push_back(t); });
  EXPECT_TRUE(textures.empty());  // not before the frame has drawn the picture
  EXPECT_EQ(manager->readRect, (PixelRect{16, 32, 32, 32}));
  Step();
  ASSERT_EQ(textures.size(), 1u);
  PixelBuffer pixels = PixelsOf(*textures[0]);
  ASSERT_EQ(pixels.width, 32);
  ASSERT_EQ(pixels.height, 32);
  // Rows run from the top; region 0 is the bottom-left cell, region 3 the top-right one.
  EXPECT_EQ(pixels.At(8, 23), ToRgba(GridColor(0)));
  EXPECT_EQ(pixels.At(24, 8), ToRgba(GridColor(1)));
  EXPECT_EQ(pixels.At(24, 23), kWhite);  // region 1, not filled
  EXPECT_EQ(pixels.At(8, 8), kWhite);    // region 2, not filled
  EXPECT_EQ(pixels.At(0, 20), kBlack);   // outlines
  EXPECT_EQ(pixels.At(16, 20), kBlack);
  EXPECT_EQ(pixels.At(8, 31), kBlack);
  // Fully opaque, and the picture was cleared from the screenshot canvas afterwards.
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4)
    ASSERT_EQ(pixels.rgba[i], 255);
  EXPECT_EQ(manager->PendingCaptures(), 0u);
}

TEST_F(ScreenshotTest, SelectedColourHighlightStaysOutOfTheCapture) {
  LevelData& level = LoadGrid();
  std::shared_ptr<PixelTexture> plain, withSelection;
  manager->GetShareableTexture(&level, [&](std::shared_ptr<PixelTexture> t) { plain = t; });
  Step();
  creator->SetSelectedColor(0);
  manager->GetShareableTexture(&level, [&](std::shared_ptr<PixelTexture> t) { withSelection = t; });
  Step();
  ASSERT_TRUE(plain && withSelection);
  EXPECT_EQ(PixelsOf(*plain).Hash(), PixelsOf(*withSelection).Hash());
}

TEST_F(ScreenshotTest, RequestsInARowEachGetTheirOwnCompleteCapture) {
  LevelData& level = LoadGrid();
  bool completed, hint, coins;
  ASSERT_TRUE(gameManager->TryColorRegion(8, 8, 0, completed, hint, coins));
  std::shared_ptr<PixelTexture> first, second;
  int firstCalls = 0, secondCalls = 0;
  manager->GetShareableTexture(&level, [&](std::shared_ptr<PixelTexture> t) {
    first = t;
    ++firstCalls;
  });
  manager->GetShareableTexture(&level, [&](std::shared_ptr<PixelTexture> t) {
    second = t;
    ++secondCalls;
  });
  EXPECT_EQ(manager->PendingCaptures(), 2u);
  Step();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
  Step();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  PixelBuffer a = PixelsOf(*first), b = PixelsOf(*second);
  EXPECT_EQ(a.At(8, 23), ToRgba(GridColor(0)));
  EXPECT_EQ(a.Hash(), b.Hash());
}

TEST_F(ScreenshotTest, LevelWithoutContentIsRefusedWithoutCallingBack) {
  LevelData stray(TextAsset{"stray", "stray\nlevels/stray"});
  int calls = 0;
  manager->GetShareableTexture(&stray, [&](std::shared_ptr<PixelTexture>) { ++calls; });
  manager->GetShareableTexture(nullptr, [&](std::shared_ptr<PixelTexture>) { ++calls; });
  Step(2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[ScreenshotManager] Cannot capture level stray: it is not loaded"),
            1);
  EXPECT_EQ(manager->PendingCaptures(), 0u);
}

}  // namespace
}  // namespace tintaro::testing
