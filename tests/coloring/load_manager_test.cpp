/*
 * Tests how a level manager loads, shares, reloads and frees levels and their thumbnails, against
 * a fake content service that counts requests and can hold one back. A test asks for a level,
 * steps frames until the data or the callback appears, then checks the reference count, the
 * callbacks made and the operations still outstanding. Parsing runs on another thread, so tests
 * wait on conditions and not on a fixed number of frames. Holding a path before the request, and
 * letting it go later, is how a test places a release, a reload or a service change in the middle
 * of a load. The last tests do the same for thumbnails, which have their own holders and
 * callbacks.
 */
#include "coloring/load_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "coloring/level_data.h"
#include "coloring/level_thumbnail_map.h"
#include "fake_content_service.h"
#include "level_bytes.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::FakeContentService;
using testing::LevelBytes;
using State = LevelLoadHandler::State;

// These paths follow from the asset path given to the fixture's level, levels/level_7. A level
// with another asset path needs its own content served, as the tests with other ids do.
constexpr const char* kFile = "levels/level_7/bytes.bytes";
constexpr const char* kAtlas0 = "levels/level_7/atlas_0.png";
constexpr const char* kAtlas1 = "levels/level_7/atlas_1.png";
constexpr const char* kThumb = "levels/level_7/thumb.png";

// A 4 x 4 level with two regions in atlases 0 and 1.
std::string TwoAtlasLevel() {
  // The first integers are width 4, height 4, one colour (10, 20, 30) and two regions. The last
  // four arguments of RegionHead are the box as x, y, width and height, so the second region
  // covers x 2..3 in row 0. RegionTail takes the atlas index.
  LevelBytes file;
  file.Ints({4, 4, 1, 10, 20, 30, 2});
  file.RegionHead(0, 0, 0, 2, 1).Ints({2, 0, 1}).RegionTail(0);
  file.RegionHead(0, 2, 0, 2, 1).Ints({2, 2, 3}).RegionTail(1);
  return file.Bytes();
}

// Gives each test a running manager and a fake service that already serves one good level. Tests
// add holds, replace content or serve further levels on top of that.
class LoadManagerTest : public testing::SceneTest {
 protected:
  // The text asset holds the id on its first line and the asset path on its second. The id keys
  // the manager's handlers, while the path decides which content is fetched.
  LoadManagerTest() : level(TextAsset{"level_7", "level_7\nlevels/level_7"}) {
    // The content service is already in place here, because members with initialisers are built
    // before the constructor body runs.
    manager = &Create("load_manager").AddComponent<LoadManager>();
    Step();
    content.ServeBytes(kFile, TwoAtlasLevel());
    content.ServeImage(kAtlas0, 8, 4);
    content.ServeImage(kAtlas1, 4, 4);
  }

  // A callback that records its calls.
  LoadComplete Recorder() {
    // Calls are kept in order and with duplicates, so a callback made twice or to the wrong
    // request shows up when the whole list is compared.
    return [this](const std::string& id, bool success) { calls.emplace_back(id, success); };
  }
  // Steps frames until `done`; the parse thread runs in real time, so the limit is wall time.
  void StepUntil(const std::function<bool()>& done) { ASSERT_TRUE(SceneTest::StepUntil(done)); }
  // Waits for the parsed data to become visible, which can be earlier than the end of the
  // routines. Tests that count outstanding operations call Settle afterwards.
  void StepUntilLoaded() {
    StepUntil([this] { return manager->GetLevelFileData("level_7") != nullptr; });
  }
  // Lets every running load run to its end (the loads are the only routines here).
  void Settle() {
    // A load waiting on held content keeps its routine alive, so let every hold go before calling
    // this or the wait runs into its limit.
    StepUntil([this] { return engine.Routines().Count() == 0; });
  }

  // Declared first so that it is initialised first. The manager created in the constructor body
  // then finds this service in the engine.
  FakeContentService& content = engine.Services().content.Emplace<FakeContentService>(engine);
  LevelData level;
  LoadManager* manager = nullptr;
  // Shared by all recorders of a test. Clear it before a second phase whose callbacks are to be
  // checked alone.
  std::vector<std::pair<std::string, bool>> calls;
};

// Both requests return true because each still has a callback to come. The second joins the
// running load, so every path is asked for once while the reference count reaches 2.
TEST_F(LoadManagerTest, TwoRequestsBeforeTheLoadShareOneLoadAndBothAreCalledBack) {
  EXPECT_TRUE(manager->LoadLevel(level, Recorder()));
  EXPECT_TRUE(manager->LoadLevel(level, Recorder()));
  EXPECT_EQ(manager->FindHandler("level_7")->state, State::Loading);
  // The first wait ends when the data is there, and the second lets the routine finish, so the
  // counts below are final.
  StepUntilLoaded();
  Settle();
  EXPECT_EQ(content.Loads(kFile), 1);
  EXPECT_EQ(content.Loads(kAtlas0), 1);
  EXPECT_EQ(content.Loads(kAtlas1), 1);
  EXPECT_EQ(calls,
            (std::vector<std::pair<std::string, bool>>{{"level_7", true}, {"level_7", true}}));
  const LevelLoadHandler* handler = manager->FindHandler("level_7");
  EXPECT_EQ(handler->refCount, 2);
  EXPECT_EQ(handler->state, State::Loaded);
  // Callbacks are dropped once called, so a later reload cannot call the same requester again.
  EXPECT_TRUE(handler->loadCompleteCallbacks.empty());

  const LevelFileData* data = manager->GetLevelFileData("level_7");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->atlases, 2);
  EXPECT_EQ(data->colors.at(0), (LevelColor{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}));
  // The level object hands out the manager's own parsed data, not a second copy.
  EXPECT_EQ(level.LevelFileData(), data);
  ASSERT_NE(manager->GetRegionSprite("level_7", 0), nullptr);
  // The served atlases have different widths, 8 and 4, so swapped indexes would be noticed here.
  EXPECT_EQ(manager->GetRegionSprite("level_7", 0)->width, 8);
  EXPECT_EQ(manager->GetRegionSprite("level_7", 1)->width, 4);
  // The level file's bytes went back once parsed; the atlases are held.
  EXPECT_EQ(content.Outstanding(), 2u);
}

