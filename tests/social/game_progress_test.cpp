// The game's progress as a sync document and a merged document brought back into the game, with
// the real game and currency managers and their save files.
#include "social/game_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "coloring/game_manager_fixture.h"

namespace tintaro::testing {
namespace {

// The number after each id is the coins paid for completing the level. L3 is locked and costs 20
// coins to open.
const CatalogueLayout kCatalogue = {
    {"Shapes", {{"L1", 10}, {"L2", 10}, {"L3", 10, true, 20}}},
};

class GameProgressTest : public GameManagerTest {
 protected:
  void SetUp() override {
    level = MakeGridLevel(3, 1, 4, 3);  // regions 0, 1, 2 with colours 0, 1, 2
    // The three ids share the same content, so region indexes 0 to 2 are valid in each level.
    for (const char* id : {"L1", "L2", "L3"})
      content.AddLevel(std::string("levels/") + id, level);
  }
  // The pointer is borrowed from the game's catalogue and must not be used after its scene is
  // gone.
  LevelData* Level(GameScene& scene, int index) {
    return scene.game->Categories()[0].levels[static_cast<std::size_t>(index)].get();
  }
  // Colours the given regions in order and requires each tap to count, so a region listed twice
  // would fail. Leaving the level at the end matters: a level on screen does not take fills from a
  // merged document.
  void Play(Engine& target, GameScene& scene, int index, std::vector<int> regions) {
    scene.game->StartLevel(Level(scene, index));
    WaitForContent(target, scene);
    for (int r : regions)
      EXPECT_TRUE(TapRegion(*scene.game, level.regions[static_cast<std::size_t>(r)]).colored);
    scene.screens->Show("main");  // leaves the level
  }
  // A second installation: the same process, no save files.
  void ForgetSaves() { std::filesystem::remove_all(dataFolder.Path() / "SaveFiles"); }

  LevelFileData level;
};

// The first installation ends with 100 + 10 - 20 = 90 coins and 0 + 1 - 1 = 0 hints. The second
// adds its own fill and its own spending of 5, and the merge has to keep both sides.
TEST_F(GameProgressTest, EveryPartOfTheProgressReachesASecondInstallationWithoutLosingItsOwn) {
  SyncDocument first;
  {
    Engine one;
    GameScene a = BuildScene(one, kCatalogue);
    Play(one, a, 0, {2, 0});
    Play(one, a, 1, {0, 1, 2});  // completed: 10 coins and a hint
    a.game->LevelSelected(Level(a, 2));
    AnswerPopup(a, "unlock");  // 20 coins
    a.screens->Show("main");
    ASSERT_TRUE(a.currencies->TrySpend("hints", 1));
    // Counts the hint for the level. The spending above changes only the balance, so both calls
    // are needed.
    a.game->HintUsed("L1");
    first = CaptureGameProgress(*a.game, *a.currencies);
    // The second argument is the starting amount, to which the document's earnings and spendings
    // are added. It has to match the amount the currency starts with.
    EXPECT_EQ(first.Balance("coins", 100), 90);
    EXPECT_EQ(first.Balance("hints", 0), 0);
    one.Shutdown();
  }
  // The first engine is shut down by now, so it cannot write the removed files again.
  ForgetSaves();

  Engine two;
  GameScene b = BuildScene(two, kCatalogue);
  Play(two, b, 0, {1});
  ASSERT_TRUE(b.currencies->TrySpend("coins", 5));
  // Throws away the events of this installation's own play, so the list checked below holds just
  // those raised by the merge.
  events.Take();
  ApplyGameProgress(first, *b.game, *b.currencies);

  // The fills of this installation come first, then the other's in the order it made them.
  EXPECT_EQ(Level(b, 0)->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{1, 2, 0}));
  // The merged fills cover all three regions, yet the level is not completed: neither installation
  // finished it, and joining fills does not set the flag.
  EXPECT_FALSE(Level(b, 0)->LevelSaveData()->isCompleted);
  EXPECT_TRUE(Level(b, 1)->LevelSaveData()->isCompleted);
  // This mark is what stops the second award when L2 is played again further down.
  EXPECT_TRUE(b.game->AwardedLevels().Contains("L2"));
  EXPECT_TRUE(Level(b, 2)->LevelSaveData()->isUnlocked);
  EXPECT_EQ(b.game->HintsUsed("L1"), 1);
  // L3 is unlocked by the merge but missing here, because unlocking a level is not playing it.
  EXPECT_EQ(b.game->PlayedLevelIds(), (std::vector<std::string>{"L1", "L2"}));
  EXPECT_EQ(events.Take(),
            (std::vector<std::string>{"LevelPlayed:L2", "LevelCompleted:L2", "LevelUnlocked:L3"}));
  // Both installations' spending counts; the award is the other's.
  EXPECT_EQ(b.currencies->GetAmount("coins"), 100 + 10 - 20 - 5);
  EXPECT_EQ(b.currencies->GetAmount("hints"), 0 + 1 - 1);

