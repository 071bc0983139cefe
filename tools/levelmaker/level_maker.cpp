/*
 * Turns a segmentation, which gives a region id or line art for each pixel, into a playable level,
 * writes it to a folder and can draw it back as a picture. Region statistics, indexed by region
 * id, are the shared state: bounds and sums come first, then the number squares, which decide
 * whether small regions are merged and the statistics rebuilt. Runs are collected next, then
 * shapes are packed and drawn into atlases from those runs. Labels count rows downwards from the
 * top, while level data counts y upwards, so y = height - 1 - row wherever the two meet.
 */
#include "level_maker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "coloring/level_file_format.h"
#include "coloring/level_file_writer.h"
#include "coloring/level_thumbnail_map.h"

namespace tintaro::levelmaker {

namespace {

// What is measured about one region, in rows counted from the top. A side of 0 means that no
// square has been found yet.
struct RegionStats {
  // The starting bounds are inverted, so the first pixel of a region sets both ends.
  int minX = 1 << 30, maxX = -1, minRow = 1 << 30, maxRow = -1;
  // The sums need 64 bits: a region of 2000 x 2000 pixels already gives a sumX of about
  // 4,000,000,000.
  std::int64_t area = 0, sumX = 0, sumRow = 0;
  // Largest inscribed square: side and bottom-right corner (image coordinates).
  int side = 0, squareX = 0, squareRow = 0;
  // Squared distance from the square's centre to the centre of mass; it has a meaning only once
  // side is above 0.
  double squareDistance = 0;
};

// Adds to what is in stats, so the caller passes fresh entries, one per region id. It has to
// finish before the square search, which reads the final bounds and centre of mass. Negative
// labels belong to no region and are skipped.
void GatherStats(const Segmentation& seg, std::vector<RegionStats>& stats) {
  for (int row = 0; row < seg.height; ++row) {
    const std::int32_t* line = &seg.labels[static_cast<size_t>(row) * seg.width];
    for (int x = 0; x < seg.width; ++x) {
      const std::int32_t id = line[x];
      if (id < 0) continue;
      RegionStats& s = stats[id];
      s.minX = std::min(s.minX, x);
      s.maxX = std::max(s.maxX, x);
      s.minRow = std::min(s.minRow, row);
      s.maxRow = std::max(s.maxRow, row);
      ++s.area;
      s.sumX += x;
      s.sumRow += row;
    }
  }
}

// The largest square of one region's pixels ending at each pixel (the classic dynamic programme,
// with neighbours counted only when they belong to the same region). Among equal squares the one
// nearest the region's centre of mass holds the number. With `drawnOnly`, the last column and
// the top row of each region's box do not count: the picture view's quads, which span minX..maxX
// and minY..maxY, leave them to the line layer, and a number must not sit on a line.
void FindSquares(const Segmentation& seg, std::vector<RegionStats>& stats, bool drawnOnly) {
  const int w = seg.width;
  // Two rows are enough, because a square depends only on its left, upper and upper-left
  // neighbours.
  std::vector<std::uint16_t> previous(w, 0), current(w, 0);
  for (int row = 0; row < seg.height; ++row) {
    const std::int32_t* line = &seg.labels[static_cast<size_t>(row) * w];
    const std::int32_t* above = row > 0 ? line - w : nullptr;
    for (int x = 0; x < w; ++x) {
      const std::int32_t id = line[x];
      if (id < 0 || (drawnOnly && (x == stats[id].maxX || row == stats[id].minRow))) {
        // The buffers are swapped after each row, so this slot still holds an older row's value.
        // Without the zero, squares further right or below would grow across pixels that do not
        // count.
        current[x] = 0;
        continue;
      }
      // The id is compared again for each neighbour because the buffers hold sides without saying
      // whose they are. In a 3 x 3 block the last pixel sees 2, 2 and 2 and gets 3.
      int left = x > 0 && line[x - 1] == id ? current[x - 1] : 0;
      int up = above && above[x] == id ? previous[x] : 0;
      int diagonal = above && x > 0 && above[x - 1] == id ? previous[x - 1] : 0;
      const int side = 1 + std::min({left, up, diagonal});
      current[x] = static_cast<std::uint16_t>(side);
      RegionStats& s = stats[id];
      // An equal side goes on, since it may lie nearer to the centre of mass.
      if (side < s.side) continue;
      // The square ends at x, so its centre is half a side back: side 4 ending at x = 10 covers 7
      // to 10, centre 8.5.
      const double cx = x - (side - 1) / 2.0 - static_cast<double>(s.sumX) / s.area;
      const double cy = row - (side - 1) / 2.0 - static_cast<double>(s.sumRow) / s.area;
      const double distance = cx * cx + cy * cy;
      // At equal side and equal distance the square met first in scan order stays, so the result
      // is repeatable.
      if (side > s.side || distance < s.squareDistance) {
        s.side = side;
        s.squareX = x;
        s.squareRow = row;
        s.squareDistance = distance;
      }
    }
    std::swap(previous, current);
  }
}

void FindNumberSquares(const Segmentation& seg, std::vector<RegionStats>& stats) {
  // Copied before the first pass, because FindSquares compares with the side already stored and
  // the second pass must start from 0.
  std::vector<RegionStats> all(stats);
  FindSquares(seg, stats, true);
  // A region one pixel wide or tall has no drawn pixel: its number goes on its own pixels.
  bool anyEmpty = false;
  for (const RegionStats& s : stats)
    anyEmpty = anyEmpty || s.side == 0;
  if (!anyEmpty) return;
  FindSquares(seg, all, false);
  // Both copies have the same bounds and sums, so taking the whole entry changes only the square.
  for (size_t i = 0; i < stats.size(); ++i)
    if (stats[i].side == 0) stats[i] = all[i];
}

// Squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void DistanceLine(const float* f, int n, float* d, std::vector<int>& v, std::vector<float>& z) {
  // Builds the lower envelope of the parabolas f[p] + (q - p)^2: v holds their positions and z the
  // borders between them. n must be at least 1, and f and d must be separate buffers, because the
  // last loop still reads f at positions it has passed. v and z are scratch space the caller
  // reuses between lines.
  v.resize(n);
  z.resize(static_cast<size_t>(n) + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -1e30f;
  z[1] = 1e30f;
  for (int q = 1; q < n; ++q) {
    float sq;
    while (true) {
      const int p = v[k];
      // Where the parabolas of p and q cross. With f = 0 at both 0 and 3 this is 9 / 6 = 1.5, so
      // positions 0 and 1 take their distance from 0, and 2 and 3 from 3.
      sq = ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) /
           (2.0f * (q - p));
      // A crossing at or before the start of the last parabola means that one is nowhere the
      // lowest, so it is dropped and the one before it is tried.
      if (sq > z[k] || k == 0) break;
      --k;
    }
    if (sq <= z[k] && k == 0) {
      v[0] = q;
      z[0] = -1e30f;
      z[1] = 1e30f;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = sq;
    z[k + 1] = 1e30f;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    // The borders rise with k, so k only moves forward and the whole line takes linear time.
    while (z[k + 1] < q)
      ++k;
    const float dq = static_cast<float>(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

// Moves a number to its region's pole of inaccessibility (the pixel farthest from the outline)
// when the largest square's centre lies less than 3/4 as deep inside, and the square that fits
// at the pole is at least 70 % of the largest and still tappable: a number in the visual middle
// of a region reads better than one pushed into a side lobe where the largest square lies.
void PlaceNumbersAtPoles(const Segmentation& seg, std::vector<RegionStats>& stats, int minSide) {
  const int w = seg.width, h = seg.height;
  // Distances from line art and from outside the picture (a one-pixel border of seeds).
  const int pw = w + 2, ph = h + 2;
  // Finite on purpose: with infinity, subtracting two far values in DistanceLine would give NaN.
  constexpr float kFar = 1e20f;
  // The zero border makes a pixel on the picture's edge lie at distance 1. It also puts a seed in
  // every column, so no far value is left after the first pass.
  std::vector<float> grid(static_cast<size_t>(pw) * ph, 0.0f);
  // Only line art is a seed. A neighbouring region that touches without a line between does not
  // shorten the distance, which is why fits() below checks the labels too.
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x)
      grid[static_cast<size_t>(row + 1) * pw + x + 1] =
          seg.labels[static_cast<size_t>(row) * w + x] >= 0 ? kFar : 0.0f;
  std::vector<int> v;
  std::vector<float> z, line(std::max(pw, ph)), out(std::max(pw, ph));
  // Columns first, then rows over their results: squared distances add up per axis, so two
  // one-dimensional passes give the exact two-dimensional distance.
  for (int x = 0; x < pw; ++x) {
    for (int row = 0; row < ph; ++row)
      line[row] = grid[static_cast<size_t>(row) * pw + x];
    DistanceLine(line.data(), ph, out.data(), v, z);
    for (int row = 0; row < ph; ++row)
      grid[static_cast<size_t>(row) * pw + x] = out[row];
  }
  for (int row = 0; row < ph; ++row) {
    float* r = &grid[static_cast<size_t>(row) * pw];
    DistanceLine(r, pw, out.data(), v, z);
    // The result goes through a second buffer since DistanceLine cannot work in place. out may be
    // longer than a row, so only pw values are copied.
    std::copy(out.begin(), out.begin() + pw, r);
  }
  // The best pixel so far for one region. Distance is squared, and -1 means that no pixel
  // qualified.
  struct Pole {
    float distance = -1;
    double centre = 0;
    int x = 0, row = 0;
  };
  std::vector<Pole> poles(stats.size());
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::int32_t id = seg.labels[static_cast<size_t>(row) * w + x];
      if (id < 0) continue;
      const RegionStats& s = stats[id];
      // The same column and row that FindSquares leaves out with drawnOnly, so a pole is not put
      // on a pixel the quad does not draw.
      if (x == s.maxX || row == s.minRow) continue;
      const float d = grid[static_cast<size_t>(row + 1) * pw + x + 1];
      Pole& pole = poles[id];
      if (d < pole.distance) continue;
      const double cx = x - static_cast<double>(s.sumX) / s.area;
      const double cy = row - static_cast<double>(s.sumRow) / s.area;
      const double centre = cx * cx + cy * cy;
      // Among equally deep pixels, as along the middle of a long bar, the one nearest the centre
      // of mass wins.
      if (d > pole.distance || centre < pole.centre) pole = {d, centre, x, row};
    }
  // Tells whether a square around (cx, crow) holds only this region's drawn pixels. An even side
  // has its extra pixel to the right and below: side 4 covers cx - 1 to cx + 2. The bounds test
  // comes first and keeps the label reads inside the picture.
  auto fits = [&](std::int32_t id, int cx, int crow, int side) {
    const RegionStats& s = stats[id];
    const int x0 = cx - (side - 1) / 2, row0 = crow - (side - 1) / 2;
    if (x0 < 0 || row0 <= s.minRow || x0 + side - 1 >= s.maxX || row0 + side - 1 >= h) return false;
    for (int row = row0; row < row0 + side; ++row)
      for (int x = x0; x < x0 + side; ++x)
        if (seg.labels[static_cast<size_t>(row) * w + x] != id) return false;
    return true;
  };
  for (size_t id = 0; id < stats.size(); ++id) {
    RegionStats& s = stats[id];
    const Pole& pole = poles[id];
    // A region without drawn pixels has no pole and keeps the square found on its own pixels.
    if (pole.distance <= 0) continue;
    // The largest square already sits near the middle: keep it.
    const int squareCentreX = s.squareX - s.side + 1 + (s.side - 1) / 2;
    const int squareCentreRow = s.squareRow - s.side + 1 + (s.side - 1) / 2;
    // The added ones step over the border of seeds around the grid.
    const float atSquare = grid[static_cast<size_t>(squareCentreRow + 1) * pw + squareCentreX + 1];
    // The factor is squared because the distances are. With a pole 10 pixels deep (100), a square
    // centre 7.5 pixels deep (56.25) is good enough to stay.
    if (atSquare >= pole.distance * 0.75f * 0.75f) continue;
    // The square centred on the pole whose corners stay nearer than the outline.
    const double reach = std::sqrt(pole.distance);
    // A corner lies half a side times the square root of 2 from the centre. For a reach of 10,
    // 9.99 / 1.414 rounds down to 7, so the side is 15 and its corners are 9.9 away. The 0.01
    // keeps a corner from landing exactly on the outline.
    int side = std::max(1, 2 * static_cast<int>(std::floor((reach - 0.01) / std::sqrt(2.0))) + 1);
    // 70 % rounded up: a largest side of 11 asks for 8.
    const int wanted = std::max(minSide, (s.side * 7 + 9) / 10);
    if (side < wanted) continue;
    side = std::min(side, s.side);
    // The distance ignores touching regions and the undrawn column and row, so the square may
    // still have to shrink before it fits.
    while (side >= wanted && !fits(static_cast<std::int32_t>(id), pole.x, pole.row, side))
      --side;
    if (side < wanted) continue;
    s.side = side;
    // Stored as a bottom-right corner like the squares from FindSquares, so that the centre worked
    // out from it later is the pole itself.
    s.squareX = pole.x - (side - 1) / 2 + side - 1;
    s.squareRow = pole.row - (side - 1) / 2 + side - 1;
  }
}

// Runs along rows (x ranges) or columns (y ranges), each region's lines in its own orientation.
void CollectRuns(const Segmentation& seg, LevelFileData& data) {
  // Region ids must equal their index and the labels, and bounds and pixelsByX must be set
  // already, because they decide the number of lists and where each run goes.
  const int w = seg.width, h = seg.height;
  bool anyByX = false;
  // Collected as lists first, then stored in each region's encoding.
  std::vector<std::vector<PixelLine>> lines(data.regions.size());
  for (Region& region : data.regions) {
    lines[region.id].assign(
        static_cast<size_t>(region.pixelsByX ? region.bounds.Width() : region.bounds.Height()),
        PixelLine{});
    anyByX = anyByX || region.pixelsByX;
  }
  const auto store = [&] {
    for (Region& region : data.regions)
      region.pixelsInRegion = lines[region.id];
  };
  for (int row = 0; row < h; ++row) {
    const std::int32_t* line = &seg.labels[static_cast<size_t>(row) * w];
    // Rows are read from the top, so a region's lists are filled from its highest y down; indexing
    // by y - minY still puts them in rising order.
    const int y = h - 1 - row;
    int x = 0;
    while (x < w) {
      const std::int32_t id = line[x];
      int end = x;
      while (end + 1 < w && line[end + 1] == id)
        ++end;
      if (id >= 0) {
        Region& region = data.regions[id];
        // Both ends of a run are inclusive, so a single pixel is stored as {x, x}.
        if (!region.pixelsByX) lines[id][y - region.bounds.minY].push_back({x, end});
      }
      x = end + 1;
    }
  }
  // The column scan is needed only when some region stores its pixels by x.
  if (!anyByX) return store();
  for (int x = 0; x < w; ++x) {
    int y = 0;
    while (y < h) {
      // Row h - 1 - y holds picture y, and row h - 2 - end in the loop below holds y = end + 1.
      const std::int32_t id = seg.labels[static_cast<size_t>(h - 1 - y) * w + x];
      int end = y;
      while (end + 1 < h && seg.labels[static_cast<size_t>(h - 2 - end) * w + x] == id)
        ++end;
      if (id >= 0) {
        Region& region = data.regions[id];
        if (region.pixelsByX) lines[id][x - region.bounds.minX].push_back({y, end});
      }
      y = end + 1;
    }
  }
  store();
}

// The atlas and the top-left corner of one shape in it, with y counted downwards.
struct Placement {
  int atlas = 0, x = 0, y = 0;
};

// Shelf packing, tallest shapes first, into atlases `width` wide (at most `maxSize` tall).
void PackShelves(const LevelFileData& data, const std::vector<int>& order, int width, int maxSize,
                 int gap, std::vector<Placement>& placements,
                 std::vector<std::pair<int, int>>& sizes) {
  // Needs every shape to fit an empty atlas with its gaps and width to be at least the widest
  // shape plus two gaps; PackAtlases ensures both. Otherwise a shape would be placed past the
  // edge.
  placements.assign(data.regions.size(), {});
  sizes.clear();
  int atlas = 0, x = gap, y = gap, shelfHeight = 0;
  auto closeAtlas = [&](int usedHeight) {
    // The height is rounded up to a multiple of 4, so 101 becomes 104, but never goes above
    // maxSize.
    sizes.emplace_back(width, std::min(maxSize, (usedHeight + 3) / 4 * 4));
  };
  for (int id : order) {
    const RegionBounds& b = data.regions[id].bounds;
    if (x + b.Width() + gap > width) {
      x = gap;
      y += shelfHeight + gap;
      shelfHeight = 0;
    }
    // With the tallest shapes first, a shape that joins a started shelf is no higher than that
    // shelf. Only one that has just opened a new shelf can fail here, so y is already the height
    // used by the finished shelves.
    if (y + b.Height() + gap > maxSize) {
      closeAtlas(y);
      ++atlas;
      x = gap;
      y = gap;
      shelfHeight = 0;
    }
    placements[id] = {atlas, x, y};
    x += b.Width() + gap;
    shelfHeight = std::max(shelfHeight, b.Height());
  }
  closeAtlas(y + shelfHeight + gap);
}

// Tries a few atlas widths and keeps the packing with the fewest atlases, then the least area.
bool PackAtlases(const LevelFileData& data, const MakeOptions& options,
                 std::vector<Placement>& placements, std::vector<std::pair<int, int>>& sizes,
                 std::string& error) {
  const int gap = std::max(0, options.atlasGap);
  const int maxSize = options.atlasMaxSize;
  std::vector<int> order(data.regions.size());
  std::int64_t totalArea = 0;
  int widest = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<int>(i);
    const RegionBounds& b = data.regions[i].bounds;
    // Checked before any packing, since PackShelves has no way to refuse a shape.
    if (b.Width() + 2 * gap > maxSize || b.Height() + 2 * gap > maxSize) {
      error = "region " + std::to_string(i) + " is " + std::to_string(b.Width()) + "x" +
              std::to_string(b.Height()) + " pixels, too large for an atlas of at most " +
              std::to_string(maxSize) + " pixels; use a smaller picture";
      return false;
    }
    totalArea += static_cast<std::int64_t>(b.Width() + gap) * (b.Height() + gap);
    widest = std::max(widest, b.Width() + 2 * gap);
  }
  // Equal shapes keep their id order, so the same level gives the same atlases each time.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const RegionBounds &ba = data.regions[a].bounds, &bb = data.regions[b].bounds;
    return ba.Height() != bb.Height() ? ba.Height() > bb.Height() : ba.Width() > bb.Width();
  });
  // The side of a square that would hold the shapes with 5 % to spare: an area of 1,000,000 gives
  // 1024. It is raised to the widest shape if needed.
  const int smallest =
      std::max(widest, std::min(maxSize, static_cast<int>(std::sqrt(totalArea * 1.05))));
  std::int64_t bestArea = -1;
  size_t bestCount = 0;
  std::vector<Placement> tryPlacements;
  std::vector<std::pair<int, int>> trySizes;
  for (int step = 0; step <= 8; ++step) {
    // Nine widths spread evenly up to maxSize: from 1024 to 2048 they are 1024, 1152 and so on.
    const int width = std::min(maxSize, smallest + (maxSize - smallest) * step / 8);
    PackShelves(data, order, width, maxSize, gap, tryPlacements, trySizes);
    std::int64_t area = 0;
    for (const auto& [w, h] : trySizes)
      area += static_cast<std::int64_t>(w) * h;
    // A tie keeps the earlier, narrower packing.
    if (bestArea < 0 || trySizes.size() < bestCount ||
        (trySizes.size() == bestCount && area < bestArea)) {
      bestArea = area;
      bestCount = trySizes.size();
      placements = tryPlacements;
      sizes = trySizes;
    }
  }
  return true;
}

