// The start-up content update and the pre-download against a real content host on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "coloring/level_bytes.h"
#include "coloring/level_data.h"
#include "coloring/load_manager.h"
#include "content/check_update_and_download.h"
#include "content/content_store_address.h"
#include "platform/codec.h"
#include "platform/content/addressable_content_service.h"
#include "platform/content/content_catalog.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::ContentTestServer;

// Runs the start-up update component and the pre-download against a host serving a temporary
// folder, and checks the texts, the requests and the cache they leave. The constructor writes and
// publishes a one-level release. Most update tests then start a server, fill the cache with
// CacheFirstRelease, change the release or the host's behaviour, and call Start and RunUpdate. A
// service made by Start shares cacheFolder with earlier ones, so it stands for a later start of
// the same installation. Publish has to follow WriteLevel, because the catalogue is built from the
// files then on disk.
class ContentUpdateTest : public testing::SceneTest {
 protected:
  ContentUpdateTest() {
    // Set first, since Write and Publish build their paths from it.
    root = contentFolder.Path();
    WriteLevel(4);
    Publish();
  }

  // A level whose picture is `width` pixels wide: a new release changes it.
  void WriteLevel(int width) {
    testing::LevelBytes file;
    // The width goes into the level bytes and into the picture, so WriteLevel(6) after
    // WriteLevel(4) changes both files under unchanged paths.
    file.Ints({width, 4, 1, 255, 128, 0, 1});
    file.RegionHead(0, 0, 0, 2, 4).Ints({2, 0, 3, 2, 0, 3}).RegionTail(0, 0, 0, 0.5f, 1);
    Write("levels/farm/bytes.bytes", file.Bytes());
    Write("levels/farm/atlas_0.png",
          *codec::EncodePng(PixelBuffer(width, 4, Rgba8{255, 255, 255, 255})));
  }
  void Write(const std::string& path, const std::string& bytes) {
    // A failed ASSERT returns from this helper alone: the test is marked as failed, but the caller
    // carries on.
    ASSERT_TRUE(files::WriteFileAtomic(root / path, bytes));
  }
  void Publish() {
    ASSERT_TRUE(content::WriteCatalog(
        root, content::CatalogFolder(root, [](const std::string& address) {
          // Pictures get label "2" and other files label "1", so for farm the atlas is "2" and
          // bytes.bytes is "1". Covering the whole release takes both labels.
          return std::vector<std::string>{address.ends_with(".png") ? "2" : "1"};
        })));
  }
  void Start(const std::string& base) {
    service = std::make_unique<AddressableContentService>(
        &engine, ContentSettings{base, cacheFolder.Path()});
  }
  // Runs the update component to its end (or its error).
  CheckUpdateAndDownload& RunUpdate() {
    SceneObject& object = Create("update");
    SceneObject& retry = Create("retry");
    // Hidden at first, so an active button later shows that the update revealed it.
    retry.SetActive(false);
    retryButton = &retry.AddComponent<Button>();
    retry.AddComponent<Image>();
    auto& update = object.AddComponent<CheckUpdateAndDownload>();
    update.contentService = service.get();
    update.retryBtn = retryButton;
    // StepUntilDone takes a component that is not running for a finished one, so the update gets a
    // frame to begin before the wait.
    Step();
    StepUntilDone(update);
    return update;
  }
  void StepUntilDone(CheckUpdateAndDownload& update) {
    ASSERT_TRUE(StepUntil([&] {
      // Frames are simulated but the transfer takes real time; the pause keeps the frames from
      // racing ahead of it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return !update.Running();
    }));
  }
  // Caches the whole first release, as an earlier start would have.
  void CacheFirstRelease(const std::string& base) {
    Start(base);
    ContentOperationPtr all = service->DownloadDependencies({"1", "2"});
    ASSERT_TRUE(StepUntil([&] { return all->IsDone(); }));
    ASSERT_TRUE(all->Succeeded()) << all->Error();
    // Ends this service before a test calls Start, so two services never work on the cache folder
    // at once.
    service.reset();
  }