// False means that the level is already there and no callback will come, so the caller has to go
// on by itself. The request still counts as a reference and needs its own release.
TEST_F(LoadManagerTest, RequestAfterTheLoadReturnsFalseAndStoresNoCallback) {
  manager->LoadLevel(level, Recorder());
  StepUntilLoaded();
  // The list must still be empty after Settle, so this also relies on the first request's callback
  // having been made by the time the parsed data is visible.
  calls.clear();
  EXPECT_FALSE(manager->LoadLevel(level, Recorder()));
  Settle();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(manager->FindHandler("level_7")->refCount, 2);
  EXPECT_TRUE(manager->FindHandler("level_7")->loadCompleteCallbacks.empty());
}

// References are counted per request: after two requests the first release changes nothing for the
// reader, and the second removes the handler, the data and the atlases.
TEST_F(LoadManagerTest, LastReleaseFreesEverything) {
  manager->LoadLevel(level, Recorder());
  manager->LoadLevel(level, Recorder());
  StepUntilLoaded();
  manager->ReleaseLevel("level_7");
  EXPECT_NE(manager->GetLevelFileData("level_7"), nullptr);
  manager->ReleaseLevel("level_7");
  // The parsed level is freed by the releaser, off the main thread.
  manager->Releaser().Flush();
  // Flush comes first because disposal happens on another thread; without it the count could be
  // read too early. One parsed file was shared by both requests, so one is disposed.
  EXPECT_EQ(manager->Releaser().Disposed(), 1u);
  EXPECT_EQ(manager->FindHandler("level_7"), nullptr);
  EXPECT_EQ(manager->GetLevelFileData("level_7"), nullptr);
  EXPECT_EQ(manager->GetRegionSprite("level_7", 0), nullptr);
  EXPECT_EQ(content.Outstanding(), 0u);
  // Releasing what is not held does nothing.
  manager->ReleaseLevel("level_7");
  manager->ReleaseLevel("nothing");
}

