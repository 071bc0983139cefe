/*
 * Drives the game manager through picks, popup answers, taps and screen changes in a headless
 * scene. After each step the tests compare the returned tap result, the recorded events, the
 * popups, the balances and the level's save record. Events pile up in one list, and taking them
 * empties it, so each check covers just what happened since the previous take. Content arrives
 * over later frames, so a test that taps regions first waits for it. The last test is separate and
 * needs no scene: it checks the id comparison behind the level order.
 */
#include <gtest/gtest.h>

#include "coloring/game_manager_fixture.h"
#include "coloring/level_order.h"

namespace tintaro::testing {
namespace {

using Strings = std::vector<std::string>;

// L1: free, 10 coins; L2: locked for 30 coins, 5 coins. Both 2 x 2 regions of 8 px, 2 colours.
const CatalogueLayout kCatalogue = {
    {"Animals", {{"L1", 10}, {"L2", 5, true, 30}}},
};

// Both levels share one 2 x 2 grid, and the test keeps its own copy in level to find a pixel of
// each region when tapping.
class GameManagerPlayTest : public GameManagerTest {
 protected:
  // Content is looked up when a level loads, so a test may still replace a file after this set-up,
  // as long as it does so before the level is picked.
  void SetUp() override {
    level = MakeGridLevel(2, 2, 8, 2);
    content.AddLevel("levels/L1", level);
    content.AddLevel("levels/L2", level);
    scene = BuildScene(kCatalogue);
    game = scene.game;
    // The categories own the levels; these pointers borrow them. The manager sorts each category
    // by id, and L1 sorts before L2, so the indices match the layout.
    l1 = game->Categories()[0].levels[0].get();
    l2 = game->Categories()[0].levels[1].get();
  }
  // Colours every region of the active level; the result of the last tap.
  TapResult ColorAll() {
    TapResult last;
    // Taps go in file order. The grid has four regions, so from an empty level the fourth tap is
    // the completing one and its result is returned.
    for (const Region& region : level.regions)
      last = TapRegion(*game, region);
    return last;
  }

  LevelFileData level;
  GameScene scene;
  GameManager* game = nullptr;
  LevelData* l1 = nullptr;
  LevelData* l2 = nullptr;
};

TEST_F(GameManagerPlayTest, PickingAFreshUnlockedLevelStartsItWithoutAPopup) {
  game->LevelSelected(l1);
  EXPECT_EQ(PopupsShown(scene), 0);
  EXPECT_EQ(game->ActiveLevelData(), l1);
  EXPECT_EQ(CurrentScreen(scene), "game");
  // The loading event is sent during the pick itself, before a frame runs; the finish arrives only
  // once frames are stepped below.
  EXPECT_EQ(events.Take(), Strings{"LevelLoading"});
  EXPECT_EQ(log.Count(LogLevel::Info, "尝试加载关卡: L1"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "关卡 L1 正在加载"), 1);
  WaitForContent(engine, scene);
  EXPECT_EQ(events.Take(), Strings{"LevelLoadFinished:true"});
}

TEST_F(GameManagerPlayTest, StartingALoadedLevelFinishesAtOnceBeforeTheGameScreenShows) {
  // A thumbnail holds the level's content already.
  scene.loader->LoadLevel(*l1, nullptr);
  StepUntil(engine, [&] { return l1->LevelFileData() != nullptr; });
  // Screen switches go into the same list as the game events, so one comparison proves their
  // relative order.
  scene.screens->OnSwitchingScreens += [this](const std::string& from, const std::string& to) {
    events.entries.push_back("switch " + from + " -> " + to);
  };
  game->StartLevel(l1);
  // There is no "LevelLoading" entry because nothing has to be waited for, and the finish comes
  // before the switch.
  EXPECT_EQ(events.Take(), (Strings{"LevelLoadFinished:true", "switch main -> game"}));
  EXPECT_EQ(log.Count(LogLevel::Info, "关卡 L1 已加载，直接调用回调"), 1);
  // One reference belongs to the load made for the thumbnail, the other to the started level.
  EXPECT_EQ(scene.loader->FindHandler("L1")->refCount, 2);
}

TEST_F(GameManagerPlayTest, LockedLevelAsksAndUnlockSpendsTheCoinsThenStarts) {
  game->LevelSelected(l2);
  ASSERT_EQ(LastPopupId(scene), "level_selected");
  const Payload& input = LastPopupInput(scene);
  // Slot 0 carries the level and slot 1 whether it still has to be unlocked.
  ASSERT_EQ(input.size(), 2u);
  EXPECT_EQ(*PayloadGet<LevelData*>(input, 0), l2);
  EXPECT_EQ(*PayloadGet<bool>(input, 1), true);
  // Asking alone must not start the level; that waits for the answer.
  EXPECT_EQ(game->ActiveLevelData(), nullptr);

  AnswerPopup(scene, "unlock");
  // 100 starting coins less the price of 30.
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 70);
  EXPECT_EQ(events.Take(), (Strings{"LevelUnlocked:L2", "LevelLoading"}));
  EXPECT_EQ(game->ActiveLevelData(), l2);
  EXPECT_TRUE(l2->LevelSaveData()->isUnlocked);