  // Applying the same document again changes nothing.
  ApplyGameProgress(first, *b.game, *b.currencies);
  EXPECT_EQ(b.currencies->GetAmount("coins"), 85);
  EXPECT_TRUE(events.Take().empty());

  // Played again here, the level the other installation finished pays nothing.
  b.game->LevelSelected(Level(b, 1));
  AnswerPopup(b, "restart");
  WaitForContent(two, b);
  TapResult last;
  // Each tap overwrites the result, so what remains belongs to the tap that finishes the level.
  for (const Region& region : level.regions)
    last = TapRegion(*b.game, region);
  EXPECT_TRUE(last.completed);
  EXPECT_FALSE(last.coins);
  EXPECT_FALSE(last.hint);
  EXPECT_EQ(b.currencies->GetAmount("coins"), 85);
}

// An award is booked by level and currency, not by device, so two bookings for L2 merge into one.
// The balance stays at 100 + 10 = 110 and does not become 120.
TEST_F(GameProgressTest, ALevelCompletedOfflineOnTwoInstallationsPaysItsAwardOnce) {
  SyncDocument elsewhere;
  elsewhere.levels["L2"] = {{0, 1, 2}, true, false, 0};
  elsewhere.PayAward("L2", "coins", 10);
  elsewhere.PayAward("L2", "hints", 1);
  GameScene scene = BuildScene(kCatalogue);
  Play(engine, scene, 1, {0, 1, 2});
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 110);
  ApplyGameProgress(elsewhere, *scene.game, *scene.currencies);
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 110);
  EXPECT_EQ(scene.currencies->GetAmount("hints"), 1);
}

// Region 2 is withheld while L1 is open, so the player's picture does not change under their
// hands. The document is applied a second time after closing, and only then do the fills become 0,
// 2.
TEST_F(GameProgressTest, TheLevelOnScreenTakesOtherDevicesFillsOnlyOnceItIsClosed) {
  SyncDocument elsewhere;
  elsewhere.levels["L1"].coloredRegions = {2};
  GameScene scene = BuildScene(kCatalogue);
  scene.game->StartLevel(Level(scene, 0));
  WaitForContent(engine, scene);
  ASSERT_TRUE(TapRegion(*scene.game, level.regions[0]).colored);
  ApplyGameProgress(elsewhere, *scene.game, *scene.currencies);
  EXPECT_EQ(Level(scene, 0)->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{0}));
  scene.screens->Show("main");
  ApplyGameProgress(elsewhere, *scene.game, *scene.currencies);
  EXPECT_EQ(Level(scene, 0)->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{0, 2}));
}

