// Sharing and saving a captured picture: the share file, what reaches the native bridge, missing
// apps, the storage permission, failed writes and saves reported as failures, and the bridge's
// presence check.
#include <gtest/gtest.h>

#include <memory>

#include "coloring/native_plugin.h"
#include "coloring/share_manager.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/native_share.h"
#include "platform/render.h"
#include "support/scene_fixture.h"

namespace tintaro::testing {
namespace {

// Runs ShareManager against a recording bridge and checks the image file, the calls that reach the
// bridge and the answers given back. Sharing writes the texture as a PNG to one fixed path below
// the data folder and then passes that path on. Saving to photos asks for the permission first,
// then writes the file, then calls the gallery, and reports the result through a callback. The
// last test leaves ShareManager out and calls NativePlugin directly with an incomplete bridge and
// with none.
constexpr const char* kNotImported = "[NativePlugin] SharePlugin has not been imported.";

std::shared_ptr<PixelTexture> Picture(int w, int h, Rgba8 colour) {
  PixelBuffer pixels(w, h, colour);
  // The single black corner makes the picture asymmetric, so a flipped or mirrored file would not
  // compare equal to it.
  pixels.Set(0, 0, {0, 0, 0, 255});
  return MakeTexture(pixels);
}

class ShareManagerTest : public SceneTest {
 protected:
  ShareManagerTest() {
    share = &Create("share_manager").AddComponent<ShareManager>();
    share->androidGallaryImageName = "My colouring";
    share->androidGallaryImageDescription = "Coloured in the game";
  }

  std::filesystem::path ShareFile() const {
    return dataFolder.Path() / "images" / "share_image.png";
  }

  RecordingNativeShare& bridge = engine.Services().share.Emplace<RecordingNativeShare>();
  ShareManager* share = nullptr;
};

TEST_F(ShareManagerTest, ShareFileIsThePngOfTheTextureAndIsReplacedEachTime) {
  auto red = Picture(6, 4, {200, 30, 30, 255});
  std::string path = share->SaveImageForSharing(*red);
  EXPECT_EQ(path, ShareFile().string());
  auto decoded = codec::DecodeFile(path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->rgba, PixelsOf(*red).rgba);

  // A different size and colour show that the new image took the place of the old one at the same
  // path. The pixel checked is (1, 1) because (0, 0) is black in both pictures.
  auto blue = Picture(3, 5, {30, 30, 200, 255});
  EXPECT_EQ(share->SaveImageForSharing(*blue), path);
  decoded = codec::DecodeFile(path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->At(1, 1), (Rgba8{30, 30, 200, 255}));
}

TEST_F(ShareManagerTest, AppSharesHandTheFileToTheBridgeAndAnswerWhetherTheAppIsThere) {
  auto picture = Picture(4, 4, {10, 200, 10, 255});
  EXPECT_TRUE(share->ShareToTwitter(*picture));
  bridge.instagramInstalled = false;
  // A missing app changes the answer only: the call is still made and is counted among the three
  // below.
  EXPECT_FALSE(share->ShareToInstagram(*picture));
  share->ShareToOther(*picture);
  ASSERT_EQ(bridge.calls.size(), 3u);
  const std::string path = ShareFile().string();
  EXPECT_EQ(bridge.calls[0].method, "shareToTwitter");
  EXPECT_EQ(bridge.calls[0].arguments, (std::vector<std::string>{"", path}));
  EXPECT_EQ(bridge.calls[1].method, "shareToInstagram");
  EXPECT_EQ(bridge.calls[2].method, "shareToOther");
  EXPECT_EQ(bridge.calls[2].arguments, (std::vector<std::string>{path}));
  // The same picture is shared each time, so the bytes recorded at every call must match the file
  // as it is now. The "-" fallback keeps a failed read from matching an empty recording.
  for (const auto& call : bridge.calls)
    EXPECT_EQ(call.imageBytes, files::ReadFile(path).value_or("-"));
}

TEST_F(ShareManagerTest, SaveToPhotosReportsTheRealOutcome) {
  auto picture = Picture(4, 4, {10, 200, 10, 255});
  std::vector<bool> answers;
  auto record = [&](bool ok) { answers.push_back(ok); };

  // Without the permission nothing is written and the gallery is not asked.
  bridge.photosPermission = false;
  share->SaveImageToPhotos(*picture, record);
  EXPECT_FALSE(std::filesystem::exists(ShareFile()));
  EXPECT_TRUE(bridge.CallsOf("saveImageToGallery").empty());

  bridge.photosPermission = true;
  share->SaveImageToPhotos(*picture, record);
  bridge.gallerySaveSucceeds = false;
  share->SaveImageToPhotos(*picture, record);
  // In order: permission refused, saved, and refused by the gallery. Only the last two got as far
  // as the gallery, hence two saves below.
  EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
  auto saves = bridge.CallsOf("saveImageToGallery");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0].arguments, (std::vector<std::string>{ShareFile().string(), "My colouring",
                                                          "Coloured in the game"}));
  EXPECT_EQ(bridge.CallsOf("hasPermission").at(0).arguments.at(0),
            "android.permission.WRITE_EXTERNAL_STORAGE");
}

TEST_F(ShareManagerTest, UnwritableShareFileStopsTheShare) {
  // A data folder below a plain file cannot hold the images folder, even for root.
  ASSERT_TRUE(files::WriteFileAtomic(dataFolder.Path() / "plain", "x"));
  files::SetDataFolder(dataFolder.Path() / "plain");
  auto picture = Picture(4, 4, {10, 200, 10, 255});
  // The two kinds of request fail differently: shares throw ShareFileError to the caller, while
  // saving to photos catches the failure, logs it once and answers false.
  EXPECT_THROW(share->ShareToTwitter(*picture), ShareFileError);
  EXPECT_THROW(share->ShareToOther(*picture), ShareFileError);
  std::vector<bool> answers;
  share->SaveImageToPhotos(*picture, [&](bool ok) { answers.push_back(ok); });
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[ShareManager] cannot create"), 1);
  // Only the permission question reached the bridge.
  ASSERT_EQ(bridge.calls.size(), 1u);
  EXPECT_EQ(bridge.calls[0].method, "hasPermission");
  // Puts the fixture's folder back, since the data folder is set globally and would otherwise
  // still point below the plain file.
  files::SetDataFolder(dataFolder.Path());
}

TEST_F(ShareManagerTest, BridgeMustHaveBothClassesToExist) {
  EXPECT_TRUE(NativePlugin::Exists(engine.Services()));
  EXPECT_EQ(log.Count(LogLevel::Error, kNotImported), 0);
  bridge.hasUtilsClass = false;
  EXPECT_FALSE(NativePlugin::Exists(engine.Services()));
  EXPECT_FALSE(NativePlugin::HasPhotosPermission(engine.Services()));
  // One error each from Exists and HasPhotosPermission. The three calls without a bridge add one
  // each, which gives the 5 checked at the end.
  EXPECT_EQ(log.Count(LogLevel::Error, kNotImported), 2);
  {
    // A separate set of services without a share entry; the fixture's own bridge stays registered
    // and must record no calls.
    Services none(engine);  // no bridge
    EXPECT_FALSE(NativePlugin::Exists(none));
    EXPECT_FALSE(NativePlugin::TryShareToTwitter(none, "x.png"));
    NativePlugin::ShareToOther(none, "x.png");
  }
  EXPECT_EQ(log.Count(LogLevel::Error, kNotImported), 5);
  EXPECT_TRUE(bridge.calls.empty());
}

}  // namespace
}  // namespace tintaro::testing
