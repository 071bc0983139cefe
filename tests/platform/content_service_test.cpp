// The content service against a local folder and against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/codec.h"
#include "platform/content/addressable_content_service.h"
#include "platform/content/content_catalog.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using content::CatalogFolder;
using content::ContentCatalog;
using testing::ContentTestServer;
using testing::TempFolder;

// One opaque colour throughout. The encoder's result is used unchecked, so both sides must be
// above zero.
std::string TestPng(int width, int height) {
  PixelBuffer pixels(width, height, Rgba8{200, 30, 40, 255});
  return *codec::EncodePng(pixels);
}

class ContentServiceTest : public testing::SceneTest {
 protected:
  // The catalogue comes last because it describes the files found in the folder at that moment,
  // with their sizes and hashes.
  ContentServiceTest() {
    root = contentFolder.Path();
    Write("levels/a/bytes.bytes", std::string(5000, 'a'));
    Write("levels/a/atlas_0.png", TestPng(3, 2));
    Write("notes/readme.txt", "hello");
    WriteCatalogue();
  }

  // Leaves the catalogue as it was. Tests use this to make a file disagree with its entry, and
  // call WriteCatalogue when the change is meant as a release.
  void Write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(files::WriteFileAtomic(root / path, bytes));
  }
  void WriteCatalogue() {
    // Everything under levels/ gets label "1" and the rest label "2". At first "1" therefore
    // stands for two files and "2" for the readme alone.
    ContentCatalog catalog = CatalogFolder(root, [](const std::string& address) {
      return address.starts_with("levels/") ? std::vector<std::string>{"1"}
                                            : std::vector<std::string>{"2"};
    });
    ASSERT_TRUE(content::WriteCatalog(root, catalog));
  }

  // Every service made here shares one cache folder, so destroying one and making another acts as
  // a restart of the program.
  std::unique_ptr<AddressableContentService> Service(const std::string& base) {
    return std::make_unique<AddressableContentService>(&engine,
                                                       ContentSettings{base, cacheFolder.Path()});
  }
  // Limits short enough for a test to see a stalling or trickling host fail.
  // Short transfer limits; `stall` is how long nothing may arrive (cases that do not test it
  // give a loaded machine's server thread more, so they fail for their own reason).
  std::unique_ptr<AddressableContentService> ImpatientService(
      const std::string& base, std::chrono::milliseconds stall = std::chrono::milliseconds(300)) {
    // A transfer can fail here in two ways: nothing arrives for `stall`, or the rate stays under
    // 1000 bytes a second as judged over 400 ms.
    ContentSettings settings{base, cacheFolder.Path()};
    settings.stallTimeout = stall;
    settings.minBytesPerSecond = 1000;
    settings.speedWindow = std::chrono::milliseconds(400);
    return std::make_unique<AddressableContentService>(&engine, settings);
  }

  // Steps frames until the operation is done (at most about twenty seconds).
  void Await(const ContentOperationPtr& op) {
    // Stepping alone advances only the engine's time. The sleep gives the server thread real time
    // to answer, and is skipped once the operation is done.
    for (int i = 0; i < 2000 && !op->IsDone(); ++i) {
      Step();
      if (!op->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A fatal failure leaves only this helper. The calling test goes on, which is why callers
    // check the result themselves.
    ASSERT_TRUE(op->IsDone()) << op->Address();
  }

  // Files in the cache folder other than the catalogue.
  std::vector<std::string> CachedFiles() const {
    // Directory order is unspecified, so callers compare the list only with an empty one or by its
    // size.
    std::vector<std::string> names;
    // Files only: the cache keeps the stamps of verified files in a folder of their own.
    for (const auto& entry : fs::directory_iterator(cacheFolder.Path()))
      if (entry.is_regular_file() && entry.path().filename() != content::kCatalogFileName &&
          entry.path().filename() != AddressableContentService::kCatalogValidatorsFile)
        names.push_back(entry.path().filename().string());
    return names;
  }

  TempFolder contentFolder;
  TempFolder cacheFolder;
  fs::path root;
};

TEST_F(ContentServiceTest, LocalFolderServesBytesAndPicturesOnALaterFrame) {
  auto service = Service("file://" + root.string());
  ContentOperationPtr bytes = service->LoadBytes("levels/a/bytes.bytes");
  ContentOperationPtr image = service->LoadImage("levels/a/atlas_0.png");
  bool calledBack = false;
  // The callback is added after the load was started and is still not missed, because even a local
  // file completes on a later frame.
  bytes->OnCompleted([&](ContentOperation& op) { calledBack = op.Succeeded(); });
  EXPECT_FALSE(bytes->IsDone());
  Await(bytes);
  Await(image);
  EXPECT_TRUE(calledBack);
  ASSERT_TRUE(bytes->Succeeded()) << bytes->Error();
  EXPECT_EQ(*bytes->Bytes(), std::string(5000, 'a'));
  ASSERT_TRUE(image->Succeeded()) << image->Error();
  EXPECT_EQ(image->Image()->width, 3);
  EXPECT_EQ(image->Image()->height, 2);
  // (2, 1) is the last pixel of the 3 x 2 picture, so a short or shifted decode would show here.
  EXPECT_EQ(image->Image()->At(2, 1), (Rgba8{200, 30, 40, 255}));
  ASSERT_NE(service->Catalog(), nullptr);
  EXPECT_EQ(service->Catalog()->WithLabel("1").size(), 2u);
}

TEST_F(ContentServiceTest, LoadsOfOneAddressShareTheResourceUntilEveryOneIsReleased) {
  auto service = Service(root.string());
  ContentOperationPtr first = service->LoadImage("levels/a/atlas_0.png");
  Await(first);
  ContentOperationPtr second = service->LoadImage("levels/a/atlas_0.png");
  Await(second);
  // Compares pointers, not pixels: both operations must hold the very same picture.
  EXPECT_EQ(first->Image(), second->Image());
  EXPECT_EQ(service->LoadedResourceCount(), 1u);
  // The released operation loses its picture at once, while the resource stays loaded for the
  // second holder.
  service->Release(first);
  EXPECT_EQ(first->Image(), nullptr);
  EXPECT_EQ(service->LoadedResourceCount(), 1u);
  service->Release(second);
  // Releasing the same operation twice must count once, leaving the total at zero.
  service->Release(second);
  EXPECT_EQ(service->LoadedResourceCount(), 0u);
}

TEST_F(ContentServiceTest, AReleasedLoadNeverCallsBack) {
  auto service = Service(root.string());
  ContentOperationPtr op = service->LoadBytes("notes/readme.txt");
  bool calledBack = false;
  op->OnCompleted([&](ContentOperation&) { calledBack = true; });
  // Released before any frame has run, so the load is still pending. The frames after it give a
  // wrongly kept callback the chance to fire.
  service->Release(op);
  Step(3);
  EXPECT_FALSE(calledBack);
  EXPECT_EQ(service->LoadedResourceCount(), 0u);
}

TEST_F(ContentServiceTest, FailuresNameTheAddressAndTheCause) {
  // Puts 39 bytes where the catalogue still says 5000, because the catalogue is not written again.
  Write("levels/a/bytes.bytes", "changed after the catalogue was written");
  auto service = Service(root.string());
  struct Case {
    ContentOperationPtr op;
    std::string mentions;
  };
  // Three separate causes: an address the catalogue lacks, a size that differs from the entry, and
  // sound bytes that are not a picture.
  std::vector<Case> cases = {
      {service->LoadBytes("levels/missing/bytes.bytes"),
       "No content at address 'levels/missing/bytes.bytes'"},
      {service->LoadBytes("levels/a/bytes.bytes"), "the catalogue says 5000"},
      {service->LoadImage("notes/readme.txt"), "Cannot decode the picture at 'notes/readme.txt'"},
  };
  for (Case& c : cases) {
    Await(c.op);
    EXPECT_EQ(c.op->Status(), ContentStatus::Failed) << c.mentions;
    EXPECT_NE(c.op->Error().find(c.mentions), std::string::npos) << c.op->Error();
  }
}

TEST_F(ContentServiceTest, MissingCatalogueFailsEveryWaitingLoadAndIsTriedAgain) {
  // A folder without a catalogue file, so the service has nothing to start from.
  TempFolder empty;
  auto service = Service(empty.Path().string());
  ContentOperationPtr init = service->Initialize();
  // Queued while the catalogue is still being read, so it has to fail with the catalogue's error
  // instead of waiting on.
  ContentOperationPtr op = service->LoadBytes("notes/readme.txt");
  Await(op);
  EXPECT_FALSE(init->Succeeded());
  EXPECT_NE(op->Error().find("Cannot read the content catalogue"), std::string::npos)
      << op->Error();
  // Brings in the content together with its catalogue. The same service must read it on the next
  // load and not hold on to the earlier failure.
  fs::copy(root, empty.Path(), fs::copy_options::recursive);
  ContentOperationPtr again = service->LoadBytes("notes/readme.txt");
  Await(again);
  EXPECT_TRUE(again->Succeeded()) << again->Error();
}

TEST(ContentCatalog, RefusesEntriesThatCouldLeaveTheContentFolder) {
  // A well-formed hash, so the path is the only thing wrong with each entry.
  std::string hash(64, 'a');
  // Two of these are escaped for JSON as well as for C++: they reach the parser's check as a
  // backslash and as the control character 1 inside the name.
  for (const char* path :
       {"../secret", "/etc/passwd", "a//b", "a/./b", "a\\\\b", "a\\u0001b", ""}) {
    std::string text = std::string("{\"entries\": [{\"address\": \"x\", \"path\": \"") + path +
                       "\", \"size\": 1, \"hash\": \"" + hash + "\"}]}";
    std::string error;
    EXPECT_FALSE(ContentCatalog::Parse(text, &error)) << path;
    EXPECT_NE(error.find("unsafe path"), std::string::npos) << error;
  }
  // The path is fine here and the hash is not: path characters must be refused in that field too.
  std::string badHash =
      "{\"entries\": [{\"address\": \"x\", \"path\": \"x\", \"size\": 1, "
      "\"hash\": \"../../x\"}]}";
  EXPECT_FALSE(ContentCatalog::Parse(badHash));
  // A catalogue with no entries is valid, so an empty release is not taken for a damaged one.
  EXPECT_TRUE(ContentCatalog::Parse("{\"version\": \"1\", \"entries\": []}"));
}

TEST(ContentCatalog, RoundTripsThroughItsJsonText) {
  ContentCatalog catalog;
  catalog.version = "v7";
  // The fields are address, path, size, hash and labels. The size need not match real content,
  // since no file is read here.
  catalog.Add({"levels/x/bytes.bytes",
               "levels/x/bytes.bytes",
               92,
               content::ContentHash("x"),
               {"1", "extra"}});
  std::optional<ContentCatalog> read = ContentCatalog::Parse(catalog.ToJsonText());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, "v7");
  ASSERT_EQ(read->Entries().size(), 1u);
  const content::CatalogEntry* entry = read->Find("levels/x/bytes.bytes");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, 92);
  EXPECT_EQ(entry->hash, content::ContentHash("x"));
  EXPECT_EQ(entry->labels, (std::vector<std::string>{"1", "extra"}));
  EXPECT_EQ(content::ContentHash(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Over HTTP.

TEST_F(ContentServiceTest, HttpDownloadsIntoTheCacheAndLaterStartsUseTheCache) {
  // Serves the fixture's folder live: files written to the root later are what the next request
  // gets.
  ContentTestServer server(root);
  {
    auto service = Service(server.BaseUrl());
    ContentOperationPtr bytes = service->LoadBytes("levels/a/bytes.bytes");
    ContentOperationPtr image = service->LoadImage("levels/a/atlas_0.png");
    Await(bytes);
    Await(image);
    ASSERT_TRUE(bytes->Succeeded()) << bytes->Error();
    ASSERT_TRUE(image->Succeeded()) << image->Error();
    EXPECT_EQ(*bytes->Bytes(), std::string(5000, 'a'));
    EXPECT_EQ(image->Image()->width, 3);
    const content::CatalogEntry* entry = service->Catalog()->Find("levels/a/bytes.bytes");
    EXPECT_TRUE(fs::exists(service->CachedPath(*entry)));
  }
  // Counted after the first service is gone, as the base for the restart below.
  EXPECT_EQ(server.Requests("levels/a/bytes.bytes"), 1);

  // A new start takes the catalogue and the files from the cache: no request at all (the update
  // check asks for a newer catalogue).
  auto service = Service(server.BaseUrl());
  ContentOperationPtr again = service->LoadBytes("levels/a/bytes.bytes");
  Await(again);
  EXPECT_TRUE(again->Succeeded()) << again->Error();
  // Still the one request of the first start, so the second took its catalogue from the cache.
  EXPECT_EQ(server.Requests("catalog.json"), 1);
  EXPECT_EQ(server.Requests("levels/a/bytes.bytes"), 1);
}

TEST_F(ContentServiceTest, DownloadCutOffHalfWayFailsAndLeavesNothingInTheCache) {
  ContentTestServer server(root);
  // Sends half of the 5000 bytes and then drops the connection.
  server.CutOff("levels/a/bytes.bytes", 2500);
  auto service = Service(server.BaseUrl());
  ContentOperationPtr op = service->LoadBytes("levels/a/bytes.bytes");
  Await(op);
  EXPECT_EQ(op->Status(), ContentStatus::Failed);
  EXPECT_NE(op->Error().find("Download of 'levels/a/bytes.bytes'"), std::string::npos)
      << op->Error();
  EXPECT_EQ(CachedFiles(), std::vector<std::string>{});

  // Once the server sends it whole, the next load downloads it again and succeeds.
  server.CutOff("levels/a/bytes.bytes", -1);
  ContentOperationPtr retry = service->LoadBytes("levels/a/bytes.bytes");
  Await(retry);
  EXPECT_TRUE(retry->Succeeded()) << retry->Error();
  // One cut-off request and one whole one: the failure is not remembered, and the retry asks the
  // server again.
  EXPECT_EQ(server.Requests("levels/a/bytes.bytes"), 2);
  EXPECT_EQ(CachedFiles().size(), 1u);
}

TEST_F(ContentServiceTest, DownloadThatDoesNotMatchTheCatalogueIsNotKept) {
  ContentTestServer server(root);
  auto service = Service(server.BaseUrl());
  // The catalogue has to be loaded before the file changes below, so that the service compares the
  // new bytes with the old hash.
  ContentOperationPtr init = service->Initialize();
  Await(init);
  ASSERT_TRUE(init->Succeeded()) << init->Error();
  // Same size, other bytes: only the hash can tell.
  Write("levels/a/bytes.bytes", std::string(5000, 'b'));
  // A second kind of failure in the same run: the server answers, but with an error status in
  // place of the file.
  server.FailWith("notes/readme.txt", 503);
  ContentOperationPtr damaged = service->LoadBytes("levels/a/bytes.bytes");
  ContentOperationPtr refused = service->LoadBytes("notes/readme.txt");
  Await(damaged);
  Await(refused);
  EXPECT_NE(damaged->Error().find("do not match the catalogue's hash"), std::string::npos)
      << damaged->Error();
  EXPECT_NE(refused->Error().find("HTTP status 503"), std::string::npos) << refused->Error();
  EXPECT_EQ(CachedFiles(), std::vector<std::string>{});
}

TEST_F(ContentServiceTest, DamagedCachedFileIsDownloadedAgain) {
  ContentTestServer server(root);
  fs::path cached;
  {
    auto service = Service(server.BaseUrl());
    ContentOperationPtr op = service->LoadBytes("notes/readme.txt");
    Await(op);
    ASSERT_TRUE(op->Succeeded()) << op->Error();
    cached = service->CachedPath(*service->Catalog()->Find("notes/readme.txt"));
  }
  // Has the same five bytes in length as "hello", so a check of the size alone would accept it.
  ASSERT_TRUE(files::WriteFileAtomic(cached, "hellO"));
  auto service = Service(server.BaseUrl());
  ContentOperationPtr op = service->LoadBytes("notes/readme.txt");
  Await(op);
  ASSERT_TRUE(op->Succeeded()) << op->Error();
  EXPECT_EQ(*op->Bytes(), "hello");
  // The damaged copy costs one more request, and the download then replaces it in the cache.
  EXPECT_EQ(server.Requests("notes/readme.txt"), 2);
  EXPECT_EQ(*files::ReadFile(cached), "hello");
}

TEST_F(ContentServiceTest, OfflineStartUsesTheCachedCatalogueAndFiles) {
  int port = 0;
  {
    ContentTestServer server(root);
    // Kept outside the block, because the server and its address are gone when the block ends.
    port = server.Port();
    auto service = Service(server.BaseUrl());
    ContentOperationPtr op = service->LoadBytes("notes/readme.txt");
    Await(op);
    ASSERT_TRUE(op->Succeeded()) << op->Error();
  }
  // The server is gone: connections to its port are refused.
  auto service = Service("http://127.0.0.1:" + std::to_string(port));
  ContentOperationPtr cached = service->LoadBytes("notes/readme.txt");
  // The cached catalogue knows this address but the file was never fetched, so the error is about
  // the download and not about an unknown address.
  ContentOperationPtr never = service->LoadBytes("levels/a/bytes.bytes");
  Await(cached);
  Await(never);
  EXPECT_TRUE(cached->Succeeded()) << cached->Error();
  EXPECT_EQ(never->Status(), ContentStatus::Failed);
  EXPECT_NE(never->Error().find("Download of 'levels/a/bytes.bytes'"), std::string::npos);
}

TEST_F(ContentServiceTest, LabelledDownloadFillsTheCacheAndTheSizeDropsToZero) {
  ContentTestServer server(root);
  auto service = Service(server.BaseUrl());
  // What label "1" stands for: the 5000-byte file and the encoded picture.
  std::int64_t labelOne = static_cast<std::int64_t>(5000 + TestPng(3, 2).size());
  ContentOperationPtr before = service->GetDownloadSize({"1"});
  // The keys overlap, since label "1" already covers levels/a/bytes.bytes. That file must be
  // counted once, so only the five bytes of the readme are added.
  ContentOperationPtr both =
      service->GetDownloadSize({"1", "notes/readme.txt", "levels/a/bytes.bytes"});
  Await(before);
  Await(both);
  ASSERT_TRUE(before->Succeeded()) << before->Error();
  EXPECT_EQ(before->DownloadSize(), labelOne);
  EXPECT_EQ(both->DownloadSize(), labelOne + 5);

  ContentOperationPtr download = service->DownloadDependencies({"1"});
  std::vector<float> progress;
  // Steps by hand instead of calling Await, to sample the progress on each frame. 4000 rounds of 5
  // ms allow about twenty seconds.
  for (int i = 0; i < 4000 && !download->IsDone(); ++i) {
    progress.push_back(download->PercentComplete());
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(download->Succeeded()) << download->Error();
  EXPECT_EQ(download->PercentComplete(), 1.0f);
  // Progress may stand still between frames but must not fall back, even when one file ends and
  // another begins.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(CachedFiles().size(), 2u);

  ContentOperationPtr after = service->GetDownloadSize({"1"});
  Await(after);
  EXPECT_EQ(after->DownloadSize(), 0);
  // Downloading again fetches nothing; loading takes the cached copy.
  ContentOperationPtr again = service->DownloadDependencies({"1"});
  ContentOperationPtr load = service->LoadImage("levels/a/atlas_0.png");
  Await(again);
  Await(load);
  EXPECT_TRUE(again->Succeeded()) << again->Error();
  EXPECT_TRUE(load->Succeeded()) << load->Error();
  EXPECT_EQ(server.Requests("levels/a/bytes.bytes"), 1);
  EXPECT_EQ(server.Requests("levels/a/atlas_0.png"), 1);
  // The readme carries label "2". Asking for its size earlier must not have fetched it.
  EXPECT_EQ(server.Requests("notes/readme.txt"), 0);
}

TEST_F(ContentServiceTest, LabelledDownloadCutOffFailsAndKeepsOnlyWhatArrivedWhole) {
  ContentTestServer server(root);
  // Breaks one of the two files behind label "1" and leaves the atlas whole.
  server.CutOff("levels/a/bytes.bytes", 1000);
  auto service = Service(server.BaseUrl());
  ContentOperationPtr download = service->DownloadDependencies({"1"});
  Await(download);
  EXPECT_EQ(download->Status(), ContentStatus::Failed);
  EXPECT_NE(download->Error().find("Download of 'levels/a/bytes.bytes'"), std::string::npos)
      << download->Error();
  // The atlas arrived whole and stays; the cut-off file left nothing behind.
  EXPECT_EQ(CachedFiles().size(), 1u);
  ContentOperationPtr size = service->GetDownloadSize({"1"});
  Await(size);
  // The atlas no longer counts, and the broken file counts in full: the 1000 bytes that did arrive
  // are not credited.
  EXPECT_EQ(size->DownloadSize(), 5000);
}

// A hostile host costs at most the catalogue's size on disk, nothing in memory, and ends in a
// failure that says what happened; the cache never keeps what it sent.
TEST_F(ContentServiceTest, HostileHostFailsTheDownloadWithItsReasonAndLeavesNoFile) {
  using How = ContentTestServer::Misbehaviour;
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    How how;
    std::string reason;
    milliseconds stall;
  };
  // Only the stall case uses the short stall limit. The others allow several seconds of silence,
  // so each one fails for the reason it names.
  const Case cases[] = {
      {"endless body", How::Endless, "got more than the expected 5000 bytes", milliseconds(10000)},
      {"lying length", How::Oversized, "the server announces 1053576 bytes, expected 5000",
       milliseconds(10000)},
      {"trickle", How::Trickle, "too slow: ", milliseconds(3000)},
      {"stall", How::Stall, "stalled: nothing arrived for 0.3 s", milliseconds(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, while the cache folder is shared. It must be empty again at the
    // end of every round.
    ContentTestServer server(root);
    server.Misbehave("levels/a/bytes.bytes", c.how);
    auto service = ImpatientService(server.BaseUrl(), c.stall);
    ContentOperationPtr load = service->LoadBytes("levels/a/bytes.bytes");
    // Asks for the same address as the load before it. Both must end with the same error text.
    ContentOperationPtr download = service->DownloadDependencies({"levels/a/bytes.bytes"});
    Await(load);
    Await(download);
    EXPECT_EQ(load->Status(), ContentStatus::Failed);
    EXPECT_NE(load->Error().find(c.reason), std::string::npos) << load->Error();
    EXPECT_NE(load->Error().find("Download of 'levels/a/bytes.bytes'"), std::string::npos);
    EXPECT_EQ(download->Error(), load->Error());
    EXPECT_EQ(CachedFiles(), std::vector<std::string>{});
  }
}

TEST_F(ContentServiceTest, EndlessCatalogueIsRefusedAtItsLimit) {
  ContentTestServer server(root);
  // A content file is bounded by the size in its entry. The catalogue has no such entry, so a
  // fixed limit of 16 MiB (16 x 1024 x 1024 bytes) has to stop it.
  server.Misbehave("catalog.json", ContentTestServer::Misbehaviour::Endless);
  auto service = Service(server.BaseUrl());
  ContentOperationPtr init = service->Initialize();
  Await(init);
  EXPECT_EQ(init->Status(), ContentStatus::Failed);
  EXPECT_NE(init->Error().find("the body passes the limit of 16777216 bytes"), std::string::npos)
      << init->Error();
}

TEST_F(ContentServiceTest, PartialFilesOfAKilledRunAreRemovedAtStart) {
  ContentTestServer server(root);
  // Stands for a download that was interrupted before it could be finished or removed.
  ASSERT_TRUE(files::WriteFileAtomic(cacheFolder.Path() / "0123.part7", "half"));
  auto service = Service(server.BaseUrl());
  // No frame is stepped in between: the leftover must be gone as soon as the service is
  // constructed.
  EXPECT_EQ(CachedFiles(), std::vector<std::string>{});
}

// Catalogue updates.

TEST_F(ContentServiceTest, UnchangedCatalogueCostsOneConditionalRequest) {
  ContentTestServer server(root);
  {
    // Fills the cache with the catalogue, so the second service has a copy to ask about.
    auto first = Service(server.BaseUrl());
    Await(first->Initialize());
  }
  auto service = Service(server.BaseUrl());
  ContentOperationPtr check = service->CheckForCatalogUpdates();
  Await(check);
  ASSERT_TRUE(check->Succeeded()) << check->Error();
  EXPECT_TRUE(check->CatalogIds().empty());
  // One full download by the first service and one conditional request by the check. The server
  // answered the second as not modified, and no update is reported.
  EXPECT_EQ(server.Requests("catalog.json"), 2);
  EXPECT_EQ(server.NotModified("catalog.json"), 1);
}

TEST_F(ContentServiceTest, ChangedCatalogueListsOnlyTheNewOrChangedKeys) {
  // Both kinds of source must list the same keys. They differ only in the download size, as a
  // local folder has nothing to fetch.
  for (bool remote : {true, false}) {
    SCOPED_TRACE(remote ? "remote" : "local folder");
    ContentTestServer server(root);
    auto service = Service(remote ? server.BaseUrl() : root.string());
    ContentOperationPtr old = service->LoadBytes("levels/a/bytes.bytes");
    Await(old);
    ASSERT_TRUE(old->Succeeded()) << old->Error();

    // A new release: one file changed, one added.
    Write("levels/a/bytes.bytes", std::string(6000, remote ? 'n' : 'm'));
    Write("levels/new/bytes.bytes", "new");
    // Publishes the release on disk. The running service keeps its old catalogue until
    // UpdateCatalogs applies the one found by the check.
    WriteCatalogue();
    ContentOperationPtr check = service->CheckForCatalogUpdates();
    Await(check);
    ASSERT_TRUE(check->Succeeded()) << check->Error();
    ASSERT_EQ(check->CatalogIds(), std::vector<std::string>{"catalog"});
    ContentOperationPtr update = service->UpdateCatalogs(check->CatalogIds());
    Await(update);
    ASSERT_TRUE(update->Succeeded()) << update->Error();
    ASSERT_EQ(update->Locators().size(), 1u);
    std::vector<std::string> keys = update->Locators()[0].Keys();
    // The order of the keys is not part of the contract, so they are sorted before the comparison.
    // The unchanged atlas and readme must be missing from the list.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"levels/a/bytes.bytes", "levels/new/bytes.bytes"}));

    ContentOperationPtr size = service->GetDownloadSize(keys);
    Await(size);
    // The remote size is 6000 bytes for the changed file plus 3 for "new".
    EXPECT_EQ(size->DownloadSize(), remote ? 6003 : 0);
    // The old holder keeps its bytes; a new load reads the new release.
    ContentOperationPtr fresh = service->LoadBytes("levels/a/bytes.bytes");
    Await(fresh);
    // The operation from before the update still holds the first release, although its address now
    // leads to other bytes.
    EXPECT_EQ(old->Bytes()->size(), 5000u);
    EXPECT_EQ(fresh->Bytes()->size(), 6000u);

    // Applied: the next check finds nothing, and a new start uses the new catalogue.
    ContentOperationPtr again = service->CheckForCatalogUpdates();
    Await(again);
    EXPECT_TRUE(again->CatalogIds().empty());
    // Ends the first service before another one opens the same cache folder.
    service.reset();
    auto restarted = Service(remote ? server.BaseUrl() : root.string());
    ContentOperationPtr added = restarted->LoadBytes("levels/new/bytes.bytes");
    Await(added);
    EXPECT_TRUE(added->Succeeded()) << added->Error();

    // Back to the first release for the next round.
    Write("levels/a/bytes.bytes", std::string(5000, 'a'));
    fs::remove(root / "levels/new/bytes.bytes");
    // Describes the restored files again. Without it the local round would start from the
    // catalogue of the second release.
    WriteCatalogue();
  }
}

TEST_F(ContentServiceTest, UpdateWithoutACheckAndAFailingCheckSayWhy) {
  ContentTestServer server(root);
  auto service = Service(server.BaseUrl());
  // Nothing has been checked yet, so there is no newer catalogue to apply, even though the id is a
  // real one.
  ContentOperationPtr update = service->UpdateCatalogs({"catalog"});
  Await(update);
  EXPECT_EQ(update->Error(), "No update of the catalogue 'catalog' is waiting; check first");

  // Set only after the update attempt is over, so the status 500 can only come from the check that
  // follows.
  server.FailWith("catalog.json", 500);
  ContentOperationPtr check = service->CheckForCatalogUpdates();
  Await(check);
  EXPECT_EQ(check->Status(), ContentStatus::Failed);
  EXPECT_NE(check->Error().find("HTTP status 500"), std::string::npos) << check->Error();
}

TEST_F(ContentServiceTest, ClearedDependencyIsDownloadedAgain) {
  ContentTestServer server(root);
  auto service = Service(server.BaseUrl());
  Await(service->DownloadDependencies({"1"}));
  ASSERT_EQ(CachedFiles().size(), 2u);
  // Clears by address, which removes this one file and leaves the other file of the label in the
  // cache.
  ContentOperationPtr clear = service->ClearDependencyCache("levels/a/atlas_0.png");
  Await(clear);
  ASSERT_TRUE(clear->Succeeded()) << clear->Error();
  EXPECT_EQ(CachedFiles().size(), 1u);
  ContentOperationPtr load = service->LoadImage("levels/a/atlas_0.png");
  Await(load);
  EXPECT_TRUE(load->Succeeded()) << load->Error();
  // One request by the labelled download and one by the load after the clearing.
  EXPECT_EQ(server.Requests("levels/a/atlas_0.png"), 2);
  // A key that the catalogue does not know is an error here, not a clearing of nothing.
  ContentOperationPtr unknown = service->ClearDependencyCache("nothing");
  Await(unknown);
  EXPECT_EQ(unknown->Status(), ContentStatus::Failed);
}

TEST_F(ContentServiceTest, TemplatesAreCheckedWhenLoaded) {
  Write("screens/good.json",
        R"({"format": 1, "root": {"name": "DiscoverScreen", "rect": {"size": [10, 20]},
            "components": [{"type": "Image"}], "children": [{"name": "child"}]}})");
  // The size has one number where two are needed. The message checked below names both the node,
  // root/x, and the field.
  Write("screens/bad.json", R"({"format": 1, "root": {"name": "x", "rect": {"size": [1]}}})");
  Write("screens/other.json", R"({"format": 2, "root": {"name": "x"}})");
  // The templates were added after the fixture wrote its catalogue, and without a new one their
  // addresses would be unknown.
  WriteCatalogue();
  auto service = Service(root.string());
  ContentOperationPtr good = service->LoadTemplate("screens/good.json");
  ContentOperationPtr bad = service->LoadTemplate("screens/bad.json");
  ContentOperationPtr other = service->LoadTemplate("screens/other.json");
  ContentOperationPtr missing = service->LoadTemplate("screens/missing.json");
  // One broken template must not hold up or fail the others, so all four loads run side by side.
  for (const ContentOperationPtr& op : {good, bad, other, missing})
    Await(op);
  ASSERT_TRUE(good->Succeeded()) << good->Error();
  EXPECT_EQ(good->Template()->root.name, "DiscoverScreen");
  EXPECT_EQ(good->Template()->root.size, (Vec2{10, 20}));
  EXPECT_EQ(good->Template()->root.children.at(0).name, "child");
  EXPECT_EQ(good->Template()->ComponentTypes(), std::vector<std::string>{"Image"});
  EXPECT_EQ(bad->Error(),
            "Cannot load the template at 'screens/bad.json': malformed template: root/x "
            "rect.size: expected two numbers");
  EXPECT_NE(other->Error().find("\"format\" must be 1"), std::string::npos) << other->Error();
  EXPECT_NE(missing->Error().find("No content at address 'screens/missing.json'"),
            std::string::npos)
      << missing->Error();
}

TEST_F(ContentServiceTest, UnknownKeysFailAndLocalContentNeedsNoDownload) {
  auto service = Service(root.string());
  // Label "1" exists, but a single unknown key fails the whole request, and the error names that
  // key.
  ContentOperationPtr unknown = service->DownloadDependencies({"1", "no-such-label"});
  ContentOperationPtr size = service->GetDownloadSize({"1", "2"});
  ContentOperationPtr download = service->DownloadDependencies({"2"});
  Await(unknown);
  Await(size);
  Await(download);
  EXPECT_EQ(unknown->Error(), "No content at address or label 'no-such-label' in the catalogue");
  EXPECT_TRUE(size->Succeeded());
  // A local folder is read in place, so both labels together leave nothing to download, and the
  // download of label "2" succeeds without a server.
  EXPECT_EQ(size->DownloadSize(), 0);
  EXPECT_TRUE(download->Succeeded()) << download->Error();
}

}  // namespace
}  // namespace tintaro
