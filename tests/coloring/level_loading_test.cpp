// Levels loaded end to end through the real content service, from a local folder and from an
// HTTP server on 127.0.0.1, shared by reference count and released.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "coloring/level_data.h"
#include "coloring/load_manager.h"
#include "level_bytes.h"
#include "platform/codec.h"
#include "platform/content/addressable_content_service.h"
#include "platform/content/content_catalog.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "support/hostile_pictures.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::LevelBytes;

class LevelLoadingTest : public testing::SceneTest {
 protected:
  LevelLoadingTest() : level(TextAsset{"farm", "farm\nlevels/farm"}) {
    root = contentFolder.Path();
    LevelBytes file;
    file.Ints({4, 4, 1, 255, 128, 0, 2});
    file.RegionHead(0, 0, 0, 2, 4).Ints({2, 0, 3, 2, 0, 3}).RegionTail(0, 0, 0, 0.5f, 1);
    file.RegionHead(0, 2, 0, 2, 4).Ints({2, 0, 3, 2, 0, 3}).RegionTail(1, 0.5f, 0, 1, 1);
    Write("levels/farm/bytes.bytes", file.Bytes());
    Write("levels/farm/atlas_0.png",
          *codec::EncodePng(PixelBuffer(4, 4, Rgba8{255, 255, 255, 255})));
    Write("levels/farm/atlas_1.png", *codec::EncodePng(PixelBuffer(8, 2, Rgba8{255, 255, 255, 0})));
    WriteCatalog();
    manager = &Create("load_manager").AddComponent<LoadManager>();
  }

  // Labelled like the content build's output, for the start-up pre-download.
  void WriteCatalog() {
    EXPECT_TRUE(content::WriteCatalog(
        root, content::CatalogFolder(root, [](const std::string& address) {
          return std::vector<std::string>{address.ends_with(".png") ? "2" : "1"};
        })));
  }
  void Write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(files::WriteFileAtomic(root / path, bytes));
  }
  void Use(const std::string& base) {
    service = std::make_unique<AddressableContentService>(
        &engine, ContentSettings{base, cacheFolder.Path()});
    manager->SetContentService(service.get());
  }
  // The parse thread runs in real time: wait in wall time, not in a number of frames.
  void StepUntil(const std::function<bool()>& done) { ASSERT_TRUE(SceneTest::StepUntil(done)); }

  // Two holders load the level, see its content, and release it.
  void LoadShareAndRelease() {
    int calls = 0;
    EXPECT_TRUE(manager->LoadLevel(level, [&](const std::string&, bool ok) { calls += ok; }));
    EXPECT_TRUE(manager->LoadLevel(level, [&](const std::string&, bool ok) { calls += ok; }));
    StepUntil([&] { return calls == 2; });
    const LevelFileData* data = level.LevelFileData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->regions.size(), 2u);
    EXPECT_EQ(data->atlases, 2);
    const ContentImage* atlas0 = manager->GetRegionSprite("farm", 0);
    const ContentImage* atlas1 = manager->GetRegionSprite("farm", 1);
    ASSERT_NE(atlas0, nullptr);
    ASSERT_NE(atlas1, nullptr);
    EXPECT_EQ(atlas0->width, 4);
    EXPECT_EQ(atlas1->width, 8);
    EXPECT_EQ(atlas1->At(7, 1), (Rgba8{255, 255, 255, 0}));
    // The atlases, and the file's bytes, which the parsed level keeps and reads in place.
    EXPECT_EQ(service->LoadedResourceCount(), 3u);

    manager->ReleaseLevel("farm");
    EXPECT_EQ(service->LoadedResourceCount(), 3u);
    manager->ReleaseLevel("farm");
    EXPECT_EQ(manager->FindHandler("farm"), nullptr);
    // The level itself, with the bytes, is freed on the releaser's thread.
    manager->Releaser().Flush();
    EXPECT_EQ(service->LoadedResourceCount(), 0u);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  }

  testing::TempFolder contentFolder;
  testing::TempFolder cacheFolder;
  std::filesystem::path root;
  LevelData level;
  LoadManager* manager = nullptr;
  std::unique_ptr<AddressableContentService> service;
};