// Draws the shapes in white, so that the colour can be applied when the level is shown, and fills
// in each region's atlas index and texture coordinates. It reads the runs, so CollectRuns must
// have finished.
void DrawShapes(LevelFileData& data, const std::vector<Placement>& placements,
                const std::vector<std::pair<int, int>>& sizes, std::vector<RgbaImage>& atlases) {
  atlases.clear();
  for (const auto& [w, h] : sizes)
    atlases.emplace_back(w, h);
  for (Region& region : data.regions) {
    const Placement& p = placements[region.id];
    RgbaImage& atlas = atlases[p.atlas];
    const RegionBounds& b = region.bounds;
    // Shape pixel (x, y) goes to atlas column p.x + x - minX and row p.y + maxY - y: upright.
    size_t i = 0;
    for (const PixelRunSpan runs : region.pixelsInRegion) {
      const size_t line = i++;
      for (const PixelRun run : runs) {
        for (int t = run[0]; t <= run[1]; ++t) {
          // The line index is a column for regions stored by x and a row for the others; t runs
          // along the other axis.
          const int x = region.pixelsByX ? b.minX + static_cast<int>(line) : t;
          const int y = region.pixelsByX ? t : b.minY + static_cast<int>(line);
          std::uint8_t* px = atlas.At(p.x + x - b.minX, p.y + b.maxY - y);
          px[0] = px[1] = px[2] = px[3] = 255;
        }
      }
    }
    // One atlas texel per picture pixel: the quad edge at minX is the left edge of the shape's
    // first column and the edge at maxX the left edge of its last; v grows upwards from the
    // atlas's bottom row, like picture y.
    const float aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
    region.atlasIndex = p.atlas;
    // A shape 10 wide and 5 high at (2, 2) in a 100 x 100 atlas gets u 0.02 to 0.11 and v 0.93 to
    // 0.97. That spans columns 2 to 10 and rows 3 to 6, leaving out the last column and the top
    // row.
    region.atlasUvs = {
        static_cast<float>(p.x) / aw, 1.0f - static_cast<float>(p.y + b.Height()) / ah,
        static_cast<float>(p.x + b.Width() - 1) / aw, 1.0f - static_cast<float>(p.y + 1) / ah};
  }
}

