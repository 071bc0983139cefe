/*
 * Checks the text the game manager writes as its save section and the state it rebuilds from such
 * text. Some tests play levels, shut the engine down and build another scene over the same files;
 * others write a section by hand before their scene is built, because it is read during the build.
 * The remaining checks cover lists derived from that state and the order of levels within their
 * categories.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "coloring/game_manager_fixture.h"

namespace tintaro::testing {
namespace {

using Strings = std::vector<std::string>;

const CatalogueLayout kCatalogue = {
    {"Shapes", {{"L1", 10}, {"L2", 10}, {"L3", 10, true, 20}}},
};

// Compared character by character, so the order of keys counts. "2;0" keeps the order in which
// regions were coloured. L2 is awarded because it was completed, and L3 was bought.
const std::string kExampleSection =
    R"({"levels":[{"key":"L1","data":{"colored_regions":"2;0","is_completed":false}},)"
    R"({"key":"L2","data":{"colored_regions":"0;1;2","is_completed":true}}],)"
    R"("awarded":"L2","unlocked":"L3"})";

class GameManagerSaveTest : public GameManagerTest {
 protected:
  // Registers the content but builds no scene, so that a test can put a section on disk first.
  void SetUp() override {
    level = MakeGridLevel(3, 1, 4, 3);  // regions 0, 1, 2 with colours 0, 1, 2
    for (const char* id : {"L1", "L2", "L3"})
      content.AddLevel(std::string("levels/") + id, level);
  }
  void WriteSection(const std::string& text) {
    // The folder may not exist yet when no scene has saved anything.
    std::filesystem::create_directories(SectionPath("game_manager").parent_path());
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before a scene reads it.
    std::ofstream(SectionPath("game_manager"), std::ios::binary) << text;
  }
  // The index is the position after sorting by id, and the category keeps ownership of the level.
  LevelData* Level(GameScene& scene, int index) {
    return scene.game->Categories()[0].levels[static_cast<std::size_t>(index)].get();
  }
  // The target must be the engine the scene was built on, as its frames finish the load. The
  // regions are tapped in the order given and each must still be uncoloured.
  void Play(Engine& target, GameScene& scene, LevelData* levelData, std::vector<int> regions) {
    scene.game->StartLevel(levelData);
    WaitForContent(target, scene);
    for (int r : regions)
      EXPECT_TRUE(TapRegion(*scene.game, level.regions[static_cast<std::size_t>(r)]).colored);
  }

  LevelFileData level;
};

TEST_F(GameManagerSaveTest, PlayedProgressIsWrittenAsTheSectionAndReadsBackToTheSameText) {
  GameScene scene = BuildScene(kCatalogue);
  Play(engine, scene, Level(scene, 0), {2, 0});
  Play(engine, scene, Level(scene, 1), {0, 1, 2});
  scene.game->LevelSelected(Level(scene, 2));
  AnswerPopup(scene, "unlock");
  engine.Shutdown();  // every section is written
  EXPECT_EQ(ReadFileText(SectionPath("game_manager")), kExampleSection);
  // 100 coins plus 10 for completing L2 less 20 for unlocking L3 leaves 90; the hint also comes
  // from L2.
  EXPECT_EQ(ReadFileText(SectionPath("currency_manager")), R"({"amounts":{"coins":90,"hints":1}})");

  Engine next;
  GameScene again = BuildScene(next, kCatalogue);
  EXPECT_TRUE(again.game->IsLevelPlaying("L1"));
  EXPECT_FALSE(Level(again, 0)->LevelSaveData()->isCompleted);
  EXPECT_EQ(Level(again, 1)->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(Level(again, 2)->LevelSaveData()->isUnlocked);
  // L3 was unlocked and started but no region was filled, so it has no entry under levels.
  EXPECT_FALSE(again.game->IsLevelPlaying("L3"));
  // Parsing and dumping the expected text puts both sides through the same formatting.
  EXPECT_EQ(again.game->Save().Dump(), JsonValue::Parse(kExampleSection)->Dump());
  // Saving without playing must not alter the file.
  again.saves->Save();
  EXPECT_EQ(ReadFileText(SectionPath("game_manager")), kExampleSection);
  next.Shutdown();
}

TEST_F(GameManagerSaveTest, EmptySetsAreWrittenAsEmptyTextsAndReadBackAsTheEmptyId) {
  GameScene first = BuildScene(kCatalogue);
  first.saves->Save();
  EXPECT_EQ(ReadFileText(SectionPath("game_manager")),
            R"({"levels":[],"awarded":"","unlocked":""})");
  engine.Shutdown();

  {
    Engine second;
    GameScene scene = BuildScene(second, kCatalogue);
    // The empty awarded text was read back as one empty id, so adding L2 and joining with ";"
    // gives ";L2".
    Play(second, scene, Level(scene, 1), {0, 1, 2});  // L2 is awarded
    second.Shutdown();
  }
  EXPECT_EQ(ReadFileText(SectionPath("game_manager")),
            R"({"levels":[{"key":"L2","data":{"colored_regions":"0;1;2","is_completed":true}}],)"
            R"("awarded":";L2","unlocked":""})");

  Engine third;
  GameScene scene = BuildScene(third, kCatalogue);
  // The empty id is kept but not multiplied: reading ";L2" and writing it again gives the same
  // text.
  scene.saves->Save();
  EXPECT_EQ(ReadFileText(SectionPath("game_manager")),
            R"({"levels":[{"key":"L2","data":{"colored_regions":"0;1;2","is_completed":true}}],)"
            R"("awarded":";L2","unlocked":""})");
  // The award stays paid for the life of the save.
  scene.game->LevelSelected(Level(scene, 1));
  AnswerPopup(scene, "restart");
  WaitForContent(third, scene);
  for (const Region& region : level.regions) {
    TapResult r = TapRegion(*scene.game, region);
    EXPECT_FALSE(r.hint || r.coins);
  }
  // The 110 was reached in the second run, 100 plus 10; replaying L2 here adds nothing.
  EXPECT_EQ(scene.currencies->GetAmount("coins"), 110);
  third.Shutdown();
}

TEST_F(GameManagerSaveTest, ARepeatedLevelKeyKeepsTheFirstEntryAndTheRestOfTheSection) {
  WriteSection(R"({"levels":[{"key":"L1","data":{"colored_regions":"1","is_completed":false}},)"
               R"({"key":"L1","data":{"colored_regions":"0;1;2","is_completed":true}},)"
               R"({"key":"L2","data":{"colored_regions":"2","is_completed":false}}],)"
               R"("awarded":"L9","unlocked":"L3"})");
  GameScene scene = BuildScene(kCatalogue);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            Strings{"[GameManager] LoadSaveData | The level \"L1\" is saved more than once; its "
                    "first entry is kept."});
  // The second entry would have given regions 0, 1 and 2 and a completed level; none of it is
  // merged in.
  EXPECT_EQ(Level(scene, 0)->LevelSaveData()->coloredRegions.Ids(), std::vector<int>{1});
  EXPECT_FALSE(Level(scene, 0)->LevelSaveData()->isCompleted);
  // Reading goes on after the repeated key, so later entries and the unlocked list still count.
  EXPECT_TRUE(scene.game->IsLevelPlaying("L2"));
  EXPECT_TRUE(Level(scene, 2)->LevelSaveData()->isUnlocked);
}

TEST_F(GameManagerSaveTest, SavedRegionIdsTheLevelDoesNotHaveAreDroppedWhenItLoads) {
  // The level has regions 0..2: -5 is never an id, 3 and 99 are past the level's regions.
  WriteSection(R"({"levels":[{"key":"L1","data":{"colored_regions":"2;-5;3;0;99",)"
               R"("is_completed":false}}],"awarded":"","unlocked":""})");
  GameScene scene = BuildScene(kCatalogue);
  // A negative id can be rejected while the section is read, before any content is known.
  EXPECT_EQ(log.CountContaining(LogLevel::Warning,
                                "Skipping colored region -5: region ids are never negative."),
            1);
  scene.game->StartLevel(Level(scene, 0));
  WaitForContent(engine, scene);
  // Whether 3 and 99 exist can be judged only once the content gives the region count. The valid
  // ids keep their saved order.
  EXPECT_EQ(Level(scene, 0)->LevelSaveData()->coloredRegions.Ids(), (std::vector<int>{2, 0}));
  // One warning for -5 and one each for 3 and 99.
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 3u);
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[GameManager] Level L1: the saved region 99 is not one "
                      "of its 3 regions; dropped."),
            1);
  // The rest of the progress still counts: filling the one region left completes the level.
  bool completed = TapRegion(*scene.game, level.regions[1]).completed;
  EXPECT_TRUE(completed);
}

TEST_F(GameManagerSaveTest, MyWorksListsCompletedLevelsFirstEachInCatalogueOrder) {
  WriteSection(R"({"levels":[{"key":"D","data":{"colored_regions":"0","is_completed":true}},)"
               R"({"key":"A","data":{"colored_regions":"0","is_completed":false}},)"
               R"({"key":"B","data":{"colored_regions":"0","is_completed":true}},)"
               R"({"key":"C","data":{"colored_regions":"1","is_completed":false}}],)"
               R"("awarded":"B;D","unlocked":""})");
  GameScene scene = BuildScene({{"First", {{"A"}, {"B"}}}, {"Second", {{"C"}, {"D"}, {"E"}}}});
  std::vector<LevelData*> works{nullptr};  // replaced, not appended to
  scene.game->GetMyWorksLevelDatas(works);
  Strings ids;
  for (LevelData* l : works)
    ids.push_back(l->Id());
  // The section lists D first, but the catalogue decides: B and D are completed, then A and C are
  // started. E has no progress and is left out.
  EXPECT_EQ(ids, (Strings{"B", "D", "A", "C"}));
  EXPECT_EQ(scene.game->GetCompletedLevelsPerCategory(),
            (std::map<std::string, int>{{"First", 1}, {"Second", 1}}));
}

TEST_F(GameManagerSaveTest, CategoriesWithOneNameKeepTheFirstCount) {
  // The awarded and unlocked keys are absent here, and the levels are still read.
  WriteSection(R"({"levels":[{"key":"B","data":{"colored_regions":"0","is_completed":true}}]})");
  GameScene scene = BuildScene({{"Same", {{"A"}}}, {"Same", {{"B"}}}});
  // The first "Same" holds A, which is not completed. Adding the two counts or keeping the later
  // one would give 1.
  EXPECT_EQ(scene.game->GetCompletedLevelsPerCategory(), (std::map<std::string, int>{{"Same", 0}}));
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "\"Same\" is used by more than one category"), 1);
}

TEST_F(GameManagerSaveTest, LevelOrderSortsAscendingByIdAndTogglesBetweenDescendingAndAscending) {
  GameScene scene =
      BuildScene({{"One", {{"L9"}, {"L10"}, {"l3"}, {"L2"}, {"L1"}}}, {"Two", {{"b"}, {"A"}}}});
  // Walks the levels anew at each call, so it shows the order after the latest toggle.
  auto ids = [&] {
    Strings all;
    for (LevelData* l : scene.game->AllLevels())
      all.push_back(l->Id());
    return all;
  };
  // Sorting stays within a category: "A" follows "L9" because it belongs to the second one.
  EXPECT_EQ(ids(), (Strings{"L1", "L10", "L2", "l3", "L9", "A", "b"}));
  // The categories themselves are reordered.
  EXPECT_EQ(scene.game->Categories()[1].levels[0]->Id(), "A");
  scene.game->ToggleLevelOrder();
  // Each category is reversed by itself; the categories keep their places.
  EXPECT_EQ(ids(), (Strings{"L9", "l3", "L2", "L10", "L1", "b", "A"}));
  scene.game->ToggleLevelOrder();
  EXPECT_EQ(ids(), (Strings{"L1", "L10", "L2", "l3", "L9", "A", "b"}));
}

}  // namespace
}  // namespace tintaro::testing