TEST_F(LevelLoadingTest, LoadsFromALocalFolder) {
  Use(root.string());
  LoadShareAndRelease();
}

TEST_F(LevelLoadingTest, LoadsFromAnHttpServer) {
  testing::ContentTestServer server(root);
  Use(server.BaseUrl());
  LoadShareAndRelease();
  EXPECT_EQ(server.Requests("levels/farm/atlas_1.png"), 1);
  // Loaded again: from the cache, no new download.
  LoadShareAndRelease();
  EXPECT_EQ(server.Requests("levels/farm/bytes.bytes"), 1);
}

TEST_F(LevelLoadingTest, LevelFileCutOffInTransitFailsTheLoadWithItsName) {
  testing::ContentTestServer server(root);
  server.CutOff("levels/farm/bytes.bytes", 40);
  Use(server.BaseUrl());
  std::vector<bool> results;
  manager->LoadLevel(level, [&](const std::string&, bool ok) { results.push_back(ok); });
  StepUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[LoadManager] Error loading level: Id farm, AssetPath "
                      "levels/farm, Error: Failed to load bytes.bytes file"),
            1);
  // The content service's reason reaches the log and the load manager's error.
  const std::string size =
      std::to_string(std::filesystem::file_size(root / "levels/farm/bytes.bytes"));
  EXPECT_GE(log.CountContaining(LogLevel::Error, "Cause: Download of 'levels/farm/bytes.bytes'"),
            1);
  EXPECT_GE(log.CountContaining(LogLevel::Error, "cut off: got 40 bytes of " + size), 1);
  EXPECT_NE(manager->GetLoadError("farm").find("got 40 bytes of " + size), std::string::npos)
      << manager->GetLoadError("farm");

  // A later success clears it.
  server.CutOff("levels/farm/bytes.bytes", -1);
  results.clear();
  manager->LoadLevel(level, [&](const std::string&, bool ok) { results.push_back(ok); });
  StepUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(manager->GetLoadError("farm"), "");
}

TEST_F(LevelLoadingTest, AMissingOrRefusedAtlasFailsTheLoadWithItsReason) {
  struct Case {
    const char* name;
    const char* atlas;
    std::optional<std::string> bytes;  // none: listed in the catalogue but gone from the host
    const char* reason;
  };
  const Case cases[] = {
      {"a PNG claiming 65535 x 65535", "atlas_0.png", testing::PngClaiming(65535, 65535),
       "over the limit"},
      {"bytes that are no picture", "atlas_1.png", std::string("no picture at all"), "atlas_1.png"},
      {"an atlas the host does not have", "atlas_1.png", std::nullopt, "404"},
  };
  testing::ContentTestServer server(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("levels/farm/") + c.atlas;
    const std::optional<std::string> good = files::ReadFile(root / path);
    ASSERT_TRUE(good);
    if (c.bytes) Write(path, *c.bytes);
    WriteCatalog();
    if (!c.bytes) std::filesystem::remove(root / path);
    // A cache of its own, so no atlas an earlier case fetched is taken from it.
    service = std::make_unique<AddressableContentService>(
        &engine, ContentSettings{server.BaseUrl(), cacheFolder.Path() / c.name});
    manager->SetContentService(service.get());
    log.Clear();
    std::vector<bool> results;
    manager->LoadLevel(level, [&](const std::string&, bool ok) { results.push_back(ok); });
    StepUntil([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{false});
    const std::string index = c.atlas == std::string("atlas_0.png") ? "0" : "1";
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "[LoadManager] Error loading level: Id farm, AssetPath "
                        "levels/farm, Error: Failed to load region atlas " +
                            index),
              1);
    const std::string error = manager->GetLoadError("farm");
    EXPECT_EQ(error.rfind("Failed to load region atlas " + index + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(manager->FindHandler("farm"), nullptr);
    // The other atlas went back, and the parsed level with the file's bytes it keeps, which the
    // releaser frees on its thread.
    manager->Releaser().Flush();
    EXPECT_EQ(service->LoadedResourceCount(), 0u);
    Write(path, *good);
  }
}

}  // namespace
}  // namespace tintaro