// A region whose number square is below the tappable size joins a tappable region across the
// line art around it (the one of the most similar colour among those within a few line widths,
// ties: the one met most often), taking that region's colour: tapping either part fills both.
// With no such region near, it becomes line art. Colours no region uses any more leave the
// palette. False when nothing changed.
bool AbsorbUntappable(Segmentation& seg, const std::vector<RegionStats>& stats, int minSide) {
  const int w = seg.width, h = seg.height;
  const size_t count = stats.size();
  std::vector<bool> small(count, false);
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    small[i] = stats[i].side < minSide;
    any = any || small[i];
  }
  if (!any) return false;
  // How many pixels a walk may take beyond the first line pixel: an outline 3 wide gives 11.
  const int reach = std::max(4, seg.outlineWidth * 3 + 2);
  // Counts the walks from a small region to a tappable one, with the small region's id in the
  // upper 32 bits of the key and the other's in the lower.
  std::unordered_map<std::uint64_t, int> hits;
  static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::int32_t id = seg.labels[static_cast<size_t>(row) * w + x];
      if (id < 0 || !small[id]) continue;
      for (const auto& step : kSteps) {
        int nx = x + step[0], ny = row + step[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        // A walk starts only where the region borders line art; neighbours that touch directly are
        // not counted.
        if (seg.labels[static_cast<size_t>(ny) * w + nx] != kLinePixel) continue;
        for (int k = 0; k < reach; ++k) {
          nx += step[0];
          ny += step[1];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) break;
          const std::int32_t other = seg.labels[static_cast<size_t>(ny) * w + nx];
          if (other == kLinePixel) continue;
          if (other != id && !small[other])
            ++hits[(static_cast<std::uint64_t>(id) << 32) | static_cast<std::uint32_t>(other)];
          // The first region met ends the walk, even if it is the same region or another small
          // one, so nothing is joined across a third region.
          break;
        }
      }
    }
  // Squared difference over the three colour channels, at most 195,075, which fits an int.
  auto distance = [&](int a, int b) {
    const std::uint32_t ca = seg.palette[seg.regionColor[a]], cb = seg.palette[seg.regionColor[b]];
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((ca >> shift) & 0xff) - static_cast<int>((cb >> shift) & 0xff);
      sum += d * d;
    }
    return sum;
  };
  std::vector<std::int32_t> target(count, kLinePixel);
  std::vector<int> targetHits(count, 0);
  std::vector<std::pair<std::uint64_t, int>> sorted(hits.begin(), hits.end());
  // The hash map's order is unspecified. Sorting by key makes the choice repeatable and lets the
  // lower id win a complete tie.
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [pair, n] : sorted) {
    const auto a = static_cast<std::int32_t>(pair >> 32);
    const auto b = static_cast<std::int32_t>(pair & 0xffffffffu);
    if (target[a] == kLinePixel || distance(a, b) < distance(a, target[a]) ||
        (distance(a, b) == distance(a, target[a]) && n > targetHits[a])) {
      target[a] = b;
      targetHits[a] = n;
    }
  }
  // Kept regions are numbered without gaps. If 1 of the regions 0, 1 and 2 joins 2, the new ids
  // are 0, 1 and 1.
  std::vector<std::int32_t> newId(count, kLinePixel);
  std::vector<int> keptColor;
  for (size_t i = 0; i < count; ++i) {
    if (small[i]) continue;
    newId[i] = static_cast<std::int32_t>(keptColor.size());
    keptColor.push_back(seg.regionColor[i]);
  }
  // A separate loop, because a target may have a higher id than the region joining it and must
  // have its new number first.
  for (size_t i = 0; i < count; ++i)
    if (small[i] && target[i] != kLinePixel) newId[i] = newId[target[i]];
  for (std::int32_t& label : seg.labels)
    if (label >= 0) label = newId[label];
  // Moves the remaining colours together in their old order: if colour 1 of 0 to 3 is unused, 2
  // and 3 become 1 and 2.
  std::vector<int> newColor(seg.palette.size(), -1);
  std::vector<std::uint32_t> palette;
  for (size_t c = 0; c < seg.palette.size(); ++c) {
    if (std::find(keptColor.begin(), keptColor.end(), static_cast<int>(c)) == keptColor.end())
      continue;
    newColor[c] = static_cast<int>(palette.size());
    palette.push_back(seg.palette[c]);
  }
  for (int& color : keptColor)
    color = newColor[color];
  seg.palette = std::move(palette);
  seg.regionColor = std::move(keptColor);
  // Region ids have changed here, so statistics gathered earlier no longer match the labels.
  return true;
}

}  // namespace

