// The asset bundle cache against a real host on 127.0.0.1: downloads that are stored once, names
// and archives that are refused, and downloads that fail or run out of time leaving no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "content/local_asset_bundle_manager.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/zip_fixture.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using Bundles = LocalAssetBundleManager;
using testing::ContentTestServer;

// Downloads zip bundles from a local host with a real HTTP client and checks the reported result,
// the log, the request counts and the files left in the data folder. The constructor installs the
// client and writes one ordinary archive and one with an entry that climbs out of its folder.
// Download runs the routine on owner and steps the engine until the callback reports. Tests that
// look into a running transfer start the routine themselves and wait for a stored file or a
// request. Destroying owner ends its routine and the request with it.
class LocalAssetBundleManagerTest : public testing::SceneTest {
 protected:
  LocalAssetBundleManagerTest() {
    // The tests also read this client's ActiveCount to see whether a transfer is still open.
    engine.Services().http.Set(CreateCurlHttpClient());
    EXPECT_TRUE(testing::WriteZip(hosted.Path() / "pictures.zip",
                                  {{"readme.txt", "bundle"}, {"images/a.png", "PNG"}}));
    // The first entry is harmless, so the archive is refused only if the later one is looked at
    // too.
    EXPECT_TRUE(testing::WriteZip(hosted.Path() / "slip.zip",
                                  {{"fine.txt", "ok"}, {"../evil.txt", "owned"}}));
    owner = &Create("owner").AddComponent<Holder>();
  }

  // Has no behaviour of its own; it gives the download routine an owner whose life bounds it.
  struct Holder : Component {};

  // Starts the download on the owner and steps until it reports, at most `gameSeconds` of game
  // time with frames of `step` seconds (and a wall-time bound).
  std::optional<bool> Download(const std::string& name, const std::string& url,
                               double step = kStep) {
    // Stays empty if the wait ends without a report, so comparing it with true or with false fails
    // in that case.
    std::optional<bool> result;
    owner->StartRoutine(
        Bundles::DownloadAssetBundleAsync(engine, name, url, [&](bool ok) { result = ok; }));
    testing::StepUntil(
        engine,
        [&] {
          // Frames are simulated but the transfer is real. Without a pause, game time could reach
          // the download's timeout before the host has answered.
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          return result.has_value();
        },
        step);
    return result;
  }
  // Every file below the data folder (the cache and the partial downloads).
  std::vector<fs::path> StoredFiles() const {
    // Searches the whole data folder, so partial files and strays show up as well. Directory order
    // is unspecified, so a caller expecting several files has to sort them.
    std::vector<fs::path> found;
    for (auto& entry : fs::recursive_directory_iterator(dataFolder.Path()))
      if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
  }

  testing::TempFolder hosted;
  // Declared after hosted, so the folder exists before the server starts and outlives it.
  ContentTestServer server{hosted.Path()};
  Holder* owner = nullptr;
};

TEST_F(LocalAssetBundleManagerTest, ABundleIsDownloadedOnceThenOpenedFromTheCache) {
  const std::string url = server.BaseUrl("/pictures.zip");
  EXPECT_FALSE(Bundles::IsAssetBundleAvailable("pictures.zip"));
  EXPECT_EQ(Download("pictures.zip", url), true);
  EXPECT_EQ(log.Count(LogLevel::Info,
                      "[LocalAssetBundleManager] Downloading AssetBundle "
                      "pictures.zip from " +
                          url + "."),
            1);
  EXPECT_EQ(
      log.Count(LogLevel::Info,
                "[LocalAssetBundleManager] AssetBundle pictures.zip downloaded successfully."),
      1);
  EXPECT_TRUE(Bundles::IsAssetBundleAvailable("pictures.zip"));
  // Exactly one file in the whole data folder: no partial download remains beside the finished
  // bundle.
  EXPECT_EQ(StoredFiles(), std::vector<fs::path>{Bundles::LocalAssetBundlePath() / "pictures.zip"});
  EXPECT_EQ(Bundles::LocalAssetBundlePath(), dataFolder.Path() / "AssetBundles");
  std::unique_ptr<ZipArchive> bundle = Bundles::LoadAssetBundle("pictures.zip");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Read("images/a.png"), "PNG");

  // Already stored: true at once, no request.
  EXPECT_EQ(Download("pictures.zip", url), true);
  // Still 1 after two calls to Download, so the second was answered from the cache.
  EXPECT_EQ(server.Requests("pictures.zip"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info,
                      "[LocalAssetBundleManager] AssetBundle pictures.zip already exists locally."),
            1);

  // The same archive under another name, so that ClearCache has more than one bundle to remove.
  EXPECT_EQ(Download("second.zip", url), true);
  Bundles::ClearCache();
  EXPECT_EQ(
      log.Count(LogLevel::Info, "[LocalAssetBundleManager] Local asset bundle cache cleared."), 1);
  for (const char* name : {"pictures.zip", "second.zip"}) {
    EXPECT_FALSE(Bundles::IsAssetBundleAvailable(name)) << name;
    // Asking whether a bundle is available logs no error; trying to load it does, which accounts
    // for the single line expected per name.
    EXPECT_FALSE(Bundles::LoadAssetBundle(name));
    EXPECT_EQ(log.Count(LogLevel::Error, std::string("[LocalAssetBundleManager] AssetBundle ") +
                                             name + " does not exist locally."),
              1);
  }
  // Clearing removes the folder itself, not just the bundles in it.
  EXPECT_FALSE(fs::exists(Bundles::LocalAssetBundlePath()));
}