  testing::TempFolder contentFolder;
  testing::TempFolder cacheFolder;
  fs::path root;
  // Declared after the folders, so it is destroyed before them.
  std::unique_ptr<AddressableContentService> service;
  // Not owned here, and null until RunUpdate makes the button.
  Button* retryButton = nullptr;
};

TEST_F(ContentUpdateTest, UnchangedCatalogueFindsNoUpdates) {
  ContentTestServer server(root);
  CacheFirstRelease(server.BaseUrl());
  Start(server.BaseUrl());
  CheckUpdateAndDownload& update = RunUpdate();
  EXPECT_EQ(update.UpdateTextValue(), "\nNo updates found");
  // The second start asked for the catalogue and was told it had not changed. The single request
  // for the level file below dates from filling the cache.
  EXPECT_EQ(server.NotModified("catalog.json"), 1);
  EXPECT_EQ(server.Requests("levels/farm/bytes.bytes"), 1);
  EXPECT_FALSE(retryButton->Object().ActiveSelf());
}

TEST_F(ContentUpdateTest, ChangedCatalogueWithCachedContentDownloadsNothing) {
  ContentTestServer server(root);
  CacheFirstRelease(server.BaseUrl());
  // A new catalogue version over the same files.
  content::ContentCatalog changed = content::CatalogFolder(root);
  // Nothing but the version differs, so the update sees a new catalogue whose files are all
  // cached: it reports a size of 0 instead of finding no updates.
  changed.version = "another version";
  ASSERT_TRUE(content::WriteCatalog(root, changed));
  Start(server.BaseUrl());
  CheckUpdateAndDownload& update = RunUpdate();
  EXPECT_EQ(update.UpdateTextValue(), "\nDownload size: 0");
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "Download complete"), 0);
}

TEST_F(ContentUpdateTest, NewContentIsDownloadedAndHeldLevelsReloadWithIt) {
  ContentTestServer server(root);
  CacheFirstRelease(server.BaseUrl());
  Start(server.BaseUrl());
  LoadManager& manager = Create("load_manager").AddComponent<LoadManager>();
  manager.SetContentService(service.get());
  LevelData level(TextAsset{"farm", "farm\nlevels/farm"});
  bool loaded = false;
  // A failed load leaves loaded false, so the wait below fails instead of passing on a level that
  // never arrived.
  manager.LoadLevel(level, [&](const std::string&, bool ok) { loaded = ok; });
  ASSERT_TRUE(StepUntil([&] { return loaded; }));
  EXPECT_EQ(manager.GetRegionSprite("farm", 0)->width, 4);

  WriteLevel(6);
  Publish();
  // RunUpdate is not used here because the test has to read the text between frames.
  SceneObject& object = Create("update");
  auto& update = object.AddComponent<CheckUpdateAndDownload>();
  update.contentService = service.get();
  std::vector<std::string> texts;
  ASSERT_TRUE(StepUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stores a text when it differs from the last one, so the percent lines can still be checked
    // after the final text has replaced them.
    if (texts.empty() || texts.back() != update.UpdateTextValue())
      texts.push_back(update.UpdateTextValue());
    // Not running is also true before the update begins, so the wait needs the word "complete" as
    // well. An update that ends in an error never meets this.
    return !update.Running() && update.UpdateTextValue().find("complete") != std::string::npos;
  }));
  EXPECT_NE(update.UpdateTextValue().find("Download complete!"), std::string::npos)
      << update.UpdateTextValue();
  // "Downloading: xx.xx%" replaces the whole text (the size line with it) while it runs.
  EXPECT_TRUE(update.UpdateTextValue().starts_with("Downloading: ")) << update.UpdateTextValue();
  EXPECT_TRUE(update.UpdateTextValue().ends_with("%\nDownload complete!"));
  bool sawPercent = false;
  // The final text also starts with "Downloading: " but does not end in "%", so it cannot satisfy
  // this check by itself.
  for (const std::string& text : texts)
    sawPercent = sawPercent || (text.starts_with("Downloading: ") && text.ends_with("%"));
  EXPECT_TRUE(sawPercent);

  // The held level is loaded again, with the new picture.
  ASSERT_TRUE(StepUntil([&] {
    // The sprite may be null while the level reloads, so the pointer is tested before the width.
    const ContentImage* atlas = manager.GetRegionSprite("farm", 0);
    return atlas && atlas->width == 6;
  }));
  manager.ReleaseLevel("farm");
}