// The handler disappears at the release itself, while the load it started runs on without an
// owner. That load must notice this at its end, give back its content and stay silent.
TEST_F(LoadManagerTest, ReleaseBeforeTheParseEndsFreesTheContentWithoutCallingBack) {
  manager->LoadLevel(level, Recorder());
  manager->ReleaseLevel("level_7");
  EXPECT_EQ(manager->FindHandler("level_7"), nullptr);
  Settle();
  EXPECT_TRUE(calls.empty());
  // The atlases are fetched while the file parses; they are given back with the rest.
  EXPECT_LE(content.Loads(kAtlas0), 1);
  // At most one, not exactly one: whether the atlases were asked for before the load saw the
  // release depends on timing.
  EXPECT_LE(content.Loads(kAtlas1), 1);
  EXPECT_EQ(content.Outstanding(), 0u);
  // A load given up by its holder is not a failure, so nothing is logged as an error.
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// Decoding starts at the tap: every atlas the content lists for the level is asked for with the
// level file, before the parse says how many there are; one listed beyond the level's own goes
// back once it has.
TEST_F(LoadManagerTest, ListedAtlasesAreFetchedWithTheLevelFileAndUnusedOnesGoBack) {
  constexpr const char* kAtlas2 = "levels/level_7/atlas_2.png";
  content.ServeImage(kAtlas2);
  // With the level file held, the manager cannot know the atlas count. The requests seen after one
  // frame can therefore come only from the content listing.
  content.Hold(kFile);
  manager->LoadLevel(level, Recorder());
  Step();
  EXPECT_EQ(content.Loads(kFile), 1);
  EXPECT_EQ(content.Loads(kAtlas0), 1);
  EXPECT_EQ(content.Loads(kAtlas1), 1);
  EXPECT_EQ(content.Loads(kAtlas2), 1);
  content.Let(kFile);
  StepUntilLoaded();
  Settle();
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", true}}));
  // The parse confirms atlases 0 and 1, and the requests already made are used instead of being
  // repeated.
  EXPECT_EQ(content.Loads(kAtlas1), 1);
  EXPECT_EQ(content.Outstanding(), 2u);  // the level's two atlases; the file and atlas 2 went back
  EXPECT_EQ(manager->GetRegionTexture("level_7", 2), nullptr);
}

TEST_F(LoadManagerTest, ReleaseWhileTheAtlasesLoadFreesThemWhenTheyArrive) {
  // Holding one atlas keeps the load from completing, so the release below surely falls in the
  // middle of it.
  content.Hold(kAtlas1);
  manager->LoadLevel(level, Recorder());
  // The release must come after the atlas was asked for; otherwise this would only repeat the case
  // of an early release.
  StepUntil([this] { return content.Loads(kAtlas1) == 1; });
  manager->ReleaseLevel("level_7");
  content.Let(kAtlas1);
  Settle();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(content.Outstanding(), 0u);
}

// The abandoned load and the new one run side by side under the same id. The old one must neither
// fill the new handler nor call back, so the file is read twice but only one callback arrives.
TEST_F(LoadManagerTest, ANewRequestAfterAReleaseDuringTheLoadStartsItsOwnLoad) {
  manager->LoadLevel(level, Recorder());
  manager->ReleaseLevel("level_7");
  EXPECT_TRUE(manager->LoadLevel(level, Recorder()));
  StepUntilLoaded();
  Settle();
  EXPECT_EQ(content.Loads(kFile), 2);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", true}}));
  // The count starts afresh with the new handler. Carrying over the released reference would give
  // a wrong number here.
  EXPECT_EQ(manager->FindHandler("level_7")->refCount, 1);
}

// A failed load calls every waiter with false, logs one error for all of them and removes the
// handler, references included. Nothing of the failure is kept that would stop a later request
// from loading.
TEST_F(LoadManagerTest, MissingLevelFileFailsEveryWaiterAndIsTriedAgainLater) {
  LevelData missing(TextAsset{"gone", "gone\nlevels/gone"});
  EXPECT_TRUE(manager->LoadLevel(missing, Recorder()));
  EXPECT_TRUE(manager->LoadLevel(missing, Recorder()));
  StepUntil([this] { return calls.size() == 2; });
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"gone", false}, {"gone", false}}));
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[LoadManager] Error loading level: Id gone, AssetPath "
                      "levels/gone, Error: Failed to load bytes.bytes file"),
            1);
  EXPECT_EQ(manager->FindHandler("gone"), nullptr);
  // Holders' later releases find nothing; a later request loads again.
  manager->ReleaseLevel("gone");
  EXPECT_TRUE(manager->LoadLevel(missing, Recorder()));
  // The list was not cleared, so the third entry is the callback of the new request, after the two
  // failures above.
  StepUntil([this] { return calls.size() == 3; });
  EXPECT_EQ(content.Loads("levels/gone/bytes.bytes"), 2);
}

TEST_F(LoadManagerTest, DamagedLevelFileFailsTheLoadWithTheParseError) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The second case declares 2000000000 colours with only 28 bytes behind them. The parser has to
  // report such a count as damage and not try to read or store that many.
  std::vector<Case> cases = {
      {"truncated", TwoAtlasLevel().substr(0, 50)},
      {"two billion colours",
       LevelBytes().Ints({2, 2, 2000000000}).Raw(std::string(28, 0)).Bytes()},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    // The index comes from the element's address, giving bad_0, bad_1 and so on. The loop variable
    // must stay a reference into the vector; with a copy the subtraction would mean nothing.
    std::string id = std::string("bad_") + std::to_string(&c - cases.data());
    content.ServeBytes("levels/" + id + "/bytes.bytes", c.bytes);
    LevelData bad(TextAsset{id, id + "\nlevels/" + id});
    calls.clear();
    log.Clear();
    ASSERT_TRUE(manager->LoadLevel(bad, Recorder()));
    StepUntil([this] { return !calls.empty(); });
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{id, false}})) << c.name;
    // Only the beginning of the message is compared, since the position of the damage that follows
    // differs from case to case.
    std::string expected = "[LoadManager] Error loading level: Id " + id + ", AssetPath levels/" +
                           id + ", Error: Failed to parse bytes.bytes file: level file damaged at";
    EXPECT_EQ(log.CountContaining(LogLevel::Error, expected), 1) << c.name;
    EXPECT_EQ(manager->FindHandler(id), nullptr) << c.name;
  }
  EXPECT_EQ(content.Outstanding(), 0u);
}

// Unlike the damaged files, these bytes can be read to the end. The failure comes from the check
// made on the parsed level, and its reason is passed on in the same log line.
TEST_F(LoadManagerTest, LevelThatDoesNotFitItsPictureFailsTheLoadWithTheCheckReason) {
  // Parses, but its one region lies outside the 4 x 4 picture.
  LevelBytes file;
  file.Ints({4, 4, 1, 10, 20, 30, 1});
  // The box starts at x 3 and is 2 wide, so it covers x 3..4, while the last column of a picture 4
  // wide is 3.
  file.RegionHead(0, 3, 0, 2, 1).Ints({2, 3, 4}).RegionTail(0);
  content.ServeBytes("levels/outside/bytes.bytes", file.Bytes());
  LevelData outside(TextAsset{"outside", "outside\nlevels/outside"});
  ASSERT_TRUE(manager->LoadLevel(outside, Recorder()));
  StepUntil([this] { return !calls.empty(); });
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"outside", false}}));
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[LoadManager] Error loading level: Id outside, AssetPath "
                                "levels/outside, Error: Failed to parse bytes.bytes file: level "
                                "check failed: region 0 box x 3..4, y 0..0 is not inside the "
                                "picture 4 x 4"),
            1);
  EXPECT_EQ(manager->FindHandler("outside"), nullptr);
  EXPECT_EQ(content.Outstanding(), 0u);
}