int TappableSide(int imageWidth, int imageHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return 1;
  const double fit = std::min({1000.0 / imageWidth, 1000.0 / imageHeight, 1.0});
  return static_cast<int>(std::ceil(kTappableUnits / (1 + 2 * fit)));
}

bool MakeLevel(const RgbaImage& picture, const MakeOptions& options, MadeLevel& out,
               std::string& error) {
  const auto start = std::chrono::steady_clock::now();
  Segmentation seg;
  if (!Segment(picture, options.segment, seg, error)) return false;
  if (!MakeLevelFromSegmentation(std::move(seg), options, out, error)) return false;
  // Replaces the time set by the inner call, so that segmentation is included.
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

// Takes the segmentation by value because merging rewrites its labels and palette. When it returns
// false, out may be partly filled and must not be used.
bool MakeLevelFromSegmentation(Segmentation seg, const MakeOptions& options, MadeLevel& out,
                               std::string& error) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<RegionStats> stats(seg.regionColor.size());
  GatherStats(seg, stats);
  FindNumberSquares(seg, stats);
  // One round is enough: a kept region only gains pixels, so its square cannot shrink below the
  // limit. A minimum side of 0 turns merging off.
  if (options.segment.minRegionSide > 0 &&
      AbsorbUntappable(seg, stats, options.segment.minRegionSide)) {
    // Rebuilt from empty entries, since ids have moved and a merged region's box now spans its
    // separate parts.
    stats.assign(seg.regionColor.size(), RegionStats{});
    GatherStats(seg, stats);
    FindNumberSquares(seg, stats);
  }
  if (options.numbersAtPoles) PlaceNumbersAtPoles(seg, stats, options.segment.minRegionSide);
  const size_t count = seg.regionColor.size();
  // Tested after merging, which can turn the last regions into line art.
  if (count == 0) {
    error = "the picture yields no region big enough to tap";
    return false;
  }

  LevelFileData& data = out.data;
  data = LevelFileData{};
  data.imageWidth = seg.width;
  data.imageHeight = seg.height;
  for (std::uint32_t c : seg.palette)
    data.colors.push_back(
        {((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f, 1.0f});
  data.regions.resize(count);
  out.regionArea.resize(count);
  const int h = seg.height;
  for (size_t i = 0; i < count; ++i) {
    const RegionStats& s = stats[i];
    Region& region = data.regions[i];
    region.id = static_cast<int>(i);
    region.colorIndex = seg.regionColor[i];
    // Flipping swaps the ends: with a height of 100, rows 10 to 19 become y 80 to 89.
    region.bounds = RegionBounds(s.minX, h - 1 - s.maxRow, s.maxX, h - 1 - s.minRow);
    region.pixelsByX = level_file::PixelsByX(region.bounds.Width(), region.bounds.Height());
    region.numberSize = s.side;
    // The centre pixel, worked out from the bottom-right corner. A side of 4 ending at 10 starts
    // at 7 and gives 8, the left one of the two middle pixels.
    region.numberX = s.squareX - s.side + 1 + (s.side - 1) / 2;
    region.numberY = h - 1 - (s.squareRow - s.side + 1 + (s.side - 1) / 2);
    out.regionArea[i] = static_cast<int>(s.area);
  }
  // From here the order matters: runs need the bounds set above, and drawing needs both the runs
  // and the placements.
  CollectRuns(seg, data);
  std::vector<Placement> placements;
  std::vector<std::pair<int, int>> sizes;
  if (!PackAtlases(data, options, placements, sizes, error)) return false;
  DrawShapes(data, placements, sizes, out.atlases);
  data.atlases = static_cast<int>(out.atlases.size());
  out.outlineWidth = seg.outlineWidth;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

// Two lines, the id and then the asset path, without a newline at the end.
std::string DescriptorText(const std::string& id, const std::string& assetPath) {
  return id + "\n" + assetPath;
}

// Stops at the first failure and leaves the files already written in place, so a false result can
// mean a mixed folder.
bool WriteLevelFolder(const MadeLevel& level, const std::string& folder, const std::string& id,
                      const std::string& assetPath, const MakeOptions& options,
                      std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": cannot create the folder: " + ec.message();
    return false;
  }
  std::string bytes;
  if (!EncodeLevelFile(level.data, bytes, &error)) return false;
  if (!WriteFileBytes(folder + "/bytes.bytes", bytes.data(), bytes.size(), error)) return false;
  // Atlases left over from an earlier, larger version of the level would be served stale.
  for (int n = static_cast<int>(level.atlases.size());; ++n) {
    const std::string stale = folder + "/atlas_" + std::to_string(n) + ".png";
    // Atlases are numbered without gaps, so the first number with no file ends the search.
    if (!std::filesystem::remove(stale, ec)) break;
  }
  for (size_t n = 0; n < level.atlases.size(); ++n) {
    if (!WritePngFile(folder + "/atlas_" + std::to_string(n) + ".png", level.atlases[n], error,
                      options.fastPng))
      return false;
  }
  // The region map thumbnail the library cells draw (coloring/level_thumbnail_map.h).
  RegionThumbnail map = MakeRegionThumbnail(level.data);
  RgbaImage thumbnail;
  thumbnail.width = map.width;
  thumbnail.height = map.height;
  thumbnail.pixels = std::move(map.rgba);
  if (!WritePngFile(folder + "/thumb.png", thumbnail, error, false)) return false;
  const std::string descriptor = DescriptorText(id, assetPath);
  if (!WriteFileBytes(folder + "/descriptor.txt", descriptor.data(), descriptor.size(), error))
    return false;
  // Finds the region with the smallest number square, the first one on a tie; -1 stands for a
  // level without regions, whose summary then has no such entry.
  int smallest = -1;
  for (size_t i = 0; i < level.data.regions.size(); ++i) {
    if (smallest < 0 || level.data.regions[i].numberSize < level.data.regions[smallest].numberSize)
      smallest = static_cast<int>(i);
  }
  // The ordered type writes the keys in the order they are added, which keeps the file's layout
  // stable.
  nlohmann::ordered_json summary;
  summary["id"] = id;
  summary["assetPath"] = assetPath;
  summary["imageWidth"] = level.data.imageWidth;
  summary["imageHeight"] = level.data.imageHeight;
  summary["regions"] = level.data.regions.size();
  summary["colors"] = level.data.colors.size();
  summary["atlases"] = level.data.atlases;
  summary["outlineWidth"] = level.outlineWidth;
  if (smallest >= 0) {
    summary["smallestRegion"] = {{"id", smallest},
                                 {"pixels", level.regionArea[smallest]},
                                 {"numberSize", level.data.regions[smallest].numberSize}};
  }
  const std::string text = summary.dump(2) + "\n";
  return WriteFileBytes(folder + "/summary.json", text.data(), text.size(), error);
}

// Draws the level from its atlases and texture coordinates alone, without the runs, so a wrong
// placement or coordinate shows in the result. Regions are white, or their palette colour when
// filled is set.
RgbaImage RenderLevel(const LevelFileData& data, const std::vector<RgbaImage>& atlases,
                      bool filled) {
  RgbaImage out(data.imageWidth, data.imageHeight, 0x000000ffu);
  for (const Region& region : data.regions) {
    if (region.atlasIndex < 0 || region.atlasIndex >= static_cast<int>(atlases.size())) continue;
    const RgbaImage& atlas = atlases[region.atlasIndex];
    const RegionBounds& b = region.bounds;
    const int qw = b.maxX - b.minX, qh = b.maxY - b.minY;
    // The quad runs from minX to maxX without the last column, so a region one pixel wide or tall
    // has no area, and skipping it also avoids dividing by 0 below.
    if (qw <= 0 || qh <= 0) continue;
    std::uint8_t color[3] = {255, 255, 255};
    if (filled && region.colorIndex >= 0 &&
        region.colorIndex < static_cast<int>(data.colors.size())) {
      const LevelColor& c = data.colors[region.colorIndex];
      color[0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
      color[1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
      color[2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
    }
    const auto& uv = region.atlasUvs;
    // Sample at each covered picture pixel's centre, as a rasteriser does.
    for (int y = b.minY; y < b.maxY; ++y) {
      // For a shape 5 high at atlas row 2 of 100, the lowest pixel gives v = 0.93 + 0.5 / 4 * 0.04
      // = 0.935, which is atlas row 6, the shape's bottom row.
      const double v = uv[1] + (y + 0.5 - b.minY) / qh * (uv[3] - uv[1]);
      const int ty = static_cast<int>(std::floor((1.0 - v) * atlas.height));
      if (ty < 0 || ty >= atlas.height) continue;
      for (int x = b.minX; x < b.maxX; ++x) {
        const double u = uv[0] + (x + 0.5 - b.minX) / qw * (uv[2] - uv[0]);
        const int tx = static_cast<int>(std::floor(u * atlas.width));
        if (tx < 0 || tx >= atlas.width) continue;
        // Boxes of different regions can overlap, so pixels outside the shape must leave what is
        // already drawn.
        if (atlas.At(tx, ty)[3] < 128) continue;
        const int row = data.imageHeight - 1 - y;
        if (x < 0 || row < 0 || x >= out.width || row >= out.height) continue;
        std::uint8_t* p = out.At(x, row);
        p[0] = color[0];
        p[1] = color[1];
        p[2] = color[2];
      }
    }
  }
  return out;
}

}  // namespace tintaro::levelmaker
