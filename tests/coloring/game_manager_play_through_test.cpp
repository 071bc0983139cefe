// One level played from selection to completion through the game manager alone, then the app is
// started again from the saved files.
#include <gtest/gtest.h>

#include <algorithm>

#include "coloring/game_manager_fixture.h"

namespace tintaro::testing {
namespace {

using Strings = std::vector<std::string>;

const CatalogueLayout kGarden = {
    {"Garden", {{"G1", 15}, {"G2", 25, true, 40}}},
};

TEST_F(GameManagerTest, PlayThroughFromSelectionToCompletionSurvivesARestart) {
  // 8 x 6 regions of 16 px over 5 colours; region 13 is never coloured.
  LevelFileData level = MakeGridLevel(8, 6, 16, 5);
  level.regions[13].colorIndex = -1;
  content.AddLevel("levels/G1", level);
  content.AddLevel("levels/G2", level);

  GameScene scene = BuildScene(kGarden, /*awardHints=*/true, /*startingCoins=*/100);
  GameManager& game = *scene.game;
  LevelData* g1 = game.Categories()[0].levels[0].get();
  LevelData* g2 = game.Categories()[0].levels[1].get();
  Strings balances;
  scene.currencies->OnCurrencyChanged += [&](const std::string& id) {
    balances.push_back(id + "=" + std::to_string(scene.currencies->GetAmount(id)));
  };

  // A fresh level starts at once.
  game.LevelSelected(g1);
  EXPECT_EQ(PopupsShown(scene), 0);
  EXPECT_EQ(CurrentScreen(scene), "game");
  WaitForContent(engine, scene);

  // The player colours the first half of the regions, then goes back to the home screen.
  std::vector<int> colored;
  const std::size_t half = level.regions.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    const Region& region = level.regions[i];
    if (region.colorIndex < 0) continue;
    TapResult r = TapRegion(game, region);
    ASSERT_TRUE(r.colored && !r.completed);
    colored.push_back(region.id);
  }
  ShowScreen(scene, "main");
  EXPECT_EQ(game.ActiveLevelData(), nullptr);

  // A started level asks first; "continue" resumes it.
  game.LevelSelected(g1);
  ASSERT_EQ(LastPopupId(scene), "level_selected");
  EXPECT_EQ(*PayloadGet<bool>(LastPopupInput(scene), 1), false);
  AnswerPopup(scene, "continue");
  WaitForContent(engine, scene);

  // The rest, one palette colour after the other, as the palette offers them.
  TapResult last;
  for (int color = 0; color < static_cast<int>(level.colors.size()); ++color) {
    for (const Region& region : level.regions) {
      if (region.colorIndex != color || static_cast<std::size_t>(region.id) < half) continue;
      ASSERT_FALSE(last.completed) << "completed before the last region";
      last = TapRegion(game, region);
      ASSERT_TRUE(last.colored);
      colored.push_back(region.id);
    }
    EXPECT_TRUE(g1->IsColorComplete(color));
  }
  EXPECT_TRUE(last.completed && last.hint && last.coins);
  EXPECT_TRUE(g1->LevelSaveData()->isCompleted);
  EXPECT_EQ(balances, (Strings{"hints=1", "coins=115"}));
  ShowScreen(scene, "main");

  // A locked level asks to be unlocked; "unlock" pays 40 coins and starts it.
  WaitForPopupClosed(engine, scene);
  game.LevelSelected(g2);
  ASSERT_EQ(LastPopupId(scene), "level_selected");
  EXPECT_EQ(*PayloadGet<LevelData*>(LastPopupInput(scene), 0), g2);
  EXPECT_EQ(*PayloadGet<bool>(LastPopupInput(scene), 1), true);
  AnswerPopup(scene, "unlock");
  WaitForContent(engine, scene);
  EXPECT_TRUE(TapRegion(game, level.regions[7]).colored);
  EXPECT_TRUE(TapRegion(game, level.regions[3]).colored);
  EXPECT_EQ(balances, (Strings{"hints=1", "coins=115", "coins=75"}));

  EXPECT_EQ(events.Take(), (Strings{
                               "LevelLoading",
                               "LevelLoadFinished:true",
                               "LevelPlayed:G1",
                               "LevelLoading",
                               "LevelLoadFinished:true",
                               "LevelCompleted:G1",
                               "LevelUnlocked:G2",
                               "LevelLoading",
                               "LevelLoadFinished:true",
                               "LevelPlayed:G2",
                           }));

  // Sent to the background: every section is written. Then the app ends.
  engine.SetPaused(true);
  const std::string gameSection = ReadFileText(SectionPath("game_manager"));
  EXPECT_NE(gameSection.find(R"("awarded":"G1","unlocked":"G2")"), std::string::npos)
      << gameSection;
  engine.Shutdown();

  // A fresh start from the saved files.
  Engine next;
  GameScene again = BuildScene(next, kGarden);
  LevelData* g1Again = again.game->Categories()[0].levels[0].get();
  LevelData* g2Again = again.game->Categories()[0].levels[1].get();
  EXPECT_EQ(again.currencies->GetAmount("coins"), 75);
  EXPECT_EQ(again.currencies->GetAmount("hints"), 1);
  EXPECT_EQ(g1Again->LevelSaveData()->coloredRegions.Ids(), colored);
  EXPECT_TRUE(g1Again->LevelSaveData()->isCompleted);
  EXPECT_EQ(g2Again->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{7, 3}));
  EXPECT_FALSE(g2Again->LevelSaveData()->isCompleted);
  EXPECT_TRUE(g2Again->LevelSaveData()->isUnlocked);
  std::vector<LevelData*> works;
  again.game->GetMyWorksLevelDatas(works);
  EXPECT_EQ(works, (std::vector<LevelData*>{g1Again, g2Again}));

  // Unlocked for good: picking it now asks only because it has progress.
  again.game->LevelSelected(g2Again);
  EXPECT_EQ(*PayloadGet<bool>(LastPopupInput(again), 1), false);
  AnswerPopup(again, "continue");
  WaitForContent(next, again);
  EXPECT_FALSE(TapRegion(*again.game, level.regions[7]).colored);  // coloured before the restart
  EXPECT_TRUE(TapRegion(*again.game, level.regions[8]).colored);
  EXPECT_EQ(events.Take(), (Strings{"LevelLoading", "LevelLoadFinished:true"}));
  next.Shutdown();
}

}  // namespace
}  // namespace tintaro::testing