// An exception thrown inside the routine has to end the load like any other failure. If it only
// stopped the routine, the waiter would never hear back and the handler would stay in the loading
// state.
TEST_F(LoadManagerTest, ErrorInsideTheLoadRoutineStillFinishesTheLoad) {
  content.ThrowOnImageLoad();
  manager->LoadLevel(level, Recorder());
  StepUntil([this] { return !calls.empty(); });
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", false}}));
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "Id level_7, AssetPath levels/level_7, Error: "
                                "Unexpected error while loading: image loading "
                                "broke"),
            1);
  EXPECT_EQ(manager->FindHandler("level_7"), nullptr);
}

// Atlas 1 exists and atlas 0 does not, so the load fails with one atlas possibly in hand, which
// must go back as well.
TEST_F(LoadManagerTest, MissingAtlasFailsTheLoadWithItsReasonFreesTheRestAndALaterLoadRetries) {
  LevelData other(TextAsset{"other", "other\nlevels/other"});
  content.ServeBytes("levels/other/bytes.bytes", TwoAtlasLevel());
  content.ServeImage("levels/other/atlas_1.png");
  manager->LoadLevel(other, Recorder());
  StepUntil([this] { return !calls.empty(); });
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"other", false}}));
  EXPECT_EQ(
      log.Texts(LogLevel::Error),
      (std::vector<std::string>{"[LoadManager] Error loading level: Id other, AssetPath "
                                "levels/other, Error: Failed to load region atlas 0",
                                "[LoadManager] Cause: no image at levels/other/atlas_0.png"}));
  // The stored error joins what the log spreads over two lines: what failed and the cause given by
  // the content service.
  EXPECT_EQ(manager->GetLoadError("other"),
            "Failed to load region atlas 0: no image at levels/other/atlas_0.png");
  EXPECT_EQ(manager->FindHandler("other"), nullptr);
  EXPECT_EQ(content.Outstanding(), 0u);  // atlas 1 went back too

  // Serving the atlas now and asking again shows that neither the manager's failed load nor the
  // missing image is remembered.
  content.ServeImage("levels/other/atlas_0.png");
  calls.clear();
  EXPECT_TRUE(manager->LoadLevel(other, Recorder()));
  StepUntil([this] { return !calls.empty(); });
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"other", true}}));
  EXPECT_NE(manager->GetRegionSprite("other", 0), nullptr);
  EXPECT_EQ(manager->GetLoadError("other"), "");
}

// Asking before the level is loaded is normal for a caller that polls, so it logs nothing. With
// the level loaded, indexes 0 and 1 are valid, and 2 and -1 are caller mistakes that are logged.
TEST_F(LoadManagerTest, RegionSpriteOutOfRangeIsAnErrorAndNotLoadedIsSilent) {
  EXPECT_EQ(manager->GetRegionSprite("level_7", 0), nullptr);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  manager->LoadLevel(level, Recorder());
  StepUntilLoaded();
  EXPECT_EQ(manager->GetRegionSprite("level_7", 2), nullptr);
  EXPECT_EQ(manager->GetRegionSprite("level_7", -1), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "[LoadManager] GetRegionSprite: Invalid region index 2 for level level_7.",
                "[LoadManager] GetRegionSprite: Invalid region index -1 for level level_7."}));
}

// A reload keeps the handler and its two references but drops the data at once. A request made
// meanwhile joins the reload and returns true, which brings the count to 3.
TEST_F(LoadManagerTest, ReloadLoadsAHeldLevelAgainAndCallsBackRequestsMadeMeanwhile) {
  manager->LoadLevel(level, Recorder());
  manager->LoadLevel(level, Recorder());
  StepUntilLoaded();
  calls.clear();
  // The hold comes before the reload so that the checks below surely see the level without its
  // data.
  content.Hold(kFile);
  manager->ReloadAllLevels();
  EXPECT_EQ(manager->FindHandler("level_7")->state, State::Released);
  EXPECT_EQ(manager->GetLevelFileData("level_7"), nullptr);
  EXPECT_EQ(manager->GetRegionSprite("level_7", 0), nullptr);
  EXPECT_TRUE(manager->LoadLevel(level, Recorder()));
  content.Let(kFile);
  StepUntilLoaded();
  Settle();
  // The two earlier requests were called back by the first load, so only the one made during the
  // reload is called now.
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", true}}));
  EXPECT_EQ(content.Loads(kFile), 2);
  EXPECT_EQ(manager->FindHandler("level_7")->refCount, 3);
  EXPECT_EQ(content.Outstanding(), 2u);
}