TEST_F(GameProgressTest, BalancesSavedBeforeTheLedgerBecomeThisInstallationsTotals) {
  std::filesystem::create_directories(SectionPath("currency_manager").parent_path());
  // Written before an engine exists, so the currency manager finds balances but no ledger when it
  // starts.
  std::ofstream(SectionPath("currency_manager")) << R"({"amounts":{"coins":250,"hints":4}})";
  std::string device;
  {
    Engine one;
    GameScene scene = BuildScene(one, kCatalogue);
    const SyncDocument document = CaptureGameProgress(*scene.game, *scene.currencies);
    // The old balance is expressed as earnings over the starting amount: 250 - 100 = 150 coins
    // earned, and 4 - 0 = 4 hints.
    EXPECT_EQ(document.Balance("coins", 100), 250);
    EXPECT_EQ(document.Balance("hints", 0), 4);
    device = scene.currencies->Ledger().deviceId;
    EXPECT_EQ(device.size(), 32u);
    // Merged with another installation's spending, the old balance is kept and the spend counted.
    SyncDocument other;
    other.Spend("coins", "other", 30);
    ApplyGameProgress(other, *scene.game, *scene.currencies);
    // 250 - 30: the other installation's spending lowers the balance here too.
    EXPECT_EQ(scene.currencies->GetAmount("coins"), 220);
    one.Shutdown();
  }
  // The balances' section keeps its format; the totals are a section of their own.
  EXPECT_EQ(ReadFileText(SectionPath("currency_manager")),
            R"({"amounts":{"coins":220,"hints":4}})");
  // The 30 coins spent elsewhere do not appear as spent here. The ledger's counters hold this
  // device's own totals, while the balance section already holds the merged 220.
  EXPECT_EQ(ReadFileText(SectionPath("currency_ledger")),
            R"({"version":1,"device_id":")" + device +
                R"(","counters":{"coins":{"earned":150,"spent":0},"hints":{"earned":4,"spent":0}},)"
                R"("awards":{}})");
  Engine two;
  GameScene again = BuildScene(two, kCatalogue);
  // The counters belong to the device id, so it has to survive a restart. Under a new id the same
  // earnings would count as another device's.
  EXPECT_EQ(again.currencies->Ledger().deviceId, device);
  EXPECT_EQ(again.currencies->GetAmount("coins"), 220);
}

// The account holds 10 + 40 = 50 coins earned by this device. After the damage the device knows
// just its balance of 150, and counting that as new earnings beside the account's 50 would give
// 205 instead of 155.
TEST_F(GameProgressTest, ADamagedLedgerCountsNoCoinsTwiceWhenTheAccountAlreadyHoldsThem) {
  SyncDocument account;
  {
    Engine one;
    GameScene scene = BuildScene(one, kCatalogue);
    Play(one, scene, 1, {0, 1, 2});  // completed: 10 coins and a hint
    scene.currencies->Give("coins", 40);
    account = CaptureGameProgress(*scene.game, *scene.currencies);  // as uploaded
    ASSERT_EQ(account.Balance("coins", 100), 150);
    one.Shutdown();
  }
  // Cuts the ledger off in the middle of its JSON. The section with the balances stays whole,
  // which is why 150 can still be read below.
  std::ofstream(SectionPath("currency_ledger"), std::ios::trunc) << "{\"version\":1,\"devi";
  {
    // Played on offline before signing in again, with a restart in between.
    Engine two;
    GameScene scene = BuildScene(two, kCatalogue);
    EXPECT_EQ(scene.currencies->GetAmount("coins"), 150);
    scene.currencies->Give("coins", 5);
    // This restart writes the ledger anew, so the knowledge that it was rebuilt has to outlast it
    // until the account is merged.
    two.Shutdown();
  }
  Engine three;
  GameScene scene = BuildScene(three, kCatalogue);
  ApplyGameProgress(account, *scene.game, *scene.currencies);
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 155);
  EXPECT_EQ(scene.currencies->GetAmount("hints"), 1);
  // What goes up keeps the same balances, and later changes count as usual.
  const SyncDocument uploaded =
      MergeProgress(CaptureGameProgress(*scene.game, *scene.currencies), account);
  EXPECT_EQ(uploaded.Balance("coins", 100), 155);
  EXPECT_EQ(uploaded.Balance("hints", 0), 1);
  ASSERT_TRUE(scene.currencies->TrySpend("coins", 15));
  // The document is older than the spending of 15. Applying it must not bring those coins back, so
  // 155 - 15 = 140 stays.
  ApplyGameProgress(uploaded, *scene.game, *scene.currencies);
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 140);
  EXPECT_EQ(MergeProgress(CaptureGameProgress(*scene.game, *scene.currencies), uploaded)
                .Balance("coins", 100),
            140);
}