TEST_F(LocalAssetBundleManagerTest, NamesThatAreNotPlainFileNamesAreRefusedWithoutARequest) {
  // A file outside the cache folder that a path-like name would reach.
  ASSERT_TRUE(files::WriteFileAtomic(dataFolder.Path() / "saves.zip", "keep"));
  const std::string url = server.BaseUrl("/pictures.zip");
  // Covers an empty name, the two directory names, both kinds of separator, a line break, and 256
  // characters, one more than the usual limit of 255 for a file name.
  for (std::string name :
       {std::string(""), std::string("."), std::string(".."), std::string("../saves.zip"),
        std::string("a/b.zip"), std::string("..\\saves.zip"), std::string("x\ny.zip"),
        std::string(256, 'n')}) {
    // Cleared for each name, so the count of 1 below belongs to this name's download alone.
    log.Clear();
    EXPECT_EQ(Download(name, url), false) << name;
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "a bundle name is a plain file name"), 1);
    EXPECT_FALSE(Bundles::IsAssetBundleAvailable(name));
    EXPECT_FALSE(Bundles::LoadAssetBundle(name));
  }
  EXPECT_EQ(server.Requests("pictures.zip"), 0);
  EXPECT_EQ(files::ReadFile(dataFolder.Path() / "saves.zip"), "keep");
  // Dots are refused when they make up the whole name, as in "..", not when they are part of a
  // longer one.
  EXPECT_TRUE(Bundles::IsPlainBundleName("a..b.zip"));
  EXPECT_TRUE(Bundles::IsPlainBundleName(".hidden"));
}

TEST_F(LocalAssetBundleManagerTest,
       ADownloadStillRunningAfterFifteenSecondsTimesOutAndLeavesNoFile) {
  // Keeps the transfer open, so the download can end by its timeout alone.
  server.Misbehave("pictures.zip", ContentTestServer::Misbehaviour::Stall);
  std::optional<bool> result;
  // Started directly, because Download would not return until the routine had reported.
  owner->StartRoutine(Bundles::DownloadAssetBundleAsync(
      engine, "pictures.zip", server.BaseUrl("/pictures.zip"), [&](bool ok) { result = ok; }));
  // The transfer has begun writing its partial file before the time runs out.
  ASSERT_TRUE(StepUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return StoredFiles().size() == 1;
  }));
  // Taken once the partial file exists, when a little of the fifteen seconds has already gone.
  // That is why the lower bound below is 14.9 and not 15.
  const double started = engine.Time().time;
  // Game time is what counts: at a time scale of 2, 7.6 s of frames are 15.2 s of game time.
  engine.SetTimeScale(2);
  // A frame of 0.1 s at scale 2 adds 0.2 s of game time, so 15 s take about 75 frames. The limit
  // of 16 ends the loop if no report comes.
  while (!result && engine.Time().time - started < 16)
    Step(1, 0.1);
  EXPECT_EQ(result, false);
  EXPECT_GT(engine.Time().time - started, 14.9);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[LocalAssetBundleManager] Timeout while downloading pictures.zip"),
            1);
  EXPECT_TRUE(StoredFiles().empty());
  EXPECT_FALSE(Bundles::IsAssetBundleAvailable("pictures.zip"));
  // The request has ended too, not just the routine that waited for it.
  EXPECT_EQ(engine.Services().http->ActiveCount(), 0u);
}

TEST_F(LocalAssetBundleManagerTest, AFailedDownloadLeavesNoFileSoTheNextOneTriesAgain) {
  // Three kinds of failure follow: a body cut off after 10 bytes, an error status, and a port
  // where no host is expected to listen.
  server.CutOff("pictures.zip", 10);
  server.FailWith("gone.zip", 404);
  EXPECT_EQ(Download("pictures.zip", server.BaseUrl("/pictures.zip")), false);
  EXPECT_EQ(Download("gone.zip", server.BaseUrl("/gone.zip")), false);
  EXPECT_EQ(Download("refused.zip", "http://127.0.0.1:1/refused.zip"), false);
  // The reason is compared in full for the 404; for the other two downloads the check stops before
  // the reason.
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[LocalAssetBundleManager] Failed to download gone.zip: HTTP status 404"),
            1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[LocalAssetBundleManager] Failed to download pictures.zip: "),
            1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[LocalAssetBundleManager] Failed to download refused.zip: "),
            1);
  EXPECT_TRUE(StoredFiles().empty());

  // Lifts the cut, so the same address now delivers the whole archive.
  server.CutOff("pictures.zip", -1);
  EXPECT_EQ(Download("pictures.zip", server.BaseUrl("/pictures.zip")), true);
  // One request was cut off and one succeeded, so the earlier failure did not stop the bundle from
  // being asked for again.
  EXPECT_EQ(server.Requests("pictures.zip"), 2);
}

