/*
 * Build chooses a cell size from the picture's dimensions, counts how many regions touch each
 * cell, turns the counts into offsets and fills one flat candidate array. Find shifts the
 * coordinates to a cell and runs the exact pixel test on that cell's candidates and the large
 * regions, or on a separate list when the pixel is outside the grid. The lists hold indices into
 * the level's regions, so Find needs the same data Build saw; before Build it answers -1.
 */
#include "coloring/region_grid.h"

#include <algorithm>

namespace tintaro {

// Look-ups by walking.

bool RegionGrid::IsPixelInRegion(const Region& region, int x, int y) {
  const RegionBounds& b = region.bounds;
  if (x < b.minX || x > b.maxX || y < b.minY || y > b.maxY) return false;
  // With pixelsByX each list is a column counted from minX and its runs span y; otherwise it is a
  // row counted from minY. With minX 10, x 12 reads list 2. The 64-bit subtraction cannot overflow
  // for extreme box edges.
  const std::int64_t line = region.pixelsByX ? static_cast<std::int64_t>(x) - b.minX
                                             : static_cast<std::int64_t>(y) - b.minY;
  const int c = region.pixelsByX ? y : x;
  if (line >= static_cast<std::int64_t>(region.pixelsInRegion.size())) return false;
  for (const PixelRun run : region.pixelsInRegion[static_cast<std::size_t>(line)])
    if (run[0] <= c && c <= run[1]) return true;
  return false;
}

int RegionGrid::FindByWalk(const LevelFileData& data, int x, int y) {
  for (std::size_t i = 0; i < data.regions.size(); ++i)
    if (IsPixelInRegion(data.regions[i], x, y)) return static_cast<int>(i);
  return -1;
}

// The grid.

void RegionGrid::Build(const LevelFileData& data) {
  const std::int64_t width = std::max(data.imageWidth, 0);
  const std::int64_t height = std::max(data.imageHeight, 0);
  const std::int64_t side = std::max(width, height);
  // Cells start at 16 pixels and double until the longer side fits: 4096 pixels make exactly 256
  // cells and stay at 16, while 5000 would need 313 and so get cells of 32.
  cellShift_ = 4;
  while (cellShift_ < 30 &&
         ((side + (std::int64_t{1} << cellShift_) - 1) >> cellShift_) > kMaxCellsPerSide)
    ++cellShift_;
  const std::int64_t cell = std::int64_t{1} << cellShift_;
  columns_ = static_cast<int>((width + cell - 1) / cell);
  rows_ = static_cast<int>((height + cell - 1) / cell);
  // The area is rounded up to whole cells, so it can exceed the picture: a width of 100 gives 7
  // columns covering 112 pixels.
  const std::int64_t areaWidth = columns_ * cell;
  const std::int64_t areaHeight = rows_ * cell;

  cellStart_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, 0);
  candidates_.clear();
  large_.clear();
  outside_.clear();

  // The cells a region is listed in, as an inclusive range of columns and rows; empty when the
  // region is listed elsewhere.
  struct CellRange {
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
  };
  std::vector<CellRange> ranges(data.regions.size());
  for (std::size_t i = 0; i < data.regions.size(); ++i) {
    const RegionBounds& b = data.regions[i].bounds;
    if (b.maxX < b.minX || b.maxY < b.minY) continue;  // holds no pixel at all
    const auto index = static_cast<std::int32_t>(i);
    // A region that is partly outside goes on this list and is still listed for the inside below,
    // because Find reads one or the other.
    if (b.minX < 0 || b.minY < 0 || b.maxX >= areaWidth || b.maxY >= areaHeight)
      outside_.push_back(index);
    const std::int64_t x0 = std::max<std::int64_t>(b.minX, 0);
    const std::int64_t y0 = std::max<std::int64_t>(b.minY, 0);
    const std::int64_t x1 = std::min<std::int64_t>(b.maxX, areaWidth - 1);
    const std::int64_t y1 = std::min<std::int64_t>(b.maxY, areaHeight - 1);
    if (x1 < x0 || y1 < y0) continue;  // entirely outside the grid's area
    CellRange r{static_cast<int>(x0 >> cellShift_), static_cast<int>(x1 >> cellShift_),
                static_cast<int>(y0 >> cellShift_), static_cast<int>(y1 >> cellShift_)};
    const std::int64_t cells = std::int64_t{r.c1 - r.c0 + 1} * (r.r1 - r.r0 + 1);
    if (cells > kMaxCellsPerRegion) {
      large_.push_back(index);
      continue;
    }
    ranges[i] = r;
    // Counts are stored one slot late so that the running sum yields start offsets: counts 2, 0, 3
    // are held as 0, 2, 0, 3 and become 0, 2, 2, 5.
    for (int row = r.r0; row <= r.r1; ++row)
      for (int col = r.c0; col <= r.c1; ++col)
        ++cellStart_[static_cast<std::size_t>(row) * columns_ + col + 1];
  }
  for (std::size_t c = 1; c < cellStart_.size(); ++c)
    cellStart_[c] += cellStart_[c - 1];
  candidates_.resize(cellStart_.back());
  // The write cursors are a copy, which keeps the offsets intact. Filling in index order leaves
  // each cell's list ascending, as Find's merge requires; skipped regions keep the empty default
  // range.
  std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const CellRange& r = ranges[i];
    for (int row = r.r0; row <= r.r1; ++row)
      for (int col = r.c0; col <= r.c1; ++col)
        candidates_[fill[static_cast<std::size_t>(row) * columns_ + col]++] =
            static_cast<std::int32_t>(i);
  }
}

int RegionGrid::Find(const LevelFileData& data, int x, int y) const {
  const auto holds = [&](std::int32_t index) {
    return static_cast<std::size_t>(index) < data.regions.size() &&
           IsPixelInRegion(data.regions[static_cast<std::size_t>(index)], x, y);
  };
  const std::int64_t col = x < 0 ? -1 : std::int64_t{x} >> cellShift_;
  const std::int64_t row = y < 0 ? -1 : std::int64_t{y} >> cellShift_;
  if (col < 0 || row < 0 || col >= columns_ || row >= rows_) {
    for (std::int32_t index : outside_)
      if (holds(index)) return index;
    return -1;
  }
  // Both lists ascend; test them merged so that the earliest region in file order wins.
  const std::size_t cellIndex = static_cast<std::size_t>(row) * columns_ + col;
  const std::int32_t* a = candidates_.data() + cellStart_[cellIndex];
  const std::int32_t* aEnd = candidates_.data() + cellStart_[cellIndex + 1];
  const std::int32_t* b = large_.data();
  const std::int32_t* bEnd = large_.data() + large_.size();
  while (a != aEnd || b != bEnd) {
    // Takes the smaller head of the two lists: cell 2, 7 and large 5 are tested as 2, 5, 7. Build
    // puts no region in both.
    const std::int32_t next = (b == bEnd || (a != aEnd && *a < *b)) ? *a++ : *b++;
    if (holds(next)) return next;
  }
  return -1;
}

}  // namespace tintaro