// A worker (the replay writer) holds the parsed file while a content update reloads the level and
// the level is released: what it reads stays whole until it lets go.
TEST_F(LoadManagerTest, ASharedLevelFileOutlivesAReloadAndTheLastRelease) {
  EXPECT_EQ(manager->ShareLevelFileData("level_7"), nullptr) << "not loaded";
  manager->LoadLevel(level, Recorder());
  StepUntilLoaded();
  // Sharing gives the worker its own ownership of the parsed file, unlike the plain pointer from
  // GetLevelFileData, which is only good while the manager holds the level.
  std::shared_ptr<const LevelFileData> held = manager->ShareLevelFileData("level_7");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held.get(), manager->GetLevelFileData("level_7"));
  const std::size_t regions = held->regions.size();
  manager->ReloadAllLevels();
  StepUntilLoaded();
  // The addresses can be compared because the old file is still held; had it been freed, the new
  // one could have landed at the same address.
  EXPECT_NE(manager->GetLevelFileData("level_7"), held.get()) << "the reload parsed it again";
  manager->ReleaseLevel("level_7");
  Settle();
  EXPECT_EQ(manager->GetLevelFileData("level_7"), nullptr);
  EXPECT_EQ(held->regions.size(), regions);
  // The manager has let go of the old file, so the reference in this test is the last one.
  EXPECT_EQ(held.use_count(), 1);
}

// The reload overtakes the first load, so the file is read twice. The waiter is called once and
// one set of two atlases stays held, which means the overtaken load gave its own back.
TEST_F(LoadManagerTest, ReloadWhileLoadingRunsASecondLoadWithoutLeakingAtlases) {
  manager->LoadLevel(level, Recorder());
  manager->ReloadAllLevels();
  StepUntilLoaded();
  Settle();
  EXPECT_EQ(content.Loads(kFile), 2);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", true}}));
  EXPECT_EQ(content.Outstanding(), 2u);
  manager->ReleaseLevel("level_7");
  // No frame is stepped in between: the release itself gives the atlases back.
  EXPECT_EQ(content.Outstanding(), 0u);
}

// With a renderer drawing frames, a level counts as loaded only once what is left of its atlases
// to upload fits in one frame, so its first frame shows the whole picture; pictures share one
// texture per atlas, given back with the level.
TEST_F(LoadManagerTest, AtlasesAreUploadedBeforeTheLevelCountsAsLoadedAndSharedAsOneTextureEach) {
  std::string error;
  auto device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {8, 8}, &error);
  ASSERT_TRUE(device) << error;
  Renderer& renderer = engine.Services().renderer.Emplace(std::move(device));
  Engine::HookHandle drawing =
      engine.AddHook(FrameStage::Render, [&] { renderer.RenderFrame(engine); });
  // Two atlases of 16 MiB: more than one frame uploads, so one goes up before the level counts
  // as loaded.
  content.ServeImage(kAtlas0, 2048, 2048);
  content.ServeImage(kAtlas1, 2048, 2048);
  // A fixed budget: the device's own follows the upload rate it measures.
  const std::int64_t perFrame = std::int64_t{12} << 20;
  renderer.Device().SetUploadBytesPerFrame(perFrame);
  // Stays at -1 if the callback never runs, which the check for zero or more below would catch.
  std::int64_t leftToUpload = -1;
  manager->LoadLevel(level, [&](const std::string& id, bool success) {
    calls.emplace_back(id, success);
    // Measured inside the callback, because later frames go on uploading and would hide a level
    // reported too early.
    leftToUpload = 0;
    for (int n : {0, 1}) {
      std::shared_ptr<Texture> texture = manager->GetRegionTexture(id, n);
      ASSERT_NE(texture, nullptr);
      leftToUpload += renderer.Device().BytesToUpload(*texture);
    }
  });
  StepUntilLoaded();
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", true}}));
  EXPECT_GE(leftToUpload, 0);
  EXPECT_LE(leftToUpload, perFrame) << "the first picture frame uploads the rest";

  std::shared_ptr<Texture> atlas0 = manager->GetRegionTexture("level_7", 0);
  ASSERT_NE(atlas0, nullptr);
  EXPECT_EQ(manager->GetRegionTexture("level_7", 0), atlas0);
  EXPECT_EQ(atlas0->Width(), 2048);
  EXPECT_EQ(atlas0->Pixels(), manager->GetRegionSprite("level_7", 0)->rgba.data())
      << "the texture shares the decoded pixels";
  EXPECT_EQ(manager->GetRegionTexture("level_7", 2), nullptr);
  std::weak_ptr<Texture> watch = atlas0;
  // The test's own reference has to go first, or the texture would outlive the release and the
  // weak pointer could not show that the manager let go.
  atlas0.reset();
  manager->ReleaseLevel("level_7");
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(manager->GetRegionTexture("level_7", 0), nullptr);
  // The hook draws with the renderer of this test, so it is taken off before the test ends.
  engine.RemoveHook(drawing);
}

// A renderer exists but no render hook is added, so no upload ever takes place. Waiting for the
// uploads without a way out would leave the load hanging for good.
TEST_F(LoadManagerTest, ALoadFinishesEvenWhenTheRendererDrawsNoFramesToUploadItsAtlases) {
  std::string error;
  auto device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {8, 8}, &error);
  ASSERT_TRUE(device) << error;
  engine.Services().renderer.Emplace(std::move(device));
  content.ServeImage(kAtlas0, 2048, 2048);
  content.ServeImage(kAtlas1, 2048, 2048);
  manager->LoadLevel(level, Recorder());
  StepUntilLoaded();
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"level_7", true}}));
  ASSERT_NE(manager->GetRegionTexture("level_7", 1), nullptr);
  // Nothing has been created on the device for this texture, which shows that the load ended
  // without an upload.
  EXPECT_EQ(manager->GetRegionTexture("level_7", 1)->backendData, nullptr);
}

