/*
 * Pins down the level file encoding from three sides: the exact bytes of one tiny level, levels
 * that must come back equal through the parser, and levels the encoder must refuse. WorkedExample
 * supplies the tiny level and, in a fresh copy for each case, the level that a refusal test
 * spoils.
 */
#include "coloring/level_file_writer.h"

#include <gtest/gtest.h>

#include "coloring/level_file_parser.h"

namespace tintaro {
namespace {

LevelFileData WorkedExample() {
  LevelFileData data;
  data.imageWidth = 2;
  data.imageHeight = 1;
  data.colors = {{1, 0, 0, 1}};
  Region region;
  // The bounds are inclusive, so this box is 2 wide and 1 tall. Being wider than tall, it is
  // stored by rows: one line holding the run 0 to 1.
  region.bounds = RegionBounds(0, 0, 1, 0);
  region.numberX = 1;
  region.numberSize = 4;
  region.pixelsInRegion = {{{0, 1}}};
  region.atlasUvs = {0, 0, 0.5f, 1};
  data.regions = {region};
  return data;
}

TEST(LevelFileWriter, WritesTheWorkedExampleByteForByte) {
  const unsigned char expected[92] = {
      2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xff, 0, 0, 0, 0, 0, 0,    0, 0, 0,    0,
      0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 2, 0,    0, 0, 1,    0,
      0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0,    0, 2, 0, 0, 0, 0,    0, 0, 0,    1,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0x3f, 0, 0, 0x80, 0x3f};
  std::string bytes, error;
  ASSERT_TRUE(EncodeLevelFile(WorkedExample(), bytes, &error)) << error;
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  const auto parsed = TryParseLevelFile(bytes);
  ASSERT_TRUE(parsed.data.has_value()) << parsed.error;
  EXPECT_TRUE(*parsed.data == WorkedExample());
}

TEST(LevelFileWriter, ColumnStorageEmptyLinesAndNoRegionsRoundTrip) {
  LevelFileData data;
  data.imageWidth = 8;
  data.imageHeight = 9;
  data.colors = {{0.2f, 0.4f, 1, 1}, {1, 1, 1, 1}};
  Region tall;
  tall.colorIndex = 1;
  tall.bounds = RegionBounds(2, 1, 4, 5);  // 3 wide, 5 tall: by columns
  tall.pixelsByX = true;
  // One list for each column x = 2, 3, 4, with runs in picture y. Column 2 has a gap at y = 3;
  // column 3 is empty but keeps its place in the list.
  tall.pixelsInRegion = {{{1, 2}, {4, 5}}, {}, {{1, 5}}};
  tall.atlasIndex = 2;
  tall.atlasUvs = {0.25f, 0.5f, 0.75f, 1};
  data.regions = {tall};
  data.atlases = 3;
  std::string bytes, error;
  ASSERT_TRUE(EncodeLevelFile(data, bytes, &error)) << error;
  const auto parsed = TryParseLevelFile(bytes);
  ASSERT_TRUE(parsed.data.has_value()) << parsed.error;
  EXPECT_TRUE(*parsed.data == data);

  LevelFileData empty;
  empty.imageWidth = 4;
  empty.imageHeight = 4;
  // bytes still holds the level encoded above, so a size of 16 also shows that encoding replaces
  // the buffer instead of appending to it.
  ASSERT_TRUE(EncodeLevelFile(empty, bytes, &error));
  EXPECT_EQ(bytes.size(), 16u);
}

TEST(LevelFileWriter, RefusesLevelsThatWouldReadBackDifferently) {
  struct Case {
    const char* name;
    void (*spoil)(LevelFileData&);
    const char* message;
  };
  const Case cases[] = {
      {"orientation", [](LevelFileData& d) { d.regions[0].pixelsByX = true; }, "pixelsByX"},
      {"line count", [](LevelFileData& d) { d.regions[0].pixelsInRegion.push_back({}); }, "lines"},
      {"id", [](LevelFileData& d) { d.regions[0].id = 3; }, "id"},
      {"colour", [](LevelFileData& d) { d.colors[0].g = 1.5f; }, "colour"},
  };
  for (const Case& c : cases) {
    LevelFileData data = WorkedExample();
    c.spoil(data);
    // A refusal must leave the output as it was; the marker text would reveal a partly written
    // level.
    std::string bytes = "untouched", error;
    EXPECT_FALSE(EncodeLevelFile(data, bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(bytes, "untouched");
  }
}

}  // namespace
}  // namespace tintaro
