/*
 * Runs the level check on levels held in memory, most of them parsed from bytes built by the test.
 * Sound levels have to pass. Each fault case then takes a fresh copy of one good level, damages it
 * in one respect and expects a failure whose reason names that fault. The damage is done after
 * parsing, so it can reach values that a file does not hold, such as a region's id. The last test
 * covers a level that parses without error and still has to be refused for its picture size.
 */
#include "coloring/level_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "coloring/level_file_data.h"
#include "coloring/level_file_parser.h"
#include "level_bytes.h"

namespace tintaro {
namespace {

using testing::LevelBytes;
using testing::WorkedExampleBytes;

// A 6 x 4 picture, two colours, two atlases: a 2 x 4 region stored by columns, a 4 x 2 region
// stored by rows and an uncoloured 4 x 2 region.
LevelFileData GoodLevel() {
  LevelBytes file;
  file.Ints({6, 4, 2, 255, 0, 0, 0, 0, 255, 3});
  // W 2 is less than H 4, so the blocks are columns: 2, 0, 3 is column 0 with the run y 0..3, and
  // 4, 0, 1, 2, 3 is column 1 with the runs 0..1 and 2..3.
  file.RegionHead(0, 0, 0, 2, 4, 0, 1, 2).Ints({2, 0, 3, 4, 0, 1, 2, 3}).RegionTail(0);
  file.RegionHead(1, 2, 0, 4, 2, 3, 1, 2).Ints({2, 2, 5, 2, 2, 5}).RegionTail(1, 0, 0, 0.5f, 1);
  // The second row has the count 0 and so no runs, which a sound level may have. Atlas indices 0,
  // 1 and 0 give an atlas count of 2, the figure the atlas cases rely on.
  file.RegionHead(-1, 2, 2, 4, 2, 3, 3, 1).Ints({2, 2, 5, 0}).RegionTail(0);
  // The local bytes are gone once this returns, so the level has to keep its own hold on what its
  // pixel lines are read from.
  return ParseLevelFileContents(file.Bytes());
}

// Replaces the first run of one line of a region.
void SetRun(Region& region, std::size_t line, PixelRun run) {
  // ToLines gives separate lines, so the edit reaches the region only through the assignment at
  // the end. The at calls throw if the line is absent or has no run to replace.
  std::vector<PixelLine> lines = region.pixelsInRegion.ToLines();
  lines.at(line).at(0) = run;
  region.pixelsInRegion = lines;
}

TEST(LevelCheck, WellFormedLevelsPass) {
  std::string reason;
  EXPECT_TRUE(LevelCheck::Check(GoodLevel(), &reason)) << reason;
  EXPECT_TRUE(LevelCheck::Check(ParseLevelFileContents(WorkedExampleBytes()), &reason)) << reason;
  // No regions at all, and the largest picture allowed.
  LevelFileData empty;
  empty.imageWidth = LevelCheck::kMaxImageSide;
  // Integer division rounds down, so the area of this picture cannot exceed the limit.
  empty.imageHeight = static_cast<int>(LevelCheck::kMaxImageArea / LevelCheck::kMaxImageSide);
  EXPECT_TRUE(LevelCheck::Check(empty, &reason)) << reason;
}

TEST(LevelCheck, EachFaultFailsWithItsReason) {
  struct Case {
    // The name only labels a failed expectation; the reason is a part of the expected text, not
    // the whole.
    const char* name;
    std::function<void(LevelFileData&)> damage;
    const char* reason;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"zero width", [](LevelFileData& d) { d.imageWidth = 0; }, "picture size 0 x 4"},
      {"negative height", [](LevelFileData& d) { d.imageHeight = -4; }, "picture size 6 x -4"},
      {"side over the limit",
       [](LevelFileData& d) { d.imageWidth = LevelCheck::kMaxImageSide + 1; },
       "is outside 1..16384 per side"},
      {"area over the limit",
       [](LevelFileData& d) { d.imageWidth = d.imageHeight = LevelCheck::kMaxImageSide; },
       "picture area 268435456 pixels is above"},
      {"too many atlases", [](LevelFileData& d) { d.atlases = LevelCheck::kMaxAtlases + 1; },
       "atlas count 1025"},
      {"id out of order", [](LevelFileData& d) { d.regions[1].id = 7; },
       "region at position 1 has id 7"},
      {"box left of the picture", [](LevelFileData& d) { d.regions[0].bounds.minX = -1; },
       "region 0 box x -1..1"},
      {"box above the picture", [](LevelFileData& d) { d.regions[2].bounds.maxY = 4; },
       "region 2 box x 2..5, y 2..4 is not inside the picture 6 x 4"},
      {"box turned over", [](LevelFileData& d) { d.regions[1].bounds = RegionBounds(5, 0, 2, 1); },
       "region 1 box x 5..2"},
      {"colour index past the palette", [](LevelFileData& d) { d.regions[1].colorIndex = 2; },
       "region 1 colour index 2 is outside the palette of 2 colours"},
      {"largest colour index", [](LevelFileData& d) { d.regions[0].colorIndex = INT32_MAX; },
       "colour index 2147483647"},
      {"negative atlas index", [](LevelFileData& d) { d.regions[2].atlasIndex = -1; },
       "region 2 atlas index -1 is outside the 2 atlases"},
      {"atlas index past the count", [](LevelFileData& d) { d.regions[0].atlasIndex = 2; },
       "region 0 atlas index 2"},
      {"number outside the picture", [](LevelFileData& d) { d.regions[0].numberX = 6; },
       "region 0 number position 6, 1 is not inside the picture"},
      {"negative number size", [](LevelFileData& d) { d.regions[1].numberSize = -1; },
       "region 1 number size -1 is outside 0..16384"},
      {"huge number size", [](LevelFileData& d) { d.regions[1].numberSize = 16385; },
       "region 1 number size 16385"},
      {"NaN atlas coordinate", [nan](LevelFileData& d) { d.regions[1].atlasUvs[2] = nan; },
       "region 1 has an atlas coordinate that is not finite"},
      {"infinite atlas coordinate", [inf](LevelFileData& d) { d.regions[0].atlasUvs[0] = -inf; },
       "region 0 has an atlas coordinate that is not finite"},
      {"orientation flipped", [](LevelFileData& d) { d.regions[0].pixelsByX = false; },
       "region 0 is stored by rows"},
      {"a line missing",
       [](LevelFileData& d) {
         std::vector<PixelLine> lines = d.regions[1].pixelsInRegion.ToLines();
         lines.pop_back();
         d.regions[1].pixelsInRegion = lines;
       },
       "region 1 has 1 pixel lines for a box of 2"},
      {"run past the box",
       [](LevelFileData& d) {
         SetRun(d.regions[0], 1, {0, 4});
       },
       "region 0 line 1 run 0..4 is not inside 0..3"},
      {"run before the box",
       [](LevelFileData& d) {
         SetRun(d.regions[1], 0, {1, 5});
       },
       "region 1 line 0 run 1..5 is not inside 2..5"},
      {"run backwards",
       [](LevelFileData& d) {
         // Both ends lie within x 2..5, so only their order is at fault.
         SetRun(d.regions[2], 0, {4, 3});
       },
       "region 2 line 0 run 4..3"},
  };
  for (const Case& c : cases) {
    LevelFileData level = GoodLevel();
    c.damage(level);
    std::string reason;
    EXPECT_FALSE(LevelCheck::Check(level, &reason)) << c.name;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(reason.rfind("level check failed: ", 0), 0u) << c.name << ": " << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

TEST(LevelCheck, HundredByteLevelWithOneHugeRegionFails) {
  // No palette, one region of 3 x 1,000,000,000 pixels: it parses (three column blocks), and
  // drawing it would cost gigabytes, so the check must refuse it.
  LevelBytes file;
  // The file takes 80 bytes: 16 here, 32 for the region head, 12 for three empty column counts and
  // 20 for the tail. W is less than H, so the height of 1,000,000,000 costs no bytes at all.
  file.Ints({3, 1000000000, 0, 1});
  file.RegionHead(0, 0, 0, 3, 1000000000).Ints({0, 0, 0}).RegionTail(0);
  ASSERT_LE(file.Size(), 100u);
  LevelFileData level = ParseLevelFileContents(file.Bytes());
  std::string reason;
  EXPECT_FALSE(LevelCheck::Check(level, &reason));
  EXPECT_NE(reason.find("picture size 3 x 1000000000"), std::string::npos) << reason;
}

}  // namespace
}  // namespace tintaro