// The engine's content service replaced while the manager waits on it (the start-up download, a
// level's file): the old one and its operations are gone, so nothing may wait on them or give
// them back. The waits end, the download is reported failed and the next one asks the new
// service, and the level's load fails so that trying again loads from the new service.
class LoadManagerServiceTest : public testing::SceneTest {};

TEST_F(LoadManagerServiceTest, AServiceReplacedDuringTheWaitsIsNotTouchedAgain) {
  auto& first = engine.Services().content.Emplace<FakeContentService>(engine);
  // Holding "1" keeps the start-up download waiting and holding the file keeps the level load
  // waiting, so both are in progress when the service changes.
  first.Hold("1");
  first.Hold(kFile);
  first.ServeBytes(kFile, TwoAtlasLevel());
  LoadManager& manager = Create("load_manager").AddComponent<LoadManager>();
  LevelData level(TextAsset{"level_7", "level_7\nlevels/level_7"});
  std::vector<bool> results;
  manager.LoadLevel(level, [&](const std::string&, bool success) { results.push_back(success); });
  Step(3);
  // Makes sure the load has reached the old service; otherwise it would simply start with the new
  // one and the test would prove nothing.
  ASSERT_EQ(first.Loads(kFile), 1);

  // From here on `first` refers to a service that is gone and must not be used again.
  auto& second = engine.Services().content.Emplace<FakeContentService>(engine);
  second.ServeBytes(kFile, TwoAtlasLevel());
  second.ServeImage(kAtlas0);
  second.ServeImage(kAtlas1);
  ASSERT_TRUE(StepUntil(
      [&] {
        // Two independent waits have to end: the level's callback, and the download that follows
        // the failed one and carries the next label, '2'.
        return !results.empty() &&
               log.Count(LogLevel::Info, "[LoadManager] '2' 资源更新完成。") == 1;
      },
      5));
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(log.Count(LogLevel::Error, "[LoadManager] '1' 资源下载失败。"), 1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "replaced during the download"), 1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "replaced during the load"), 1);

  results.clear();
  manager.LoadLevel(level, [&](const std::string&, bool success) { results.push_back(success); });
  ASSERT_TRUE(StepUntil([&] { return !results.empty(); }, 5));
  EXPECT_EQ(results, std::vector<bool>{true});
  // One request in all: the failed load did not move over to the new service by itself, only the
  // second call loaded from it.
  EXPECT_EQ(second.Loads(kFile), 1);
}

// The same for a thumbnail: its load fails without touching the old service, and the next ask
// loads from the new one.
TEST_F(LoadManagerServiceTest, AThumbnailWhoseServiceIsReplacedFailsAndLoadsFromTheNewOne) {
  auto& first = engine.Services().content.Emplace<FakeContentService>(engine);
  first.Hold(kThumb);
  first.Hold(kFile);
  LoadManager& manager = Create("load_manager").AddComponent<LoadManager>();
  LevelData level(TextAsset{"level_7", "level_7\nlevels/level_7"});
  std::vector<bool> results;
  // One recorder serves both requests, so the results are cleared between them.
  const auto record = [&](const std::string&, bool success) { results.push_back(success); };
  manager.LoadThumbnail(level, record, /*withColours=*/false);
  Step(3);
  // As above, the old service must have been asked before it is replaced.
  ASSERT_EQ(first.Loads(kThumb), 1);

  auto& second = engine.Services().content.Emplace<FakeContentService>(engine);
  second.ServeImage(kThumb);
  second.ServeBytes(kFile, TwoAtlasLevel());
  ASSERT_TRUE(StepUntil([&] { return !results.empty(); }, 5));
  EXPECT_EQ(results, std::vector<bool>{false});
  // A failed thumbnail leaves nothing behind, so the next request starts a new load.
  EXPECT_EQ(manager.GetThumbnail("level_7"), nullptr);

  results.clear();
  manager.LoadThumbnail(level, record, /*withColours=*/false);
  ASSERT_TRUE(StepUntil([&] { return !results.empty(); }, 5));
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_NE(manager.GetThumbnail("level_7"), nullptr);
  EXPECT_EQ(second.Loads(kThumb), 1);
}

// Level_7 has one reference and b has two, so level_7 comes first only because it is loading.
// Among the loaded ones, b with two references goes before a with one.
TEST_F(LoadManagerTest, SortedHandlersListLoadingFirstThenByReferences) {
  LevelData a(TextAsset{"a", "a\nlevels/a"});
  LevelData b(TextAsset{"b", "b\nlevels/b"});
  content.ServeBytes("levels/a/bytes.bytes", LevelBytes().Ints({1, 1, 0, 0}).Bytes());
  content.ServeBytes("levels/b/bytes.bytes", LevelBytes().Ints({1, 1, 0, 0}).Bytes());
  content.ServeImage("levels/a/atlas_0.png");
  content.ServeImage("levels/b/atlas_0.png");
  manager->LoadLevel(a, {});
  manager->LoadLevel(b, {});
  manager->LoadLevel(b, {});
  StepUntil([this] { return manager->GetLevelFileData("b") && manager->GetLevelFileData("a"); });
  // Held before the request, so the level is still loading when the list is taken.
  content.Hold(kFile);
  manager->LoadLevel(level, {});
  std::vector<std::string> order;
  for (const LevelLoadHandler* handler : manager->GetSortedLevelLoadHandlers())
    order.push_back(handler->levelId);
  EXPECT_EQ(order, (std::vector<std::string>{"level_7", "b", "a"}));
}

