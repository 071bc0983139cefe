// The completion panel's share and save buttons: the saved picture shows the filled colours, white
// unfilled regions and black outlines without numbers or highlight; a refused save opens the
// permissions popup; missing apps give their notifications; the share buttons need the bridge.
#include "game_screen_fixture.h"
#include "platform/codec.h"
#include "platform/files.h"

namespace tintaro::testing {
namespace {

class GameScreenShareTest : public GameScreenTest {
 protected:
  // Plays the grid level to its end with colour 0 selected at the end, so its highlight would
  // show if the capture drew it.
  LevelData& Complete() {
    Begin();
    LevelData& level = AddGrid("grid", 30);
    StartAndWait(level);
    Select(1);
    Tap(1);
    Select(0);
    Tap(0);
    Tap(2);
    EXPECT_TRUE(level.LevelSaveData()->isCompleted);
    return level;
  }
};

TEST_F(GameScreenShareTest, SavedPictureShowsFillsWhiteRegionsAndOutlines) {
  Complete();
  screen->OnSaveToDevice();
  EXPECT_EQ(log.Count(LogLevel::Info, "LoadShareTexture is called"), 1);
  EXPECT_TRUE(bridge.CallsOf("saveImageToGallery").empty());  // the capture ends the next frame
  Step();
  EXPECT_EQ(log.Count(LogLevel::Info, "OnSaveToPhotosResponse called, success: True"), 1);
  EXPECT_EQ(notificationText->GetText(), "Picture saved to device!");

  // The gallery got the share file, a PNG of the picture.
  auto saves = bridge.CallsOf("saveImageToGallery");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].arguments, (std::vector<std::string>{ShareManager::ShareFilePath().string(),
                                                          "Tintaro picture", ""}));
  auto image = codec::Decode(saves[0].imageBytes);
  ASSERT_TRUE(image);
  // A 32 x 32 picture in a 50-unit frame at scale factor 2: 64 x 64 pixels, rows from the top.
  ASSERT_EQ(image->width, 64);
  ASSERT_EQ(image->height, 64);
  auto at = [&](int x, int y) { return image->At(x * 2 + 1, (31 - y) * 2); };
  EXPECT_EQ(at(8, 8), ToRgba(GridColor(0)));   // region 0
  EXPECT_EQ(at(24, 8), ToRgba(GridColor(1)));  // region 1
  EXPECT_EQ(at(8, 24), ToRgba(GridColor(0)));  // region 2
  EXPECT_EQ(at(24, 24), kWhite);               // region 3 is never coloured
  EXPECT_EQ(at(0, 10), kBlack);                // outlines
  EXPECT_EQ(at(16, 10), kBlack);
  EXPECT_EQ(at(10, 31), kBlack);
  // No highlight stripes and no numbers: every pixel inside a region has its one colour.
  for (int y = 3; y <= 12; ++y)
    for (int x = 3; x <= 12; ++x) {
      ASSERT_EQ(at(x, y), ToRgba(GridColor(0))) << x << "," << y;
      ASSERT_EQ(at(x + 16, y + 16), kWhite) << x << "," << y;
    }
}

TEST_F(GameScreenShareTest, RefusedPermissionOpensThePermissionsPopupAndWritesNothing) {
  bridge.photosPermission = false;
  Complete();
  screen->OnSaveToDevice();
  Step();
  EXPECT_EQ(log.Count(LogLevel::Info, "OnSaveToPhotosResponse called, success: False"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "PopupManager.Instance is: OK"), 1);
  ASSERT_EQ(popups->activePopups.size(), 1u);
  EXPECT_EQ(popups->activePopups[0], permissions);
  EXPECT_NE(permissions->messageText->GetText().find("Storage"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(ShareManager::ShareFilePath()));
  EXPECT_TRUE(bridge.CallsOf("saveImageToGallery").empty());
  EXPECT_NE(notificationText->GetText(), "Picture saved to device!");
}

TEST_F(GameScreenShareTest, GalleryThatFailsIsNotReportedAsSaved) {
  bridge.gallerySaveSucceeds = false;
  Complete();
  screen->OnSaveToDevice();
  Step();
  EXPECT_EQ(log.Count(LogLevel::Info, "OnSaveToPhotosResponse called, success: False"), 1);
  EXPECT_EQ(popups->activePopups.size(), 1u);
  EXPECT_NE(notificationText->GetText(), "Picture saved to device!");
}

TEST_F(GameScreenShareTest, MissingAppsGiveTheirNotificationsAndOtherGoesToTheChooser) {
  bridge.twitterInstalled = false;
  bridge.instagramInstalled = false;
  Complete();
  EXPECT_TRUE(shareButtons->ActiveSelf());
  screen->OnTwitterButtonClicked();
  Step();
  EXPECT_EQ(notificationText->GetText(), "Twitter is not installed");
  screen->OnInstagramButtonClicked();
  Step();
  EXPECT_EQ(notificationText->GetText(), "Instagram is not installed");
  screen->OnShareOtherButtonClicked();
  Step();
  ASSERT_EQ(bridge.calls.size(), 3u);
  EXPECT_EQ(bridge.calls[2].method, "shareToOther");
  // Every share handed over the picture's PNG in the one share file.
  for (const auto& call : bridge.calls) {
    EXPECT_EQ(call.arguments.back(), ShareManager::ShareFilePath().string());
    auto image = codec::Decode(call.imageBytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
  }
}

TEST_F(GameScreenShareTest, ShareButtonsAreHiddenWithoutTheBridge) {
  engine.Services().share.Reset();
  Begin();
  EXPECT_FALSE(shareButtons->ActiveSelf());
  EXPECT_EQ(log.Count(LogLevel::Error, "[NativePlugin] SharePlugin has not been imported."), 1);
}

TEST_F(GameScreenShareTest, ShareWithoutAnActiveLevelIsRefused) {
  Begin();
  screen->OnSaveToDevice();
  Step();
  EXPECT_EQ(log.Count(LogLevel::Error, "GameManager.Instance.ActiveLevelData is NULL!"), 1);
  EXPECT_TRUE(bridge.calls.empty());
}

}  // namespace
}  // namespace tintaro::testing
