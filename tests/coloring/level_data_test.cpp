/*
 * Checks the level's data apart from its pixels: inclusive bounds, the two-line descriptor, the
 * saved progress as JSON, and the questions about which regions are still uncoloured. For those
 * questions a fixture serves a small level file through a fake content service, loads it with the
 * load manager and steps the engine until the file data appears. The answers combine two sources,
 * the regions from that file and the ids in the progress store's record. Tests colour a region by
 * adding its id to the record directly.
 */
#include "coloring/level_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "coloring/load_manager.h"
#include "fake_content_service.h"
#include "level_bytes.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::FakeContentService;
using testing::LevelBytes;

TEST(RegionBounds, TakesMinXMinYMaxXMaxYAndMeasuresInclusively) {
  RegionBounds bounds(2, 5, 4, 9);
  EXPECT_EQ(bounds.minX, 2);
  EXPECT_EQ(bounds.minY, 5);
  EXPECT_EQ(bounds.maxX, 4);
  EXPECT_EQ(bounds.maxY, 9);
  // Both edges belong to the box: 4 - 2 + 1 = 3 across and 9 - 5 + 1 = 5 down.
  EXPECT_EQ(bounds.Width(), 3);
  EXPECT_EQ(bounds.Height(), 5);
}

TEST(LevelData, DescriptorGivesTrimmedIdAndAssetPath) {
  struct Case {
    const char* text;
    const char* id;
    const char* assetPath;
    int errors;  // the descriptor's name logged as an error
  };
  // Exactly two lines are accepted without an error. The line break at the end of the first text
  // makes a third, empty line, so it logs an error although both values are still taken. Missing
  // lines give empty strings.
  const Case cases[] = {
      {"level_7\nlevels/level_7\n", "level_7", "levels/level_7", 1},
      {"a \r\n b", "a", "b", 0},
      {"x\ny\nz", "x", "y", 1},
      {"only_id", "only_id", "", 1},
      {"", "", "", 1},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    LevelData level(TextAsset{"descriptor_name", c.text});
    // The text is not read on construction; the first request for a value reads it, and that is
    // when an error is logged.
    EXPECT_FALSE(level.LevelFileParsed());
    EXPECT_EQ(level.Id(), c.id) << c.text;
    EXPECT_EQ(level.AssetPath(), c.assetPath) << c.text;
    EXPECT_TRUE(level.LevelFileParsed());
    EXPECT_EQ(log.Count(LogLevel::Error, "descriptor_name"), c.errors) << c.text;
    // Read once only.
    level.Id();
    EXPECT_EQ(log.Count(LogLevel::Error, "descriptor_name"), c.errors) << c.text;
  }
}

TEST(LevelSaveData, JsonKeepsTheOrderOfColouring) {
  LevelSaveData save;
  save.coloredRegions.Add(3);
  save.coloredRegions.Add(1);
  save.coloredRegions.Add(2);
  // Adding an id twice returns false and leaves it at its first place, so the saved order stays 3,
  // 1, 2.
  EXPECT_FALSE(save.coloredRegions.Add(1));
  EXPECT_EQ(save.ToJson().Dump(), R"({"colored_regions":"3;1;2","is_completed":false})");

  LevelSaveData empty;
  empty.isCompleted = true;
  EXPECT_EQ(empty.ToJson().Dump(), R"({"colored_regions":"","is_completed":true})");

  LevelSaveData read;
  read.FromJson(*JsonValue::Parse(R"({"colored_regions":"4;0;17","is_completed":true})"));
  EXPECT_EQ(read.coloredRegions.Ids(), (std::vector<int>{4, 0, 17}));
  EXPECT_TRUE(read.isCompleted);
  EXPECT_FALSE(read.isUnlocked);
}

TEST(LevelSaveData, UnreadablePiecesAreSkippedAndTheRestIsKept) {
  testing::LogCapture log;
  LevelSaveData read;
  // Three pieces cannot be read as ids: the empty one between the two semicolons, the letter x,
  // and 99999999999, which is above the int limit of 2147483647. Each logs one error. The number 1
  // is accepted as true for the completed flag.
  read.FromJson(*JsonValue::Parse(R"({"colored_regions":"5;;x;7;99999999999","is_completed":1})"));
  EXPECT_EQ(read.coloredRegions.Ids(), (std::vector<int>{5, 7}));
  EXPECT_TRUE(read.isCompleted);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 3u);

  LevelSaveData empty;
  empty.FromJson(*JsonValue::Parse(R"({"colored_regions":""})"));
  EXPECT_TRUE(empty.coloredRegions.Empty());
  EXPECT_FALSE(empty.isCompleted);
}

// A progress store standing in for the game manager.
class MapProgressStore : public ILevelProgressStore {
 public:
  // The map makes an empty record at the first request for an id, and its references stay valid
  // when other records are added, so callers may keep the address.
  LevelSaveData& GetLevelSaveData(const std::string& levelId) override { return records[levelId]; }
  std::map<std::string, LevelSaveData> records;
};