TEST_F(LocalAssetBundleManagerTest,
       APartialFileOfAKilledRunIsNeverABundleAndTheNextDownloadRemovesItButNotALiveOne) {
  // What a run killed mid-download leaves: its partial file, which no one holds.
  const fs::path partials = dataFolder.Path() / "AssetBundles.partial";
  const fs::path leftover = partials / "11-22.part";
  // The bytes begin with the zip signature, so the file looks like an archive at first sight and
  // still must not count as a bundle.
  ASSERT_TRUE(files::WriteFileAtomic(leftover, "PK\x03\x04 half a bundle"));
  // Not named like a partial download, so the clean-up has to leave it alone; the last check
  // expects it to be there.
  ASSERT_TRUE(files::WriteFileAtomic(partials / "notes.txt", "not a download"));
  for (const std::string name : {"11-22.part", "11-22", "pictures.zip"}) {
    EXPECT_FALSE(Bundles::IsAssetBundleAvailable(name)) << name;
    EXPECT_FALSE(Bundles::LoadAssetBundle(name)) << name;
  }

  // A download of this run, still being written.
  fs::copy_file(hosted.Path() / "pictures.zip", hosted.Path() / "slow.zip");
  server.Misbehave("slow.zip", ContentTestServer::Misbehaviour::Stall);
  std::optional<bool> slow;
  owner->StartRoutine(Bundles::DownloadAssetBundleAsync(
      engine, "slow.zip", server.BaseUrl("/slow.zip"), [&](bool ok) { slow = ok; }));
  ASSERT_TRUE(StepUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.Requests("slow.zip") == 1;
  }));
  EXPECT_FALSE(fs::exists(leftover)) << "the download's start removed the abandoned one";
  std::vector<fs::path> live = StoredFiles();
  // With the notes taken out, the one file left is the partial file of the slow download.
  std::erase(live, partials / "notes.txt");
  ASSERT_EQ(live.size(), 1u);
  ASSERT_EQ(live[0].parent_path(), partials);

  // Another download meanwhile keeps the live partial file, and both end as they should.
  EXPECT_EQ(Download("pictures.zip", server.BaseUrl("/pictures.zip")), true);
  EXPECT_TRUE(fs::exists(live[0]));
  EXPECT_FALSE(slow.has_value());
  // Still one removal after two further downloads have started: the leftover's, not the live
  // file's.
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "Removed the partial download"), 1);
  // Ends the stalled download, whose partial file must then be missing from the list below.
  owner->Destroy(owner->Object());
  Step(2);
  std::vector<fs::path> stored = StoredFiles();
  // Paths compare element by element, so "AssetBundles" sorts before "AssetBundles.partial". As
  // plain strings the order would be reversed, since '.' comes before '/'.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<fs::path>{Bundles::LocalAssetBundlePath() / "pictures.zip",
                                           partials / "notes.txt"}));
}

TEST_F(LocalAssetBundleManagerTest, ABundleWithAnEntryOutsideItsFolderIsRefusedWhenOpened) {
  // The download succeeds because the entries are not judged until the bundle is opened.
  EXPECT_EQ(Download("slip.zip", server.BaseUrl("/slip.zip")), true);
  EXPECT_FALSE(Bundles::LoadAssetBundle("slip.zip"));
  EXPECT_EQ(
      log.CountContaining(LogLevel::Error,
                          "[LocalAssetBundleManager] AssetBundle slip.zip cannot be opened: "),
      1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "\"../evil.txt\" would land outside"), 1);
  // One level above the cache folder, which is where "../evil.txt" would lead from there.
  EXPECT_FALSE(fs::exists(dataFolder.Path() / "evil.txt"));
}

TEST_F(LocalAssetBundleManagerTest, AWaitingComponentDestroyedMidDownloadEndsTheRequest) {
  server.Misbehave("pictures.zip", ContentTestServer::Misbehaviour::Stall);
  bool reported = false;
  owner->StartRoutine(Bundles::DownloadAssetBundleAsync(
      engine, "pictures.zip", server.BaseUrl("/pictures.zip"), [&](bool) { reported = true; }));
  // Waits until something has been written, so the owner is destroyed in the middle of a transfer
  // and not before it.
  ASSERT_TRUE(StepUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !StoredFiles().empty();
  }));
  owner->Destroy(owner->Object());
  Step(2);
  // The callback is not called at all, not even with false, so code that waits for it must not
  // count on a report once its component is gone.
  EXPECT_FALSE(reported);
  EXPECT_EQ(engine.Services().http->ActiveCount(), 0u);
  EXPECT_TRUE(StoredFiles().empty());
}

}  // namespace
}  // namespace tintaro
