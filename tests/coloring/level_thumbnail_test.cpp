#include "coloring/level_thumbnail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coloring/level_thumbnail_map.h"

namespace tintaro {
namespace {

// A level drawn as text rows from the top: 'A' is region 0, 'B' region 1 and so on, anything else
// line art. Regions store row runs, or column runs with `byColumn`.
LevelFileData LevelFromRows(const std::vector<std::string>& rows, bool byColumn = false) {
  LevelFileData data;
  data.imageHeight = static_cast<int>(rows.size());
  data.imageWidth = static_cast<int>(rows.at(0).size());
  data.colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  int regionCount = 0;
  for (const std::string& row : rows)
    for (char c : row)
      if (c >= 'A' && c <= 'Z') regionCount = std::max(regionCount, c - 'A' + 1);
  for (int r = 0; r < regionCount; ++r) {
    Region region;
    region.id = r;
    region.colorIndex = r % 2;
    region.pixelsByX = byColumn;
    const char letter = static_cast<char>('A' + r);
    region.bounds = {0, 0, data.imageWidth - 1, data.imageHeight - 1};
    const int lines = byColumn ? data.imageWidth : data.imageHeight;
    for (int line = 0; line < lines; ++line) {
      PixelLine runs;
      const int length = byColumn ? data.imageHeight : data.imageWidth;
      for (int i = 0; i < length;) {
        // Picture y counts upwards from the bottom row.
        auto at = [&](int k) {
          return byColumn ? rows[data.imageHeight - 1 - k][line]
                          : rows[data.imageHeight - 1 - line][k];
        };
        if (at(i) != letter) {
          ++i;
          continue;
        }
        int end = i;
        while (end + 1 < length && at(end + 1) == letter)
          ++end;
        runs.push_back({i, end});
        i = end + 1;
      }
      region.pixelsInRegion.push_back(runs);
    }
    data.regions.push_back(region);
  }
  return data;
}

PixelBuffer AsBuffer(const RegionThumbnail& map) {
  PixelBuffer buffer;
  buffer.width = map.width;
  buffer.height = map.height;
  buffer.rgba = map.rgba;
  return buffer;
}

int RegionAt(const RegionThumbnail& map, int x, int y) {
  return ThumbnailRegionAt(&map.rgba[(static_cast<std::size_t>(y) * map.width + x) * 4]);
}
int InsideAt(const RegionThumbnail& map, int x, int y) {
  return map.rgba[(static_cast<std::size_t>(y) * map.width + x) * 4 + 3];
}

TEST(RegionThumbnail, EachMapPixelAveragesAWholeBoxSoAThinOutlineStaysInEveryRow) {
  // Two regions parted by a one-pixel line at x = 3, the top row line art too; 2 x 2 boxes.
  const std::vector<std::string> rows = {"########", "AAA#BBBB", "AAA#BBBB", "AAA#BBBB"};
  for (bool byColumn : {false, true}) {
    SCOPED_TRACE(byColumn ? "column runs" : "row runs");
    const RegionThumbnail map = MakeRegionThumbnail(LevelFromRows(rows, byColumn), 4);
    ASSERT_EQ(map.width, 4);
    ASSERT_EQ(map.height, 2);
    // Bottom map row: A | A with the line (half) | B | B.
    EXPECT_EQ(RegionAt(map, 0, 1), 0);
    EXPECT_EQ(InsideAt(map, 0, 1), 255);
    EXPECT_EQ(RegionAt(map, 1, 1), 0);
    EXPECT_EQ(InsideAt(map, 1, 1), 128);
    EXPECT_EQ(RegionAt(map, 2, 1), 1);
    EXPECT_EQ(InsideAt(map, 2, 1), 255);
    // Top map row: half of each box is the top line; the outline at x = 3 is still there.
    EXPECT_EQ(InsideAt(map, 0, 0), 128);
    EXPECT_EQ(InsideAt(map, 1, 0), 64);
    EXPECT_EQ(RegionAt(map, 3, 0), 1);
  }
}

TEST(RegionThumbnail, SmallPicturesKeepTheirSizeAndEdgeBoxesCountOnlyPicturePixels) {
  // 5 wide with boxes of 2: the last column of boxes holds one picture pixel.
  const std::vector<std::string> rows = {"AAAAB", "AAAAB"};
  const RegionThumbnail whole = MakeRegionThumbnail(LevelFromRows(rows), 8);
  EXPECT_EQ(whole.width, 5);
  EXPECT_EQ(whole.height, 2);
  const RegionThumbnail half = MakeRegionThumbnail(LevelFromRows(rows), 3);
  ASSERT_EQ(half.width, 3);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(RegionAt(half, 2, 0), 1);
  EXPECT_EQ(InsideAt(half, 2, 0), 255);
}

TEST(RegionThumbnail, RunsOutsideThePictureAreIgnoredAndAnEmptyPictureGivesNoMap) {
  LevelFileData data = LevelFromRows({"AA", "AA"});
  std::vector<PixelLine> lines = data.regions[0].pixelsInRegion.ToLines();
  lines[0].push_back({-1000000, 2000000000});
  data.regions[0].pixelsInRegion = lines;
  data.regions[0].bounds.minY = 2147483000;  // every line far above the picture
  const RegionThumbnail map = MakeRegionThumbnail(data, 2);
  ASSERT_EQ(map.width, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(RegionAt(map, x, y), -1);
  EXPECT_TRUE(MakeRegionThumbnail(LevelFileData{}).rgba.empty());
}

TEST(ComposeThumbnail, FilledRegionsTakeTheirColourUnfilledOnesStayWhiteAndLinesBlack) {
  const LevelFileData data = LevelFromRows({"AA#BB", "AA#BB"});
  const PixelBuffer map = AsBuffer(MakeRegionThumbnail(data, 8));
  const ThumbnailRegions regions = ThumbnailRegions::From(data);
  struct Case {
    std::vector<int> filled;
    Rgba8 left, right;
  };
  const Case cases[] = {
      {{}, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {{0}, {255, 0, 0, 255}, {255, 255, 255, 255}},
      {{1, 0}, {255, 0, 0, 255}, {0, 0, 255, 255}},
      // Ids the level does not have change nothing.
      {{-1, 2, 99}, {255, 255, 255, 255}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    const PixelBuffer out = ComposeThumbnail(map, regions, c.filled, 5, 2);
    ASSERT_EQ(out.width, 5);
    EXPECT_EQ(out.At(0, 1), c.left);
    EXPECT_EQ(out.At(4, 0), c.right);
    EXPECT_EQ(out.At(2, 0), (Rgba8{0, 0, 0, 255}));
  }
}

TEST(ComposeThumbnail, AtTheMapsSizeEachPixelIsItsRegionsColourRoundedByItsShareInside) {
  // One map pixel per case: region position + 1 in RGB, the share inside regions in A.
  struct Case {
    int region;  // -1: line art only
    std::uint8_t share;
    Rgba8 expected;
  };
  const Case cases[] = {
      {0, 255, {200, 10, 0, 255}},     // filled, whole
      {0, 191, {150, 7, 0, 255}},      // filled, 191/255 of it: 149.8 and 7.49 round to 150, 7
      {1, 64, {64, 64, 64, 255}},      // unfilled (white), a quarter inside
      {-1, 0, {0, 0, 0, 255}},         // line art
      {7, 255, {255, 255, 255, 255}},  // a region the level does not have: white
  };
  PixelBuffer map(static_cast<int>(std::size(cases)), 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int value = cases[i].region + 1;
    map.Set(static_cast<int>(i), 0,
            {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value), cases[i].share});
  }
  ThumbnailRegions regions;
  regions.imageWidth = map.width;
  regions.imageHeight = 1;
  regions.palette = {{200, 10, 0, 255}, {0, 0, 255, 255}};
  regions.regionColor = {0, 1};
  const PixelBuffer out = ComposeThumbnail(map, regions, {0}, map.width, 1);
  ASSERT_EQ(out.width, map.width);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(out.At(static_cast<int>(i), 0), cases[i].expected) << "case " << i;
}

TEST(ComposeThumbnail, AThinLineDownscaledByAreaStaysVisibleAtEveryOutputPixelItCrosses) {
  // A 64 x 64 white picture crossed by a one-pixel vertical line, drawn at 10 x 10: point sampling
  // would drop the line from most rows or all of them.
  std::vector<std::string> rows(64, std::string(64, 'A'));
  for (std::string& row : rows)
    row[37] = '#';
  const LevelFileData data = LevelFromRows(rows);
  const PixelBuffer map = AsBuffer(MakeRegionThumbnail(data, 64));
  const PixelBuffer out = ComposeThumbnail(map, ThumbnailRegions::From(data), {}, 10, 10);
  ASSERT_EQ(out.width, 10);
  for (int y = 0; y < 10; ++y) {
    const Rgba8 line = out.At(5, y);  // output column 5 covers picture columns 32..38
    EXPECT_LT(line.r, 255) << "row " << y;
    EXPECT_EQ(out.At(0, y), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(out.At(5, y), out.At(5, 0));
  }
}

TEST(ComposeThumbnail, NeverDrawsAboveTheMapsResolution) {
  const LevelFileData data = LevelFromRows({"AB", "AB"});
  const PixelBuffer map = AsBuffer(MakeRegionThumbnail(data, 8));
  const PixelBuffer out = ComposeThumbnail(map, ThumbnailRegions::From(data), {}, 300, 200);
  EXPECT_EQ(out.width, 2);
  EXPECT_EQ(out.height, 2);
  int width = 0, height = 0;
  ThumbnailComposeSize(map, 300, 100, width, height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  const PixelBuffer wide =
      AsBuffer(MakeRegionThumbnail(LevelFromRows({"AAAAAAAA", "AAAAAAAA"}), 8));
  ThumbnailComposeSize(wide, 4, 4, width, height);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 1);
}

}  // namespace
}  // namespace tintaro