// Regions: 0 colour 0 size 5, 1 colour 1 size 3, 2 colour 0 size 2, 3 colour -1, 4 colour 0 size 2.
class LevelDataCompletionTest : public testing::SceneTest {
 protected:
  LevelDataCompletionTest() : level(TextAsset{"lvl", "lvl\nlevels/lvl"}) {
    // The store is set for the LevelData class as a whole, not for one level, so the destructor
    // has to clear it before the fixture's store goes away.
    LevelData::SetProgressStore(&store);
    manager = &Create("load_manager").AddComponent<LoadManager>();
    LevelBytes file;
    // Eight colours against five regions, so a bound taken from the wrong list shows up in the
    // tests.
    file.Ints({8, 8, 8, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7});
    file.Int(5);
    const int colours[] = {0, 1, 0, -1, 0};
    const int sizes[] = {5, 3, 2, 9, 2};
    // Each box is a single pixel at x i, y 0, so regions differ in number size but not in area.
    for (int i = 0; i < 5; ++i)
      file.RegionHead(colours[i], i, 0, 1, 1, i, 0, sizes[i]).Ints({2, i, i}).RegionTail(0);
    content.ServeBytes("levels/lvl/bytes.bytes", file.Bytes());
    content.ServeImage("levels/lvl/atlas_0.png");
  }
  ~LevelDataCompletionTest() override { LevelData::SetProgressStore(nullptr); }

  void Load() {
    // The file data is not there when LoadLevel returns; the engine has to be stepped until it
    // arrives. A failed assertion here leaves only Load, not the test that called it.
    manager->LoadLevel(level, {});
    ASSERT_TRUE(StepUntil([this] { return level.LevelFileData() != nullptr; }));
  }
  void Color(int id) { level.LevelSaveData()->coloredRegions.Add(id); }

  MapProgressStore store;
  FakeContentService& content = engine.Services().content.Emplace<FakeContentService>(engine);
  LevelData level;
  LoadManager* manager = nullptr;
};

TEST_F(LevelDataCompletionTest, ChecksNeedTheLoadedFile) {
  // Before loading, the answers are the cautious ones: not complete, and -1 for no region.
  EXPECT_FALSE(level.IsColorComplete(0));
  EXPECT_FALSE(level.AllRegionsColored());
  EXPECT_EQ(level.GetSmallestUncoloredRegion(0), -1);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "[LevelData] IsColorRegionComplete | LevelFileData has not been loaded.",
                "[LevelData] AllRegionsColored | LevelFileData has not been loaded.",
                "[LevelData] GetRandomUncoloredRegion | LevelFileData has not been loaded."}));
}

TEST_F(LevelDataCompletionTest, SaveDataIsTheStoresRecordEveryTime) {
  // The level hands out the store's own record, not a copy, which is why Color changes what the
  // store holds.
  EXPECT_EQ(level.LevelSaveData(), &store.records["lvl"]);
  EXPECT_EQ(level.LevelSaveData(), level.LevelSaveData());
  LevelData::SetProgressStore(nullptr);
  EXPECT_EQ(level.LevelSaveData(), nullptr);
  EXPECT_EQ(
      log.Count(LogLevel::Error, "[LevelData] LevelSaveData | No progress store is registered."),
      1);
}

TEST_F(LevelDataCompletionTest, ColourCompletionCountsOnlyThatColour) {
  Load();
  EXPECT_FALSE(level.IsColorComplete(0));
  // A colour without regions has nothing left to colour and counts as complete.
  EXPECT_TRUE(level.IsColorComplete(2));  // used by no region
  Color(0);
  Color(2);
  EXPECT_FALSE(level.IsColorComplete(0));
  Color(4);
  // Colour 0 is used by regions 0, 2 and 4, so it is complete only with the third of them. Region
  // 1 then still keeps the whole level open.
  EXPECT_TRUE(level.IsColorComplete(0));
  EXPECT_FALSE(level.IsColorComplete(1));
  EXPECT_FALSE(level.AllRegionsColored());
  Color(1);
  // Region 3 has no colour and never counts.
  EXPECT_TRUE(level.AllRegionsColored());
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(LevelDataCompletionTest, IndexBoundIsTheRegionCountNotThePalette) {
  Load();
  // 8 palette colours, 5 regions.
  EXPECT_FALSE(level.IsColorComplete(5));
  EXPECT_FALSE(level.IsColorComplete(-1));
  EXPECT_EQ(level.GetSmallestUncoloredRegion(7), -1);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "[LevelData] IsColorComplete | Given colorIndex (5) is out of bounds for the "
                "regions list of size 5.",
                "[LevelData] IsColorComplete | Given colorIndex (-1) is out of bounds for the "
                "regions list of size 5.",
                "[LevelData] GetRandomUncoloredRegion | Given colorRegionIndex (7) is out of "
                "bounds for the colorRegions list of size 5."}));
}

TEST_F(LevelDataCompletionTest, SmallestUncolouredRegionPrefersTheFirstOfEqualSize) {
  Load();
  // Regions 2 and 4 both have size 2 and the earlier one wins. Then come region 4, region 0 with
  // size 5, and -1 once none is left.
  EXPECT_EQ(level.GetSmallestUncoloredRegion(0), 2);
  Color(2);
  EXPECT_EQ(level.GetSmallestUncoloredRegion(0), 4);
  Color(4);
  EXPECT_EQ(level.GetSmallestUncoloredRegion(0), 0);
  Color(0);
  EXPECT_EQ(level.GetSmallestUncoloredRegion(0), -1);
  EXPECT_EQ(level.GetSmallestUncoloredRegion(1), 1);
}

}  // namespace
}  // namespace tintaro