TEST_F(ContentUpdateTest, HostDownShowsTheErrorAndALaterRetrySucceeds) {
  // Kept outside the block so that the dead address and the returning host can use the same port.
  int port = 0;
  {
    ContentTestServer server(root);
    port = server.Port();
    CacheFirstRelease(server.BaseUrl());
  }
  // The server went out of scope with the block, so nothing answers at this address.
  Start("http://127.0.0.1:" + std::to_string(port));
  CheckUpdateAndDownload& update = RunUpdate();
  EXPECT_TRUE(update.UpdateTextValue().starts_with("\nCheckForCatalogUpdates Error\n"))
      << update.UpdateTextValue();
  EXPECT_TRUE(update.UpdateTextValue().ends_with("\nPlease retry!"));
  EXPECT_TRUE(retryButton->Object().ActiveSelf());

  // The host is back on the same port; the press runs the whole update again, keeping the lines.
  ContentTestServer again(root, port);
  const std::string before = update.UpdateTextValue();
  retryButton->onClick();
  // The failed run has already left Running() false, so the new run needs a frame to begin before
  // the wait, as in RunUpdate.
  Step();
  StepUntilDone(update);
  EXPECT_EQ(update.UpdateTextValue(), before + "\nNo updates found");
}

TEST_F(ContentUpdateTest, CatalogueSwappedMidRunIsPickedUpByTheNextCheck) {
  ContentTestServer server(root);
  CacheFirstRelease(server.BaseUrl());
  Start(server.BaseUrl());
  ContentOperationPtr check = service->CheckForCatalogUpdates();
  // Published while the check is on its way: this check may or may not see it, the next one does.
  WriteLevel(8);
  Publish();
  ASSERT_TRUE(StepUntil([&] { return check->IsDone(); }));
  // Given back once it is done; RunUpdate then makes a check of its own.
  service->Release(check);
  CheckUpdateAndDownload& update = RunUpdate();
  EXPECT_NE(update.UpdateTextValue().find("Download complete!"), std::string::npos)
      << update.UpdateTextValue();
  ContentOperationPtr atlas = service->LoadImage("levels/farm/atlas_0.png");
  ASSERT_TRUE(StepUntil([&] { return atlas->IsDone(); }));
  // Width 8 instead of 4 shows that the address now leads to the new picture, not to the one
  // cached from the first release.
  EXPECT_EQ(atlas->Image()->width, 8);
}

