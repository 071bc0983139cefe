// The hit-test grid must answer exactly as the walk over every region in file order.
#include <gtest/gtest.h>

#include <random>

#include "coloring/region_grid.h"

namespace tintaro {
namespace {

// A random region with a box anywhere around (and partly outside) the picture and random runs
// per line; some boxes are empty or far too large, some runs lists do not match the box.
Region RandomRegion(std::mt19937& random, int id, int width, int height) {
  std::uniform_int_distribution<int> coordinate(-8, std::max(width, height) + 8);
  std::uniform_int_distribution<int> percent(0, 99);
  Region r;
  r.id = id;
  r.colorIndex = id % 3;
  int x0 = coordinate(random), x1 = coordinate(random);
  int y0 = coordinate(random), y1 = coordinate(random);
  if (percent(random) < 90) {  // mostly small boxes, some spanning the picture, a few empty
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    if (percent(random) < 80) {
      x1 = x0 + percent(random) % 12;
      y1 = y0 + percent(random) % 12;
    }
  }
  r.bounds = RegionBounds(x0, y0, x1, y1);
  r.pixelsByX = r.bounds.Width() < r.bounds.Height();
  const int lines = std::max(0, r.pixelsByX ? r.bounds.Width() : r.bounds.Height());
  const int lo = r.pixelsByX ? y0 : x0, hi = r.pixelsByX ? y1 : x1;
  const int shown = percent(random) < 5 ? lines / 2 : lines;  // runs missing for some lines
  for (int i = 0; i < shown; ++i) {
    PixelLine line;
    for (int c = lo; c <= hi; c += 3 + percent(random) % 5)
      line.push_back({c, std::min(hi, c + percent(random) % 3)});
    r.pixelsInRegion.push_back(std::move(line));
  }
  return r;
}

TEST(RegionGrid, FindsTheFirstRegionInFileOrderExactlyAsTheWalk) {
  std::mt19937 random(2024);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    LevelFileData data;
    data.imageWidth = 1 + round * 37;
    data.imageHeight = 1 + (round * 53) % 301;
    const int regions = 1 + round * 40;
    for (int i = 0; i < regions; ++i)
      data.regions.push_back(RandomRegion(random, i, data.imageWidth, data.imageHeight));
    RegionGrid grid(data);
    for (int y = -10; y < data.imageHeight + 10; ++y)
      for (int x = -10; x < data.imageWidth + 10; ++x)
        ASSERT_EQ(grid.Find(data, x, y), RegionGrid::FindByWalk(data, x, y))
            << "at " << x << ", " << y;
  }
}

TEST(RegionGrid, HandlesDegeneratePictures) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{-5, 3}, std::pair{1 << 30, 1}}) {
    LevelFileData data;
    data.imageWidth = w;
    data.imageHeight = h;
    Region r;
    r.bounds = RegionBounds(0, 0, 2, 0);
    r.pixelsInRegion = {{{0, 2}}};
    data.regions.push_back(r);
    RegionGrid grid(data);
    EXPECT_EQ(grid.Find(data, 1, 0), 0);
    EXPECT_EQ(grid.Find(data, 3, 0), -1);
    EXPECT_EQ(grid.Find(data, -2147483647 - 1, 2147483647), -1);
  }
}

}  // namespace
}  // namespace tintaro
