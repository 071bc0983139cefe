/*
 * Checks that texts, JSON tables and pictures are loaded by name, first from a folder on disk and
 * then from memory. The folder tests write real files into a temporary folder, ask for them
 * without their extension and read the captured log beside the result. A load that fails returns
 * nullopt and the log says why, while a hit leaves the log empty.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include "platform/codec.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::LogCapture;
using testing::TempFolder;

// One colour throughout, so a test may sample whichever pixel it likes.
PixelBuffer Square(Rgba8 colour) {
  return PixelBuffer(4, 4, colour);
}

class FolderResourcesTest : public ::testing::Test {
 protected:
  // The tests write their files after this has run, so a file list taken once at creation would
  // miss them.
  FolderResourcesTest() { resources = CreateFolderResources(assets.Path()); }
  void Write(const std::string& name, const std::string& text) {
    // A failed ASSERT leaves only this helper; the test is marked failed but runs on.
    ASSERT_TRUE(files::WriteFileAtomic(assets.Path() / name, text));
  }

  TempFolder assets;
  LogCapture log;
  std::unique_ptr<Resources> resources;
};

TEST_F(FolderResourcesTest, TextsJsonAndPicturesAreFoundByNameWithoutExtension) {
  Write("task_cfg.json", "[{\"task_chain_id\":1}]");
  Write("notes.txt", "plain");
  Write("LICENSE", "bare");
  ASSERT_TRUE(codec::WriteFile(assets.Path() / "Sprites" / "zhu.png", Square({200, 40, 40, 255})));

  EXPECT_EQ(resources->LoadText("task_cfg"), "[{\"task_chain_id\":1}]");
  EXPECT_EQ(resources->LoadText("notes"), "plain");
  EXPECT_EQ(resources->LoadText("LICENSE"), "bare");
  std::optional<JsonValue> table = resources->LoadJson("task_cfg");
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[0]["task_chain_id"].AsInt(), 1);
  std::optional<PixelBuffer> zhu = resources->LoadPicture("Sprites/zhu");
  ASSERT_TRUE(zhu);
  EXPECT_EQ(zhu->width, 4);
  EXPECT_EQ(zhu->At(1, 1).r, 200);
  // The extension is found without noise: trying one that does not exist must not be reported when
  // another does.
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(FolderResourcesTest, AMissIsLoggedOnceAndUnsafeNamesAreRefused) {
  Write("secret.txt", "outside");
  EXPECT_EQ(resources->LoadPicture("Sprites/none"), std::nullopt);
  EXPECT_EQ(resources->LoadPicture("Sprites/none"), std::nullopt);
  EXPECT_EQ(
      log.Count(LogLevel::Error,
                "[Resources] No picture resource \"Sprites/none\": there is no such resource"),
      1);

  for (const char* name : {"", "/etc/passwd", "../secret", "Sprites/../../secret", "a//b",
                           "./secret", "Sprites\\zhu"}) {
    SCOPED_TRACE(name);
    // Cleared for each name, so the single message counted below belongs to this name alone.
    log.Clear();
    EXPECT_EQ(resources->LoadText(name), std::nullopt);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "it is not a valid resource name"), 1);
  }

  // This file exists but cannot be parsed, and the message must say so instead of reporting a
  // missing resource.
  Write("broken.json", "{\"a\":");
  EXPECT_EQ(resources->LoadJson("broken"), std::nullopt);
  EXPECT_EQ(
      log.CountContaining(LogLevel::Error, "No JSON resource \"broken\": it is not valid JSON"), 1);
}

TEST(MemoryResources, ServesWhatTheTestAdded) {
  LogCapture log;
  MemoryResources resources;
  resources.AddText("task_cfg", "[]");
  resources.AddPicture("Sprites/zhi", Square({1, 2, 3, 255}));
  EXPECT_EQ(resources.LoadText("task_cfg"), "[]");
  EXPECT_EQ(resources.LoadPicture("Sprites/zhi")->At(0, 0).b, 3);
  EXPECT_EQ(resources.LoadText("other"), std::nullopt);
  // The one error is the miss on "other"; the hits before it logged none.
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace tintaro