  // Unlocked and without progress: the next pick starts it directly.
  game->LevelSelected(l2);
  // Still the one popup from the first pick.
  EXPECT_EQ(PopupsShown(scene), 1);
}

TEST_F(GameManagerPlayTest, UnlockWithTooFewCoinsLeavesTheLevelLockedAndUnstarted) {
  ASSERT_TRUE(scene.currencies->TrySpend("coins", 71));  // 29 left, the price is 30
  // Empties the list so that the check further down sees only what the pick and the refused unlock
  // add.
  events.Take();
  game->LevelSelected(l2);
  AnswerPopup(scene, "unlock");
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 29);
  EXPECT_EQ(game->ActiveLevelData(), nullptr);
  EXPECT_FALSE(l2->LevelSaveData()->isUnlocked);
  EXPECT_TRUE(events.Take().empty());
  // The first popup has to be gone before the second pick, whose popup brings the count to 2.
  WaitForPopupClosed(engine, scene);
  game->LevelSelected(l2);  // still asks
  EXPECT_EQ(PopupsShown(scene), 2);
}

TEST_F(GameManagerPlayTest, TapsThatDoNotColourChangeNothing) {
  // Three 4-pixel cells side by side: region 0 covers x 0..3, region 1 x 4..7 and region 2 x
  // 8..11.
  LevelFileData withHole = MakeGridLevel(3, 1, 4, 2);
  withHole.regions[2].colorIndex = -1;  // never coloured
  // The runs are edited as a list of lines and then assigned back to the region as a whole.
  std::vector<PixelLine> holeLines = withHole.regions[0].pixelsInRegion.ToLines();
  holeLines[1] = {{0, 1}};  // row y = 1 covers x 0..1 only
  withHole.regions[0].pixelsInRegion = holeLines;
  // Replaces the file registered in SetUp; it must happen before the pick that loads it.
  content.AddLevel("levels/L1", withHole);
  game->LevelSelected(l1);
  WaitForContent(engine, scene);
  events.Take();

  struct Case {
    const char* what;
    int x, y, color;
  };
  // Pixel (3, 1) lies inside region 0's box but in none of its runs, so a box test alone would
  // accept it. Colour -1 equals the colour index of region 2, so comparing the two numbers alone
  // would also accept that tap.
  for (const Case& c : {Case{"outside the picture", -1, 0, 0}, Case{"above the picture", 0, 4, 0},
                        Case{"in a gap of a region's runs", 3, 1, 0},
                        Case{"another colour", 1, 1, 1}, Case{"a never-coloured region", 9, 1, -1},
                        Case{"a never-coloured region, palette colour", 9, 1, 0}}) {
    SCOPED_TRACE(c.what);
    TapResult r = Tap(*game, c.x, c.y, c.color);
    EXPECT_FALSE(r.colored || r.completed || r.hint || r.coins);
  }
  // A refused tap must not turn a fresh level into a started one, or its next pick would open the
  // popup.
  EXPECT_FALSE(game->IsLevelPlaying("L1"));
  EXPECT_TRUE(events.Take().empty());

  EXPECT_TRUE(Tap(*game, 1, 1, 0).colored);
  // Pixel (2, 2) differs from the one tapped before but belongs to region 0 too, which is already
  // filled.
  EXPECT_FALSE(Tap(*game, 2, 2, 0).colored);  // the same region again
  EXPECT_TRUE(game->IsLevelPlaying("L1"));
  EXPECT_EQ(events.Take(), Strings{"LevelPlayed:L1"});
  // Regions 0 and 1 hold a colour; 2 does not count.
  TapResult last = Tap(*game, 5, 0, 1);
  EXPECT_TRUE(last.colored && last.completed && last.hint && last.coins);
  EXPECT_EQ(events.Take(), Strings{"LevelCompleted:L1"});
}

TEST_F(GameManagerPlayTest, TapBeforeTheContentHasLoadedChangesNothing) {
  game->LevelSelected(l1);
  // No frame has run since the pick, so the level is active but has no regions to hit yet.
  ASSERT_EQ(l1->LevelFileData(), nullptr);
  EXPECT_FALSE(TapRegion(*game, level.regions[0]).colored);
  EXPECT_FALSE(game->IsLevelPlaying("L1"));
  EXPECT_TRUE(l1->LevelSaveData()->coloredRegions.Empty());
}

