/*
 * Shrinks a level to a small map in which each pixel stands for one square box of picture pixels.
 * MakeRegionThumbnail picks the box size and feeds each region's pixel runs to a MapBuilder, which
 * counts the pixels per box. EndRegion must follow the last run of a region, because it folds that
 * region's counts into the totals and decides whether the region now leads a box. Finish then
 * turns the leading region and the covered share of each box into RGBA bytes.
 */
#include "coloring/level_thumbnail_map.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

namespace {

// Adds the runs of one region, box by box, and then lets it claim the boxes it covers most.
class MapBuilder {
 public:
  MapBuilder(int width, int height, int box)
      : w_(width),
        h_(height),
        k_(box),
        tw_((width + box - 1) / box),
        th_((height + box - 1) / box),
        covered_(Size()),
        best_(Size()),
        current_(Size()),
        bestRegion_(Size(), -1) {}

  int MapWidth() const { return tw_; }
  int MapHeight() const { return th_; }

  // Picture pixels x0..x1 of row y (y upwards).
  void AddRow(std::int64_t y, std::int64_t x0, std::int64_t x1) {
    if (y < 0 || y >= h_) return;
    // Clipping comes before the divisions, so they work on non-negative numbers only. A run wholly
    // outside the picture ends up with x0 > x1 and is dropped.
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, w_ - 1);
    if (x0 > x1) return;
    // The map starts at the top while y grows upwards, hence the flip: with h_ = 10 and k_ = 4, y
    // = 9 falls in map row 0 and y = 0 in row 2.
    const std::size_t row = static_cast<std::size_t>((h_ - 1 - y) / k_) * tw_;
    // Splits the run at box borders. With k_ = 4, pixels 3..9 add 1 to box 0, 4 to box 1 and 2 to
    // box 2.
    for (std::int64_t tx = x0 / k_; tx <= x1 / k_; ++tx)
      Add(row + static_cast<std::size_t>(tx),
          std::min(x1, tx * k_ + k_ - 1) - std::max(x0, tx * k_) + 1);
  }
  // Picture pixels y0..y1 of column x.
  void AddColumn(std::int64_t x, std::int64_t y0, std::int64_t y1) {
    if (x < 0 || x >= w_) return;
    y0 = std::max<std::int64_t>(y0, 0);
    y1 = std::min<std::int64_t>(y1, h_ - 1);
    if (y0 > y1) return;
    // Map rows count from the top.
    const std::int64_t r0 = h_ - 1 - y1, r1 = h_ - 1 - y0;
    // The flip swaps the ends: with h_ = 10, y 0..2 becomes rows 7..9 from the top, which for k_ =
    // 4 gives 1 pixel to map row 1 and 2 to map row 2.
    for (std::int64_t ty = r0 / k_; ty <= r1 / k_; ++ty)
      Add(static_cast<std::size_t>(ty) * tw_ + static_cast<std::size_t>(x / k_),
          std::min(r1, ty * k_ + k_ - 1) - std::max(r0, ty * k_) + 1);
  }
  void EndRegion(int region) {
    // Visits just the boxes this region reached, so a small region stays cheap on a large map.
    for (std::size_t i : touched_) {
      covered_[i] += current_[i];
      // The strict comparison leaves a tie with the region that came first in the level file.
      if (current_[i] > best_[i]) {
        best_[i] = current_[i];
        bestRegion_[i] = region;
      }
      // The next region counts from zero, and Add relies on that zero to notice a box it has not
      // listed yet.
      current_[i] = 0;
    }
    touched_.clear();
  }

  RegionThumbnail Finish() const {
    RegionThumbnail out;
    out.width = tw_;
    out.height = th_;
    out.rgba.resize(Size() * 4);
    for (int ty = 0; ty < th_; ++ty)
      for (int tx = 0; tx < tw_; ++tx) {
        const std::size_t i = static_cast<std::size_t>(ty) * tw_ + tx;
        // Boxes in the last column and row can stick out of the picture, so only their part inside
        // it counts as area.
        const std::uint64_t area = static_cast<std::uint64_t>(std::min(k_, w_ - tx * k_)) *
                                   static_cast<std::uint64_t>(std::min(k_, h_ - ty * k_));
        // Overlapping runs count a pixel more than once; the cap keeps alpha within 255.
        const std::uint64_t inside = std::min<std::uint64_t>(covered_[i], area);
        // A region beyond what 24 bits can name is left unnamed (drawn as line art).
        const std::int64_t label = bestRegion_[i] + 1;
        const std::uint32_t named =
            label > 0 && label <= 0xffffff ? static_cast<std::uint32_t>(label) : 0;
        std::uint8_t* px = &out.rgba[i * 4];
        px[0] = static_cast<std::uint8_t>(named >> 16);
        px[1] = static_cast<std::uint8_t>(named >> 8);
        px[2] = static_cast<std::uint8_t>(named);
        // Adding half the area rounds to nearest: 8 of 16 pixels give (2040 + 8) / 16 = 128.
        px[3] = named ? static_cast<std::uint8_t>((inside * 255 + area / 2) / area) : 0;
      }
    return out;
  }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(tw_) * static_cast<std::size_t>(th_); }
  void Add(std::size_t index, std::int64_t count) {
    // The callers add at least one pixel at a time, so a zero count means the first visit and an
    // index is listed once per region.
    if (current_[index] == 0) touched_.push_back(index);
    current_[index] += static_cast<std::uint64_t>(count);
  }

  // These are declared ahead of the vectors because members are initialised in declaration order
  // and Size() needs tw_ and th_.
  int w_, h_, k_, tw_, th_;
  // Pixel counts per box: covered_ sums the regions ended so far, best_ is the largest count from
  // a single region, and current_ belongs to the region being added.
  std::vector<std::uint64_t> covered_, best_, current_;
  std::vector<std::int32_t> bestRegion_;
  std::vector<std::size_t> touched_;
};

}  // namespace

RegionThumbnail MakeRegionThumbnail(const LevelFileData& data, int maxSide) {
  const int w = data.imageWidth, h = data.imageHeight;
  if (w <= 0 || h <= 0 || maxSide <= 0) return {};
  // Whole boxes of k x k picture pixels: every picture pixel counts in exactly one map pixel.
  const int k = (std::max(w, h) + maxSide - 1) / maxSide;
  // For a 1000 x 600 picture and maxSide 256, k is 1255 / 256 = 4 and the map is 250 x 150.
  MapBuilder map(w, h, k);
  for (std::size_t r = 0; r < data.regions.size(); ++r) {
    const Region& region = data.regions[r];
    const std::int64_t first = region.pixelsByX ? region.bounds.minX : region.bounds.minY;
    // Starts one before the first line because the loop advances on entry; a line without runs
    // still moves the position on.
    std::int64_t at = first - 1;
    for (const PixelRunSpan runs : region.pixelsInRegion) {
      ++at;
      for (const PixelRun run : runs) {
        if (region.pixelsByX)
          map.AddColumn(at, run[0], run[1]);
        else
          map.AddRow(at, run[0], run[1]);
      }
    }
    map.EndRegion(static_cast<int>(r));
  }
  return map.Finish();
}

}  // namespace tintaro