// Thumbnails.

TEST_F(LoadManagerTest, ThumbnailHoldsTheMapAndRegionColoursSharedByItsHoldersAndNoAtlas) {
  ContentImage map(2, 2, Rgba8{0, 0, 2, 255});
  content.ServeImage(kThumb, map);
  // Asking without colours still reads the level file, for the picture's size, but leaves the
  // colours out until a fill needs them.
  EXPECT_TRUE(manager->LoadThumbnail(level, Recorder(), /*withColours=*/false));
  EXPECT_TRUE(manager->LoadThumbnail(level, Recorder(), /*withColours=*/false));
  EXPECT_EQ(manager->GetThumbnail("level_7"), nullptr);
  EXPECT_TRUE(manager->ThumbnailsLoading());
  Settle();
  EXPECT_EQ(calls,
            (std::vector<std::pair<std::string, bool>>{{"level_7", true}, {"level_7", true}}));
  const LevelThumbnailContent* thumbnail = manager->GetThumbnail("level_7");
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->map->rgba, map.rgba);
  EXPECT_EQ(thumbnail->regions->imageWidth, 4);
  EXPECT_EQ(thumbnail->regions->imageHeight, 4);
  // Nothing is filled yet: the colours are not read.
  EXPECT_FALSE(thumbnail->HasColours());
  // No atlas was asked for, the full content has no handler, and every operation went back.
  EXPECT_EQ(content.Loads(kAtlas0) + content.Loads(kAtlas1), 0);
  EXPECT_EQ(content.Loads(kFile), 1);
  EXPECT_EQ(manager->FindHandler("level_7"), nullptr);
  EXPECT_EQ(content.Outstanding(), 0u);
  EXPECT_FALSE(manager->ThumbnailsLoading());

  // Once a fill wants them, the colours are parsed from the level file and the version moves.
  const std::uint64_t before = thumbnail->version;
  // Two requests for colours lead to one more read of the file: one from the first load plus one
  // here gives the 2 expected below.
  manager->NeedThumbnailColours("level_7");
  manager->NeedThumbnailColours("level_7");
  Settle();
  ASSERT_TRUE(thumbnail->HasColours());
  // The same object is filled in place and the pointer taken earlier stays good, so a holder
  // notices the change by the version and not by a new address.
  EXPECT_GT(thumbnail->version, before);
  EXPECT_EQ(thumbnail->regions->regionColor, (std::vector<int>{0, 0}));
  EXPECT_EQ(thumbnail->regions->palette, (std::vector<Rgba8>{{10, 20, 30, 255}}));
  EXPECT_EQ(content.Loads(kFile), 2);
  EXPECT_EQ(content.Outstanding(), 0u);

  calls.clear();
  EXPECT_FALSE(manager->LoadThumbnail(level, Recorder(), false));
  Settle();
  EXPECT_TRUE(calls.empty());
  // Three requests were made, the last of them on a loaded thumbnail, so it takes three releases.
  // The entry is still there before each one and gone after the third.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(manager->ThumbnailCount(), 1u);
    manager->ReleaseThumbnail("level_7");
  }
  EXPECT_EQ(manager->ThumbnailCount(), 0u);
  EXPECT_EQ(manager->GetThumbnail("level_7"), nullptr);
  manager->ReleaseThumbnail("level_7");
}