TEST_F(GameManagerPlayTest, FirstCompletionPaysAHintThenCoinsAndARestartedCompletionPaysNothing) {
  Strings changes;
  scene.currencies->OnCurrencyChanged += [&](const std::string& id) { changes.push_back(id); };
  game->LevelSelected(l1);
  WaitForContent(engine, scene);
  events.Take();

  // Stops one short of the end, so the completing tap can be checked by itself; i + 1 avoids
  // subtracting from an unsigned size.
  for (std::size_t i = 0; i + 1 < level.regions.size(); ++i) {
    TapResult r = TapRegion(*game, level.regions[i]);
    EXPECT_TRUE(r.colored && !r.completed && !r.hint && !r.coins);
  }
  TapResult last = TapRegion(*game, level.regions.back());
  EXPECT_TRUE(last.colored && last.completed && last.hint && last.coins);
  // The order counts as well: the hint is paid before the coins.
  EXPECT_EQ(changes, (Strings{"hints", "coins"}));
  EXPECT_EQ(scene.currencies->GetAmount("hints"), 1);
  // 100 starting coins plus the 10 that L1 awards.
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 110);
  EXPECT_EQ(events.Take(), (Strings{"LevelPlayed:L1", "LevelCompleted:L1"}));
  EXPECT_TRUE(l1->LevelSaveData()->isCompleted);

  // A completed level counts as playing: the popup asks, with needsUnlock false.
  game->LevelSelected(l1);
  ASSERT_EQ(LastPopupId(scene), "level_selected");
  EXPECT_EQ(*PayloadGet<bool>(LastPopupInput(scene), 1), false);
  AnswerPopup(scene, "restart");
  // Restarting releases the content and loads it again.
  EXPECT_EQ(events.Take(), (Strings{"LevelProgressDeleted:L1", "LevelLoading"}));
  EXPECT_FALSE(game->IsLevelPlaying("L1"));
  EXPECT_TRUE(l1->LevelSaveData()->coloredRegions.Empty());
  WaitForContent(engine, scene);

  last = ColorAll();
  EXPECT_TRUE(last.colored && last.completed);
  EXPECT_FALSE(last.hint || last.coins);
  // Still the two changes of the first completion, so the second touched no balance.
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 110);
  EXPECT_EQ(events.Take(),
            (Strings{"LevelLoadFinished:true", "LevelPlayed:L1", "LevelCompleted:L1"}));
}

TEST_F(GameManagerPlayTest, CompletionWithoutACurrencyManagerReportsNoAward) {
  game->LevelSelected(l1);
  WaitForContent(engine, scene);
  // From here on scene.currencies must not be used; the manager created later in this test is not
  // stored there.
  engine.Destroy(*scene.currencies);
  Step();
  TapResult last = ColorAll();
  EXPECT_TRUE(last.colored && last.completed);
  EXPECT_FALSE(last.hint);
  EXPECT_FALSE(last.coins);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[GameManager] No currency manager: the award for level L1 is not paid."),
            1);
  // Unpaid, so a completion after a restart still pays.
  {
    // Inside the scope the currency list is set before the component's creation steps run; closing
    // the block ends the scope.
    Engine::BuildScope build(engine);
    engine.CreateObject("currencies").AddComponent<CurrencyManager>().currencyInfos = {
        {"coins", 0, {}}, {"hints", 0, {}}};
  }
  Step();
  game->LevelSelected(l1);
  AnswerPopup(scene, "restart");
  WaitForContent(engine, scene);
  last = ColorAll();
  EXPECT_TRUE(last.completed && last.hint && last.coins);
}

