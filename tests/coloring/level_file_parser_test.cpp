/*
 * Pins down how level file bytes become level data, and where and how damaged bytes are refused.
 * Most tests write a file value by value, parse it and compare the fields; a value read too many
 * or too few would shift everything after it, so the atlas index behind the pixel lines often
 * serves as the check. Another group covers the pixel lines themselves, which are either read in
 * place from the file's buffer or own a buffer built in memory, and have to behave alike. The
 * failure tests use the parser that returns a result with an error and its byte offset, and the
 * last one uses the parser that throws.
 */
#include "coloring/level_file_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level_bytes.h"

namespace tintaro {
namespace {

using testing::LevelBytes;
using testing::WorkedExampleBytes;

TEST(LevelFileParser, WorkedExampleParsesToItsValues) {
  std::string bytes = WorkedExampleBytes();
  // The parts add up to 92: 8 bytes for the picture size, 16 for the colours with their count, 4
  // for the region count, 32 for the head, 12 for the row and 20 for the tail.
  ASSERT_EQ(bytes.size(), 92u);
  LevelFileData data = ParseLevelFileContents(bytes);
  EXPECT_EQ(data.imageWidth, 2);
  EXPECT_EQ(data.imageHeight, 1);
  ASSERT_EQ(data.colors.size(), 1u);
  EXPECT_EQ(data.colors[0], (LevelColor{1, 0, 0, 1}));
  ASSERT_EQ(data.regions.size(), 1u);
  const Region& region = data.regions[0];
  EXPECT_EQ(region.id, 0);
  EXPECT_EQ(region.colorIndex, 0);
  EXPECT_EQ(region.bounds, RegionBounds(0, 0, 1, 0));
  EXPECT_EQ(region.numberX, 1);
  EXPECT_EQ(region.numberY, 0);
  EXPECT_EQ(region.numberSize, 4);
  // W 2 is not less than H 1, so the lines are rows. The run 0..1 includes both ends and covers
  // two pixels.
  EXPECT_FALSE(region.pixelsByX);
  EXPECT_EQ(region.pixelsInRegion, (std::vector<PixelLine>{{{0, 1}}}));
  EXPECT_EQ(region.atlasIndex, 0);
  EXPECT_EQ(region.atlasUvs, (std::array<float, 4>{0.0f, 0.0f, 0.5f, 1.0f}));
  EXPECT_EQ(data.atlases, 1);
}

TEST(LevelFileParser, SixteenByteFileHasNoColoursNoRegionsAndOneAtlas) {
  LevelBytes file;
  file.Ints({640, 480, 0, 0});
  ASSERT_EQ(file.Size(), 16u);
  LevelFileData data = ParseLevelFileContents(file.Bytes());
  EXPECT_EQ(data.imageWidth, 640);
  EXPECT_EQ(data.imageHeight, 480);
  EXPECT_TRUE(data.colors.empty());
  EXPECT_TRUE(data.regions.empty());
  // The atlas count is 1 even though no region refers to an atlas.
  EXPECT_EQ(data.atlases, 1);
}

TEST(LevelFileParser, ColoursAreComponentsOver255WithoutClamping) {
  LevelBytes file;
  // After the size 1 x 1 and the count 2 come two triples. In the second, 510 / 255 gives 2 and
  // -255 / 255 gives -1, both kept as they are. The file has no alpha value; it is set to 1.
  file.Ints({1, 1, 2, 0, 51, 255, 510, -255, 0, 0});
  LevelFileData data = ParseLevelFileContents(file.Bytes());
  ASSERT_EQ(data.colors.size(), 2u);
  EXPECT_EQ(data.colors[0], (LevelColor{0, 51 / 255.0f, 1, 1}));
  EXPECT_EQ(data.colors[1], (LevelColor{2, -1, 0, 1}));
}

TEST(LevelFileParser, NarrowBoxIsStoredByColumnsAndSquareBoxByRows) {
  LevelBytes file;
  // Only W less than H selects columns; equal sides fall to rows. The two regions sit on either
  // side of that rule.
  file.Ints({10, 10, 0, 2});
  // W 3, H 5: three column blocks of y runs.
  file.RegionHead(0, 2, 1, 3, 5).Ints({2, 1, 5, 4, 1, 2, 4, 5, 2, 3, 5}).RegionTail(0);
  // W 4, H 4: four row blocks of x runs.
  file.RegionHead(1, 0, 6, 4, 4).Ints({2, 0, 3, 2, 0, 3, 2, 1, 2, 0}).RegionTail(0);
  LevelFileData data = ParseLevelFileContents(file.Bytes());
  ASSERT_EQ(data.regions.size(), 2u);
  const Region& narrow = data.regions[0];
  EXPECT_TRUE(narrow.pixelsByX);
  EXPECT_EQ(narrow.bounds, RegionBounds(2, 1, 4, 5));
  EXPECT_EQ(narrow.bounds.Width(), 3);
  EXPECT_EQ(narrow.bounds.Height(), 5);
  // The values 2, 1, 5 give the first column, 4, 1, 2, 4, 5 the second with two runs, and 2, 3, 5
  // the third. Each count is the number of values that follow, so it is twice the number of runs.
  EXPECT_EQ(narrow.pixelsInRegion, (std::vector<PixelLine>{{{1, 5}}, {{1, 2}, {4, 5}}, {{3, 5}}}));
  const Region& square = data.regions[1];
  EXPECT_EQ(square.id, 1);
  EXPECT_FALSE(square.pixelsByX);
  EXPECT_EQ(square.pixelsInRegion, (std::vector<PixelLine>{{{0, 3}}, {{0, 3}}, {{1, 2}}, {}}));
}

TEST(LevelFileParser, EmptyBlockIsFollowedByTheNextCountOrTheAtlasIndex) {
  LevelBytes file;
  file.Ints({4, 4, 0, 1});
  // Three rows: empty, one run, empty; then atlas 7.
  file.RegionHead(0, 0, 0, 4, 3).Ints({0, 2, 1, 2, 0}).RegionTail(7, 0.25f, 0.5f, 0.75f, 1);
  LevelFileData data = ParseLevelFileContents(file.Bytes());
  const Region& region = data.regions.at(0);
  EXPECT_EQ(region.pixelsInRegion, (std::vector<PixelLine>{{}, {{1, 2}}, {}}));
  EXPECT_EQ(region.atlasIndex, 7);
  EXPECT_EQ(region.atlasUvs, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(data.atlases, 8);
}

TEST(LevelFileParser, AtlasCountIsOnePlusTheLargestIndexAtLeastZero) {
  struct Case {
    std::vector<int> indices;
    int atlases;
  };
  for (const Case& c : std::vector<Case>{{{0, 2, 1}, 3}, {{-3, -1}, 1}, {{0}, 1}, {{5, -2}, 6}}) {
    LevelBytes file;
    // The regions are 0 x 0 and so have no line blocks; the tail follows the head directly.
    // Negative indices cannot bring the count below 1.
    file.Ints({1, 1, 0, static_cast<int>(c.indices.size())});
    for (int index : c.indices)
      file.RegionHead(0, 0, 0, 0, 0).RegionTail(index);
    EXPECT_EQ(ParseLevelFileContents(file.Bytes()).atlases, c.atlases) << c.indices.size();
  }
}

TEST(LevelFileParser, BytesAfterTheLastRegionAreIgnored) {
  // The added bytes are not zero, so reading them as another region or value would change the
  // result.
  std::string bytes = WorkedExampleBytes() + std::string(13, '\x7f');
  EXPECT_EQ(ParseLevelFileContents(bytes), ParseLevelFileContents(WorkedExampleBytes()));
}

TEST(LevelFileParser, OddValueCountConsumesOneValueMore) {
  LevelBytes file;
  file.Ints({4, 4, 0, 1});
  // One row with N 3: the reader takes two pairs, four values.
  file.RegionHead(0, 0, 0, 4, 1).Ints({3, 0, 1, 2, 3}).RegionTail(1);
  LevelFileData data = ParseLevelFileContents(file.Bytes());
  // Runs are taken in pairs while the count is not used up, so 3 takes as many values as 4.
  // Stopping after three values would leave the last 3 to be read as the atlas index instead of 1.
  EXPECT_EQ(data.regions.at(0).pixelsInRegion, (std::vector<PixelLine>{{{0, 1}, {2, 3}}}));
  EXPECT_EQ(data.regions.at(0).atlasIndex, 1);
}

TEST(LevelFileParser, NegativeCountsReadNothing) {
  LevelBytes colours;
  // The colour count -4 takes no bytes, so the next value, -1, is the region count.
  colours.Ints({1, 1, -4, -1});
  LevelFileData data = ParseLevelFileContents(colours.Bytes());
  EXPECT_TRUE(data.colors.empty());
  EXPECT_TRUE(data.regions.empty());

  // Negative width and height: no line blocks; a negative N: an empty line.
  LevelBytes regions;
  regions.Ints({1, 1, 0, 2});
  regions.RegionHead(0, 5, 5, -2, -1).RegionTail(0);
  regions.RegionHead(0, 0, 0, 2, 1).Ints({-6}).RegionTail(0);
  data = ParseLevelFileContents(regions.Bytes());
  ASSERT_EQ(data.regions.size(), 2u);
  EXPECT_TRUE(data.regions[0].pixelsInRegion.empty());
  // The upper edges are still worked out as min plus side minus 1: 5 - 2 - 1 = 2 and 5 - 1 - 1 =
  // 3. Such a box lies the wrong way round, and the parser passes it on.
  EXPECT_EQ(data.regions[0].bounds, RegionBounds(5, 5, 2, 3));
  EXPECT_EQ(data.regions[1].pixelsInRegion, (std::vector<PixelLine>{{}}));
}

TEST(LevelFileParser, CoordinatesAreNotCheckedAgainstThePicture) {
  LevelBytes file;
  file.Ints({2, 2, 1, 0, 0, 0, 1});
  // Nothing here fits the 2 x 2 picture or its single colour, and the run goes backwards. The
  // parser only needs the bytes to be there; judging the values is left to LevelCheck.
  file.RegionHead(9, -5, 100, 1, 2, 500, -500, 3).Ints({2, 1000, -1000}).RegionTail(0);
  LevelFileData data = ParseLevelFileContents(file.Bytes());
  const Region& region = data.regions.at(0);
  EXPECT_EQ(region.colorIndex, 9);
  EXPECT_EQ(region.bounds, RegionBounds(-5, 100, -5, 101));
  EXPECT_EQ(region.pixelsInRegion, (std::vector<PixelLine>{{{1000, -1000}}}));
}

// A square region of 41 x 41 pixels, stored by its 41 rows, so that line look-ups cross several
// steps of the line table. Rows vary: one run, two runs, empty, and an odd value count.
std::vector<PixelLine> LongRegionLines() {
  std::vector<PixelLine> lines;
  // Row 31 meets both conditions and is empty, because the test for empty rows comes first. Rows
  // 1, 6 and 11 are among those with two runs.
  for (int y = 0; y < 41; ++y) {
    if (y % 7 == 3)
      lines.push_back({});
    else if (y % 5 == 1)
      lines.push_back({{0, y % 10}, {20, 39}});
    else
      lines.push_back({{y % 9, 39 - y % 4}});
  }
  return lines;
}

LevelBytes LongRegionFile() {
  LevelBytes file;
  // The sides are equal, so the parser expects 41 row blocks, in the order in which the loop
  // writes them.
  file.Ints({41, 41, 0, 1});
  file.RegionHead(0, 0, 0, 41, 41);
  for (const PixelLine& line : LongRegionLines()) {
    // Two-run rows announce 3 values: the reader takes the fourth as well.
    file.Int(line.size() == 2 ? 3 : static_cast<int>(line.size() * 2));
    for (const PixelRun& run : line)
      file.Ints({run[0], run[1]});
  }
  file.RegionTail(2);
  return file;
}

TEST(LevelFileParser, EveryLineOfALongRegionReadsTheSameByIndexAndInOrder) {
  const std::vector<PixelLine> expected = LongRegionLines();
  const LevelFileData parsed = ParseLevelFileContents(LongRegionFile().Bytes());
  ASSERT_EQ(parsed.regions.size(), 1u);
  EXPECT_EQ(parsed.regions[0].atlasIndex, 2);
  // The same lines parsed in place and built in memory.
  const PixelLines built(expected);
  // Both kinds of storage go through the same checks, by index and as a whole.
  for (const PixelLines* lines : {&parsed.regions[0].pixelsInRegion, &built}) {
    ASSERT_EQ(lines->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ((*lines)[i], expected[i]) << "line " << i;
    EXPECT_EQ(lines->ToLines(), expected);
    // Past the end: no runs, never a read outside.
    EXPECT_TRUE((*lines)[expected.size()].empty());
    EXPECT_EQ((*lines)[0][5], (PixelRun{0, -1}));
  }
  // The file announces 3 values for its two-run rows, and they still have to equal rows built from
  // the runs alone.
  EXPECT_EQ(parsed.regions[0].pixelsInRegion, built);
}

TEST(LevelFileParser, AParsedLevelKeepsTheFileItWasGivenAndCopiesShareIt) {
  auto bytes = std::make_shared<const std::string>(LongRegionFile().Bytes());
  std::optional<LevelFileData> copy;
  {
    LevelFileData level = ParseLevelFileContents(bytes);
    // One reference is the test's own pointer, the other is the level's.
    EXPECT_EQ(bytes.use_count(), 2);  // the level holds the very buffer, no copy of it
    copy = level;
    // The count does not rise with the copy, so both levels share one holder of the buffer. It
    // falls to 1 only when the last of them is gone, which the end of the test checks.
    EXPECT_EQ(bytes.use_count(), 2);
  }
  // The copy outlives the level it was made from and still reads its runs from the file.
  EXPECT_FALSE(copy->regions[0].pixelsInRegion.OwnsBuffer());
  EXPECT_EQ(copy->regions[0].pixelsInRegion, LongRegionLines());
  copy.reset();
  EXPECT_EQ(bytes.use_count(), 1);
}

TEST(LevelFileParser, LinesBuiltInMemoryAreCopiedWhole) {
  Region region;
  region.pixelsInRegion = {{{0, 1}}, {}};
  Region copy = region;
  region.pixelsInRegion.push_back({{4, 5}});
  // If the copy still pointed into the original's buffer, the comparison below would read freed
  // memory.
  region = Region{};  // the original's buffer is gone
  EXPECT_TRUE(copy.pixelsInRegion.OwnsBuffer());
  EXPECT_EQ(copy.pixelsInRegion, (std::vector<PixelLine>{{{0, 1}}, {}}));

  // Appending to lines read in place copies them over first; the level is left as it was.
  const LevelFileData level = ParseLevelFileContents(WorkedExampleBytes());
  Region edited = level.regions[0];
  // The file's bytes are shared and constant, so an appended line cannot be written into them. The
  // edited region moves to a buffer of its own, and the level keeps its single line.
  edited.pixelsInRegion.push_back({{7, 8}});
  EXPECT_EQ(edited.pixelsInRegion, (std::vector<PixelLine>{{{0, 1}}, {{7, 8}}}));
  EXPECT_EQ(level.regions[0].pixelsInRegion, (std::vector<PixelLine>{{{0, 1}}}));
}

TEST(LevelFileParser, EveryTruncationOfTheWorkedExampleFailsAtItsEnd) {
  std::string bytes = WorkedExampleBytes();
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // The view is cut without copying, so the parser has to respect the view's length and not the
    // string behind it.
    LevelFileParseResult result = TryParseLevelFile(std::string_view(bytes).substr(0, size));
    ASSERT_FALSE(result.data) << size;
    // Either the cursor ran into the end, or a count was refused where it was read.
    EXPECT_LE(result.errorOffset, size) << size;
    EXPECT_NE(result.error.find("byte " + std::to_string(result.errorOffset)), std::string::npos)
        << result.error;
  }
}

TEST(LevelFileParser, HugeCountsFailAtOnceWhereTheyWereRead) {
  struct Case {
    const char* name;
    LevelBytes file;
    // The offset is that of the refused count itself, not of the place where the bytes would run
    // out.
    std::size_t offset;
    const char* mentions;
  };
  // The counts are chosen so that small arithmetic would hide them: 1 << 30 columns of at least 4
  // bytes each need 2^32 bytes, which is 0 in 32 bits. The parser has to compare the need with the
  // bytes left before it sets aside room for a list.
  std::vector<Case> cases;
  cases.push_back({"colours", LevelBytes().Ints({2, 2, 2000000000, 0, 0, 0, 0, 0, 0, 0}), 8,
                   "colour count 2000000000"});
  cases.push_back({"regions", LevelBytes().Ints({2, 2, 0, 1 << 30, 0, 0}), 12, "region count"});
  // W lies 12 bytes into the head, after the colour index and the two minimums, and H lies at 16.
  // The larger other side decides whether the blocks are columns, as here, or rows, as in the next
  // case.
  cases.push_back({"columns",
                   LevelBytes()
                       .Ints({2, 2, 0, 1})
                       .RegionHead(0, 0, 0, 1 << 30, INT32_MAX)
                       .Raw(std::string(64, '\0')),
                   16 + 12, "column count"});
  cases.push_back({"rows",
                   LevelBytes()
                       .Ints({2, 2, 0, 1})
                       .RegionHead(0, 0, 0, INT32_MAX, 1 << 29)
                       .Raw(std::string(64, '\0')),
                   16 + 16, "row"});
  // The head is sound and 32 bytes long, so the first row's count stands at 16 + 32 = 48.
  cases.push_back({"values",
                   LevelBytes()
                       .Ints({2, 2, 0, 1})
                       .RegionHead(0, 0, 0, 2, 1)
                       .Int(INT32_MAX)
                       .Ints({0, 0, 0, 0, 0, 0}),
                   16 + 32, "line value count"});
  for (const Case& c : cases) {
    LevelFileParseResult result = TryParseLevelFile(c.file.Bytes());
    ASSERT_FALSE(result.data) << c.name;
    EXPECT_EQ(result.errorOffset, c.offset) << c.name << ": " << result.error;
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << c.name << ": " << result.error;
  }
}

TEST(LevelFileParser, ParseLevelFileContentsThrowsTheFormatError) {
  try {
    // The width takes bytes 0 to 3. The height starts at byte 4 and finds only 2 of its 4 bytes.
    ParseLevelFileContents(std::string(6, '\0'));
    FAIL() << "no error";
  } catch (const LevelFileFormatError& e) {
    EXPECT_EQ(e.Offset(), 4u);
    EXPECT_STREQ(e.what(),
                 "level file damaged at byte 4 of 6: file ends before the image height "
                 "(2 of 4 bytes remain)");
  }
}

}  // namespace
}  // namespace tintaro
