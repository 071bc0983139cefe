#include "coloring/time_lapse.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "coloring/level_file_data.h"

namespace tintaro {
namespace {

using Pixel = std::array<int, 3>;

// A 4 x 2 picture: region 0 (red) in columns 0-1, a line in column 2, region 1 (blue) in column 3,
// and region 2, never coloured, under nothing.
LevelFileData TwoRegions() {
  LevelFileData file;
  file.imageWidth = 4;
  file.imageHeight = 2;
  file.colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  Region red;
  red.id = 0;
  red.colorIndex = 0;
  red.bounds = RegionBounds(0, 0, 1, 1);
  red.pixelsInRegion = {{{0, 1}}, {{0, 1}}};  // rows y = 0 and 1
  Region blue;
  blue.id = 1;
  blue.colorIndex = 1;
  blue.bounds = RegionBounds(3, 0, 3, 1);
  blue.pixelsByX = true;
  blue.pixelsInRegion = {{{0, 1}}};  // column x = 3
  Region never;
  never.id = 2;
  never.colorIndex = -1;
  file.regions = {red, blue, never};
  return file;
}

Pixel At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

TEST(TimeLapse, FillsAppearInThePlayersOrderOverTheLineArt) {
  TimeLapse lapse(TwoRegions(), {1, 0}, 4);
  ASSERT_EQ(lapse.Width(), 4);
  ASSERT_EQ(lapse.Height(), 2);
  ASSERT_EQ(lapse.Fills(), 2u);
  std::vector<std::uint8_t> rgba(4 * 2 * 4);
  const Pixel white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255}, line{34, 30, 44};

  struct Case {
    double fills;
    Pixel left, middle, right;
  };
  const Case cases[] = {
      {0, white, line, white},
      {1, white, line, blue},  // region 1 was filled first
      {2, red, line, blue},
      {1.5, {255, 127, 127}, line, blue},  // the next fill blends in halfway
      {9, red, line, blue},                // past the end: the finished picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fills);
    lapse.Render(c.fills, rgba.data());
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(At(rgba, 4, 0, y), c.left);
      EXPECT_EQ(At(rgba, 4, 2, y), c.middle);
      EXPECT_EQ(At(rgba, 4, 3, y), c.right);
    }
    EXPECT_EQ(rgba[3], 255);
  }
}

TEST(TimeLapse, OrdersAreCleanedAndPicturesScaledDownWithTheirAspect) {
  // Unknown ids, repeats and the never-coloured region are not fills.
  EXPECT_EQ(TimeLapse(TwoRegions(), {7, -1, 0, 0, 2}, 4).Fills(), 1u);
  // Downscaled to half: two samples a pixel keep the one-pixel line as a blend.
  TimeLapse half(TwoRegions(), {0, 1}, 2);
  EXPECT_EQ(half.Width(), 2);
  EXPECT_EQ(half.Height(), 1);
  std::vector<std::uint8_t> rgba(2 * 1 * 4);
  half.Render(2, rgba.data());
  EXPECT_EQ(At(rgba, 2, 0, 0), (Pixel{255, 0, 0}));
  const Pixel right = At(rgba, 2, 1, 0);
  EXPECT_LT(right[2], 255);  // part line, part blue
  EXPECT_GT(right[2], 44);
  // An empty picture draws nothing.
  EXPECT_EQ(TimeLapse(LevelFileData{}, {}, 720).Width(), 0);
}

TEST(TimeLapse, ThePlanRunsFromLineArtToTheFinishedPictureWithoutGoingBack) {
  const std::vector<double> plan = TimeLapsePlan(100, 30);
  ASSERT_EQ(plan.size(), 30u);
  EXPECT_EQ(plan.front(), 0);
  EXPECT_EQ(plan.back(), 100);
  for (std::size_t i = 1; i < plan.size(); ++i)
    EXPECT_GT(plan[i], plan[i - 1]);
  EXPECT_EQ(TimeLapsePlan(5, 1).size(), 2u);
}

}  // namespace
}  // namespace tintaro