TEST_F(GameManagerPlayTest, PopupAnswersForAStartedLevel) {
  game->LevelSelected(l1);
  WaitForContent(engine, scene);
  // One filled region is enough to make the level count as started, which the popup depends on.
  TapRegion(*game, level.regions[0]);
  // Leaving the game screen releases the level, so a non-null active level below can only come
  // from the popup's answer.
  ShowScreen(scene, "main");
  events.Take();
  LevelSaveData* before = l1->LevelSaveData();

  struct Case {
    std::string action;
    bool cancelled;
    bool starts;
    bool deletes;
  };
  // Deleting has to be the last row, because it removes the progress that makes the popup appear.
  // The first row shows that a cancelled popup is ignored even when it carries a known action.
  for (const Case& c :
       {Case{"continue", true, false, false}, Case{"something", false, false, false},
        Case{"continue", false, true, false}, Case{"delete", false, false, true}}) {
    SCOPED_TRACE(c.action + (c.cancelled ? " (cancelled)" : ""));
    WaitForPopupClosed(engine, scene);
    game->LevelSelected(l1);
    AnswerPopup(scene, c.action, c.cancelled);
    EXPECT_EQ(game->ActiveLevelData() != nullptr, c.starts);
    EXPECT_EQ(game->IsLevelPlaying("L1"), !c.deletes);
    const Strings expected = c.deletes  ? Strings{"LevelProgressDeleted:L1"}
                             : c.starts ? Strings{"LevelLoading"}
                                        : Strings{};
    EXPECT_EQ(events.Take(), expected);
    // Drops the level that "continue" started, so the next row begins with none active.
    ShowScreen(scene, "main");
  }
  // The deleted record is emptied and replaced by a fresh one; the old one stays valid.
  EXPECT_TRUE(before->coloredRegions.Empty());
  // The old record is still alive, so the new one cannot have reused its address and the
  // comparison is meaningful.
  EXPECT_NE(l1->LevelSaveData(), before);
  game->LevelSelected(l1);  // no progress any more: starts directly
  EXPECT_EQ(game->ActiveLevelData(), l1);
}

TEST_F(GameManagerPlayTest, LeavingTheGameScreenReleasesTheActiveLevel) {
  game->LevelSelected(l1);
  WaitForContent(engine, scene);
  ASSERT_NE(scene.loader->FindHandler("L1"), nullptr);
  ShowScreen(scene, "library");
  EXPECT_EQ(game->ActiveLevelData(), nullptr);
  // The game held the sole reference, so releasing it removes the loader's handler altogether.
  EXPECT_EQ(scene.loader->FindHandler("L1"), nullptr);

  game->StartLevel(l1);  // from "library" to "game"
  ShowScreen(scene, "game");
  game->StartLevel(l2);  // another level releases the first
  EXPECT_EQ(scene.loader->FindHandler("L1"), nullptr);
  ASSERT_NE(scene.loader->FindHandler("L2"), nullptr);
  EXPECT_EQ(scene.loader->FindHandler("L2")->refCount, 1);
}

TEST_F(GameManagerPlayTest, LateLoadCallbackOfALevelNoLongerActiveIsIgnored) {
  // Without this extra reference, starting L2 would release L1 and its load could not finish late.
  scene.loader->LoadLevel(*l1, nullptr);  // a thumbnail keeps L1 loading
  game->StartLevel(l1);
  game->StartLevel(l2);
  // Waits for both contents, so L1's callback has had its chance to arrive.
  StepUntil(engine, [&] { return l1->LevelFileData() && l2->LevelFileData(); });
  // The entries carry no level id; two starts with a single finish show that L1's callback was
  // dropped.
  EXPECT_EQ(events.Take(), (Strings{"LevelLoading", "LevelLoading", "LevelLoadFinished:true"}));
}

TEST_F(GameManagerPlayTest, SimulatedClicksCheckTheirIndices) {
  game->onSimulateLevelClick += [this](int c, int l) { game->SimulateLevelClick(c, l); };
  // The catalogue has one category with two levels, so category 1 and level 2 are the first
  // indices past the end.
  game->OnSimulateLevelButtonClick(1, 0);
  game->OnSimulateLevelButtonClick(-1, 0);
  game->OnSimulateLevelButtonClick(0, 2);
  EXPECT_EQ(
      log.Texts(LogLevel::Error),
      (Strings{"Invalid category index!", "Invalid category index!", "Invalid level index!"}));
  EXPECT_EQ(game->ActiveLevelData(), nullptr);
  game->OnSimulateLevelButtonClick(0, 0);
  EXPECT_EQ(game->ActiveLevelData(), l1);
}

TEST(LevelOrder, ComparesIdsAsTextCaseInsensitivelyFirst) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // "L10" precedes "L9" because '1' is less than '9': digits are compared as text, not as numbers.
  // "l1" and "L1" tie when case is ignored, and the tie puts lower case first. An underscore sorts
  // before a digit, unlike in ASCII, and the accented letter follows "z".
  for (const Case& c :
       {Case{"L10", "L9", -1}, Case{"L1", "L10", -1}, Case{"l2", "L10", 1}, Case{"a", "B", -1},
        Case{"l1", "L1", -1}, Case{"L1", "L1", 0}, Case{"level_1", "level1", -1},
        Case{"9", "a", -1}, Case{"", "a", -1}, Case{"z", "\xC3\xA9", -1}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int got = CompareLevelIds(c.a, c.b);
    // Reduces a result of any size to -1, 0 or 1: 5 gives 1 - 0 = 1 and -5 gives 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
    // Swapping the arguments must flip the sign; a sort needs that to give a consistent order.
    const int back = CompareLevelIds(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

}  // namespace
}  // namespace tintaro::testing