TEST_F(LoadManagerTest, ThumbnailsArrivingTogetherAreHandedToTheirCellsOverSeveralFrames) {
  // A screenful of cells whose thumbnails arrive in one frame, each drawing for 2 ms: a frame
  // hands over a few, the rest follow, and every cell is called back once.
  content.ServeImage(kThumb, ContentImage(2, 2, Rgba8{0, 0, 2, 255}));
  // All cells share the asset path, so this one hold stops every load, and letting it go makes
  // them finish together.
  content.Hold(kFile);
  std::vector<std::unique_ptr<LevelData>> levels;
  std::map<std::string, std::int64_t> drawnInFrame;
  for (int i = 0; i < 12; ++i) {
    // Separate ids make twelve separate thumbnails, each with its own callback, although the
    // content is the same.
    const std::string id = "cell_" + std::to_string(i);
    // Every cell shows the same picture content under its own id.
    levels.push_back(std::make_unique<LevelData>(TextAsset{id, id + "\nlevels/level_7"}));
    manager->LoadThumbnail(
        *levels.back(),
        [&, id](const std::string& loaded, bool success) {
          EXPECT_EQ(loaded, id);
          EXPECT_TRUE(success);
          // The map is keyed by id, so a second callback for a cell would find its entry here.
          EXPECT_EQ(drawnInFrame.count(id), 0u);
          drawnInFrame[id] = engine.Time().frameCount;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        false);
  }
  content.Let(kFile);
  Settle();
  ASSERT_EQ(drawnInFrame.size(), 12u);
  // Turned round to count cells per frame. With at most 4 in a frame, 12 cells need three frames
  // or more.
  std::map<std::int64_t, int> perFrame;
  for (const auto& [id, frame] : drawnInFrame)
    ++perFrame[frame];
  EXPECT_GT(perFrame.size(), 1u);
  for (const auto& [frame, count] : perFrame)
    EXPECT_LE(count, 4) << "frame " << frame;
  for (int i = 0; i < 12; ++i)
    manager->ReleaseThumbnail("cell_" + std::to_string(i));
  EXPECT_EQ(content.Outstanding(), 0u);
}

TEST_F(LoadManagerTest, ContentWithoutAUsableThumbnailGetsOneMadeFromTheLevelFile) {
  struct Case {
    const char* what;
    bool serveOversized;
  };
  // The oversized picture is served only in the second round, so the first one really finds no
  // thumbnail image.
  for (const Case& c : {Case{"no thumb.png", false}, Case{"a picture too large", true}}) {
    SCOPED_TRACE(c.what);
    if (c.serveOversized) content.ServeImage(kThumb, 2000, 4);
    manager->LoadThumbnail(level, Recorder());
    Settle();
    const LevelThumbnailContent* thumbnail = manager->GetThumbnail("level_7");
    ASSERT_NE(thumbnail, nullptr);
    // The served picture was 2000 x 4, so a map 4 wide can only have been made from the level
    // file.
    ASSERT_EQ(thumbnail->map->width, 4);
    ASSERT_EQ(thumbnail->map->height, 4);
    // The level's two regions lie in its bottom row, the last map row.
    EXPECT_EQ(ThumbnailRegionAt(&thumbnail->map->rgba[(3 * 4 + 0) * 4]), 0);
    // The offset is (row x width + column) x 4 bytes: row 3, column 3 gives (3 x 4 + 3) x 4 = 60.
    // The map's rows run from the top, while the level's y 0 is the bottom row.
    EXPECT_EQ(ThumbnailRegionAt(&thumbnail->map->rgba[(3 * 4 + 3) * 4]), 1);
    EXPECT_EQ(ThumbnailRegionAt(&thumbnail->map->rgba[0]), -1);
    // Without this release the second round would find the thumbnail already loaded and never look
    // at the oversized picture.
    manager->ReleaseThumbnail("level_7");
  }
  EXPECT_EQ(content.Outstanding(), 0u);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// A release during the load removes the entry at once and silences its callback. With neither
// picture nor level file there is nothing to make a thumbnail from, so that request fails with one
// error and leaves no entry.
TEST_F(LoadManagerTest, ThumbnailReleasedWhileLoadingCallsNoOneBackAndAMissingFileFailsIt) {
  content.Hold(kFile);
  manager->LoadThumbnail(level, Recorder());
  manager->ReleaseThumbnail("level_7");
  EXPECT_EQ(manager->ThumbnailCount(), 0u);
  content.Let(kFile);
  Settle();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(content.Outstanding(), 0u);

  LevelData missing(TextAsset{"gone", "gone\nlevels/gone"});
  EXPECT_TRUE(manager->LoadThumbnail(missing, Recorder()));
  Settle();
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"gone", false}}));
  EXPECT_EQ(manager->ThumbnailCount(), 0u);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(LoadManagerTest, ReloadBringsANewThumbnailAndKeepsTheOldOneShownUntilThen) {
  // The pixel's third byte tells the pictures apart: 1 reads as region 0 and 2, served later, as
  // region 1.
  content.ServeImage(kThumb, ContentImage(2, 2, Rgba8{0, 0, 1, 255}));
  manager->LoadThumbnail(level, Recorder(), false);
  Settle();
  const LevelThumbnailContent* thumbnail = manager->GetThumbnail("level_7");
  ASSERT_NE(thumbnail, nullptr);
  const std::uint64_t before = thumbnail->version;
  content.ServeImage(kThumb, ContentImage(2, 2, Rgba8{0, 0, 2, 255}));
  content.Hold(kThumb);
  // Reloading all levels covers thumbnails too, even though no full level is held here.
  manager->ReloadAllLevels();
  Step(2);
  // Still the old one while the new one loads.
  ASSERT_EQ(manager->GetThumbnail("level_7"), thumbnail);
  EXPECT_EQ(ThumbnailRegionAt(thumbnail->map->rgba.data()), 0);
  content.Let(kThumb);
  Settle();
  // The pointer from before the reload is still used: the new map goes into the same object and
  // the higher version tells its holders to draw again.
  EXPECT_GT(thumbnail->version, before);
  EXPECT_EQ(ThumbnailRegionAt(thumbnail->map->rgba.data()), 1);
  EXPECT_EQ(calls.size(), 1u) << "a reload calls no one back";
  // Released during a reload: nothing is left held.
  content.Hold(kFile);
  // The release comes while the reload waits for the file, so the result arriving afterwards has
  // no entry to go to and must be given back.
  manager->ReloadThumbnails();
  manager->ReleaseThumbnail("level_7");
  content.Let(kFile);
  Settle();
  EXPECT_EQ(manager->ThumbnailCount(), 0u);
  EXPECT_EQ(content.Outstanding(), 0u);
}

}  // namespace
}  // namespace tintaro
