// Fast hit testing of a level's regions: a coarse grid over the picture that lists, per cell, the
// regions whose box touches the cell, in file order. A look-up gives exactly what walking every
// region in file order gives (the first region that holds the pixel), but only tests the few
// candidates of one cell. Built once per loaded level. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "coloring/level_file_data.h"

namespace tintaro {

class RegionGrid {
 public:
  // Whether the pixel lies in the region's box and in one of its runs. Tolerates runs lists that
  // do not match the box (they never hold the pixel then).
  static bool IsPixelInRegion(const Region& region, int x, int y);
  // The walk the grid replaces: the first region in file order that holds the pixel, or -1.
  static int FindByWalk(const LevelFileData& data, int x, int y);

  RegionGrid() = default;
  explicit RegionGrid(const LevelFileData& data) { Build(data); }

  void Build(const LevelFileData& data);
  // Index in `data.regions` of the first region in file order that holds (x, y), or -1. `data`
  // must be the level the grid was built from.
  int Find(const LevelFileData& data, int x, int y) const;

  // Diagnostics.
  int CellSize() const { return 1 << cellShift_; }
  std::size_t CandidateCount() const { return candidates_.size(); }

 private:
  // A region whose box covers more cells than this is not listed per cell but on the list of
  // large regions, which every look-up inside the grid checks too; this keeps the grid's size
  // proportional to the number of regions whatever their boxes.
  static constexpr std::int64_t kMaxCellsPerRegion = 64;
  // Cells per side at most; the cell side is the smallest power of two that keeps within it.
  static constexpr int kMaxCellsPerSide = 256;

  int cellShift_ = 4;
  int columns_ = 0;
  int rows_ = 0;
  // Cell c lists candidates_[cellStart_[c] .. cellStart_[c + 1]), ascending region index.
  std::vector<std::uint32_t> cellStart_;
  std::vector<std::int32_t> candidates_;
  // Regions listed for no cell, ascending: too large, or reaching outside the grid's area.
  std::vector<std::int32_t> large_;
  // Regions whose box reaches outside the grid's area, ascending: the only ones that can hold a
  // pixel outside it.
  std::vector<std::int32_t> outside_;
};

}  // namespace tintaro