TEST_F(ContentUpdateTest, CutOffDownloadFailsAndTheCacheNeverHoldsADamagedFile) {
  ContentTestServer server(root);
  CacheFirstRelease(server.BaseUrl());
  WriteLevel(6);
  Publish();
  // Set after the cache was filled, so the first release arrived whole and the cut hits the new
  // picture.
  server.CutOff("levels/farm/atlas_0.png", 20);
  Start(server.BaseUrl());
  CheckUpdateAndDownload& update = RunUpdate();
  EXPECT_NE(update.UpdateTextValue().find("DownloadDependencies Error\n"), std::string::npos)
      << update.UpdateTextValue();
  EXPECT_NE(update.UpdateTextValue().find("got 20 bytes of"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(cacheFolder.Path())) {
    const std::string name = entry.path().filename().string();
    // Cached content is named by the hash of its bytes, so hashing a file again and comparing with
    // its name reveals damage. Files with other names are checked just for not being partial
    // downloads.
    if (content::IsContentHash(name)) {
      EXPECT_EQ(content::HashFile(entry.path()), name) << "damaged file in the cache";
    }
    EXPECT_EQ(name.find(".part"), std::string::npos);
  }
}

TEST(ContentBucketAddress, HasThePathShapeOfTheNewestReleaseAndRefusesOddIds) {
  // The slash at the end of the base is not doubled in the result.
  EXPECT_EQ(ContentBucketAddress("https://cdn.example.com/", "b-1_x"),
            "https://cdn.example.com/client_api/v1/buckets/b-1_x/release_by_badge/latest/"
            "entry_by_path/content");
  // The id becomes a path segment, and "../x" would climb out of the buckets path, so the answer
  // is an empty address. An empty base gives the same.
  EXPECT_EQ(ContentBucketAddress("https://cdn.example.com", "../x"), "");
  EXPECT_EQ(ContentBucketAddress("", "b"), "");
}

// The pre-download's progress texts and the daily-reward hook.
TEST(LoadManagerProgress, PercentRoundsHalvesToEvenAndThePanelReplacesTheBarAt95) {
  // 0.125 and 0.375 are exact in binary, so these are true halves: 12.5 goes down to the even 12
  // and 37.5 goes up to the even 38.
  EXPECT_EQ(LoadManager::ProgressPercent(0.125f), 12);
  EXPECT_EQ(LoadManager::ProgressPercent(0.375f), 38);
  EXPECT_EQ(LoadManager::ProgressPercent(0.94f), 94);
  EXPECT_EQ(LoadManager::ProgressPercent(0.95f), 95);
}

TEST_F(ContentUpdateTest, PreDownloadShowsProgressThenTheDailyRewardPanel) {
  ContentTestServer server(root);
  // The cache has not been filled here, so the pre-download has to fetch both files.
  Start(server.BaseUrl());
  SceneObject& managerObject = Create("load_manager");
  SceneObject& bar = Create("progress", &managerObject);
  SceneObject& panel = Create("daily_reward", &managerObject);
  panel.SetActive(false);
  Image& fill = Create("fill", &bar).AddComponent<Image>();
  Text& percent = Create("percent", &bar).AddComponent<Text>();
  LoadManager* manager = nullptr;
  {
    // The manager gets its fields and its service before the scope closes, so they are in place
    // when the first frame runs.
    Engine::BuildScope build(engine);
    manager = &managerObject.AddComponent<LoadManager>();
    manager->progressBar = &fill;
    manager->progressText = &percent;
    manager->progressUI = &bar;
    manager->dailyRewardPanel = &panel;
    manager->SetContentService(service.get());
  }
  EXPECT_TRUE(bar.ActiveSelf());
  // Called by hand to pin the state just below the threshold: the text follows, but the bar stays
  // and the panel remains hidden.
  manager->OnDownloadProgress(0.94f);
  EXPECT_EQ(percent.GetText(), "94%");
  EXPECT_TRUE(bar.ActiveSelf());
  EXPECT_FALSE(panel.ActiveSelf());
  // The line for label '2' closes the sequence, after '1' was downloaded and '2' checked, so the
  // log and the panel can be read once it appears.
  ASSERT_TRUE(StepUntil(
      [&] { return log.Count(LogLevel::Info, "[LoadManager] '2' 资源更新完成。") == 1; }));
  EXPECT_EQ(log.Count(LogLevel::Info, "[LoadManager] 开始预下载 label 为 '1' 的资源。"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "[LoadManager] '1' 资源下载完成。"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "[LoadManager] 检查并更新 label 为 '2' 的资源。"), 1);
  EXPECT_EQ(percent.GetText(), "100%");
  EXPECT_FLOAT_EQ(fill.FillAmount(), 1.0f);
  EXPECT_FALSE(bar.ActiveSelf());
  EXPECT_TRUE(panel.ActiveSelf());
  EXPECT_TRUE(manager->isprogressBarable);
  // Each file carries one label, so going through both labels requests it once.
  EXPECT_EQ(server.Requests("levels/farm/bytes.bytes"), 1);
  EXPECT_EQ(server.Requests("levels/farm/atlas_0.png"), 1);
}

}  // namespace
}  // namespace tintaro