// The empty document holds no totals for this device, so there is nothing to reconcile with: the
// 100 + 40 coins must neither vanish nor drop to the starting 100.
TEST_F(GameProgressTest, ADamagedLedgerOnADeviceTheAccountDoesNotKnowKeepsItsBalances) {
  {
    Engine one;
    GameScene scene = BuildScene(one, kCatalogue);
    scene.currencies->Give("coins", 40);
    one.Shutdown();
  }
  std::ofstream(SectionPath("currency_ledger"), std::ios::trunc) << "garbage";
  Engine two;
  GameScene scene = BuildScene(two, kCatalogue);
  ApplyGameProgress(SyncDocument{}, *scene.game, *scene.currencies);
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 140);
  EXPECT_EQ(CaptureGameProgress(*scene.game, *scene.currencies).Balance("coins", 100), 140);
}

TEST_F(GameProgressTest, OwnPicturesStayOnTheirDeviceAndTakeNoOtherDevicesFills) {
  content.AddLevel("levels/own_1", level);
  const CatalogueLayout catalogue = {{"Shapes", {{"L1", 10}}}, {"My pictures", {{"own_1", 0}}}};
  GameScene scene = BuildScene(catalogue);
  CategoryData& own = scene.game->Categories()[1];
  // This flag, not the category's name or the level's id, marks the pictures as the player's own,
  // so it is set before anything is played or captured.
  own.playerMade = true;
  scene.game->StartLevel(own.levels[0].get());
  WaitForContent(engine, scene);
  ASSERT_TRUE(TapRegion(*scene.game, level.regions[0]).colored);
  scene.screens->Show("main");
  Play(engine, scene, 0, {1});

  const SyncDocument captured = CaptureGameProgress(*scene.game, *scene.currencies);
  EXPECT_EQ(captured.levels.count("own_1"), 0u);
  EXPECT_EQ(captured.myWorks, (std::vector<std::string>{"L1"}));

  // Another device's own pictures of the same and of other ids.
  SyncDocument elsewhere;
  // The same id as the local picture, but another device's drawing. Matching by id alone would mix
  // the two.
  elsewhere.levels["own_1"] = {{1, 2}, true, false, 0};
  elsewhere.levels["own_7"] = {{0}, false, false, 0};
  elsewhere.levels["L1"].coloredRegions = {2};
  elsewhere.myWorks = {"own_7", "own_1", "L1"};
  ApplyGameProgress(elsewhere, *scene.game, *scene.currencies);
  EXPECT_EQ(own.levels[0]->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{0}));
  EXPECT_FALSE(own.levels[0]->LevelSaveData()->isCompleted);
  // The ordinary level in the same document still merges: its own fill 1 first, then 2 from the
  // other device.
  EXPECT_EQ(Level(scene, 0)->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{1, 2}));
  const std::vector<std::string> played = scene.game->PlayedLevelIds();
  // own_7 is not in this catalogue, so letting it into the played list would leave an entry with
  // no level behind it.
  EXPECT_EQ(std::count(played.begin(), played.end(), "own_7"), 0);
}

}  // namespace
}  // namespace tintaro::testing
