/*
 * Turns a picture into numbered regions with a palette. Pixels become colour keys or line art,
 * near colours and small fragments are merged, the number of colours is limited, outlines are
 * drawn, and the areas that remain are labelled. All steps edit one array of keys in place, and
 * their order matters: merging needs areas that still touch, which the outlines end. Segment
 * starts from an image, while SegmentKeys enters after the colour merging with ready-made keys.
 * Ties are broken by colour, area or index, so the order of the hash maps does not reach the
 * result.
 */
#include "segmentation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace tintaro::levelmaker {

namespace {

// Squared distance in plain RGB, compared without a root. The largest value, black to white, is 3
// * 255 * 255 = 195075, below the 1 << 30 that the searches start from.
int ColorDistance2(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xff) - static_cast<int>((b >> 16) & 0xff);
  const int dg = static_cast<int>((a >> 8) & 0xff) - static_cast<int>((b >> 8) & 0xff);
  const int db = static_cast<int>(a & 0xff) - static_cast<int>(b & 0xff);
  return dr * dr + dg * dg + db * db;
}

// Union-find over run indices, used by LabelComponents to join runs of neighbouring rows into
// areas.
class DisjointSet {
 public:
  explicit DisjointSet(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  size_t Find(size_t i) {
    size_t root = i;
    while (parent_[root] != root)
      root = parent_[root];
    // The second walk points every member passed directly at the root, so later lookups are short.
    while (parent_[i] != root) {
      const size_t next = parent_[i];
      parent_[i] = root;
      i = next;
    }
    return root;
  }
  // The smaller index stays the root, so roots are the first-met members.
  void Union(size_t a, size_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (b < a) std::swap(a, b);
    parent_[b] = a;
  }

 private:
  std::vector<size_t> parent_;
};

// Keys: 0xRRGGBB for fills, kLineKey for line art.
std::vector<std::uint32_t> ClassifyPixels(const RgbaImage& image, int darkThreshold) {
  std::vector<std::uint32_t> keys(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::uint8_t* p = &image.pixels[i * 4];
    // Only the brightest channel counts, so a dark but saturated colour can stay a fill: at
    // threshold 64, 0x202020 is line art and 0x000080 is not.
    const int brightest = std::max({p[0], p[1], p[2]});
    keys[i] = brightest < darkThreshold
                  ? kLineKey
                  : (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
  return keys;
}

void RemapKeys(std::vector<std::uint32_t>& keys,
               const std::unordered_map<std::uint32_t, std::uint32_t>& map) {
  // Neighbouring pixels mostly share a colour, so the last lookup is remembered and the map is
  // asked only when the colour changes. Line art is skipped, so the starting value never matches a
  // fill. Colours not in the map stay as they are.
  std::uint32_t lastFrom = kLineKey, lastTo = kLineKey;
  for (std::uint32_t& key : keys) {
    if (key == kLineKey) continue;
    if (key != lastFrom) {
      lastFrom = key;
      auto it = map.find(key);
      lastTo = it == map.end() ? key : it->second;
    }
    key = lastTo;
  }
}

std::unordered_map<std::uint32_t, std::uint64_t> CountColors(
    const std::vector<std::uint32_t>& keys) {
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  for (std::uint32_t key : keys)
    if (key != kLineKey) ++counts[key];
  return counts;
}

// Nearly equal colours become the most frequent of them.
void MergeNearColors(std::vector<std::uint32_t>& keys, int distance) {
  if (distance <= 0) return;
  const auto counts = CountColors(keys);
  std::vector<std::pair<std::uint32_t, std::uint64_t>> sorted(counts.begin(), counts.end());
  // Commonest first, so that a frequent colour becomes the representative. Equal counts are
  // ordered by colour, because the order of the hash map is not fixed.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<std::uint32_t> representatives;
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  const int limit = distance * distance;
  for (const auto& [color, count] : sorted) {
    std::uint32_t target = color;
    // A colour is compared with representatives only, not with colours already merged, so a chain
    // of small steps cannot pull distant colours together. With distance 10 the limit is 100:
    // 0x101010 and 0x121212 differ by 12 and merge. The first representative within the limit
    // wins, which is the commonest and not necessarily the nearest.
    for (std::uint32_t rep : representatives) {
      if (ColorDistance2(rep, color) <= limit) {
        target = rep;
        break;
      }
    }
    if (target == color) representatives.push_back(color);
    if (target != color) map[color] = target;
  }
  if (!map.empty()) RemapKeys(keys, map);
}

// Side of the largest square inside each component (the classic dynamic programme over rows).
std::vector<int> InscribedSquares(const std::vector<std::int32_t>& comps, int n, int width,
                                  int height) {
  // Only the row above is needed, so two row buffers replace a full table. Component ids must lie
  // in 0..n-1, as LabelComponents makes them.
  std::vector<int> best(n, 0);
  std::vector<std::uint16_t> previous(width, 0), current(width, 0);
  for (int row = 0; row < height; ++row) {
    const std::int32_t* line = &comps[static_cast<size_t>(row) * width];
    const std::int32_t* above = row > 0 ? line - width : nullptr;
    for (int x = 0; x < width; ++x) {
      const std::int32_t c = line[x];
      const int left = x > 0 && line[x - 1] == c ? current[x - 1] : 0;
      const int up = above && above[x] == c ? previous[x] : 0;
      const int diagonal = above && x > 0 && above[x - 1] == c ? previous[x - 1] : 0;
      // The largest square with its lower right corner here is one more than the smallest of the
      // squares ending left, above and diagonally. With 2, 3 and 2 the side is 3; a neighbour of
      // another component counts as 0, so the side is 1.
      const int side = 1 + std::min({left, up, diagonal});
      current[x] = static_cast<std::uint16_t>(std::min(side, 65535));
      best[c] = std::max(best[c], side);
    }
    std::swap(previous, current);
  }
  return best;
}

// LongestBorder gives every neighbour colour distance 0, so that the border length decides;
// MostSimilar looks at the colour first.
enum class MergeRule { LongestBorder, MostSimilar };

// Areas smaller than `minArea` pixels, or whose largest inscribed square is below `minSide`,
// join a neighbour: the one with the longest shared border, or the one of the most similar
// colour (ties: the longer border). Areas touching no colour become line art.
void MergeFragments(std::vector<std::uint32_t>& keys, int width, int height, size_t minArea,
                    int minSide = 0, MergeRule rule = MergeRule::LongestBorder) {
  // Each area has at least one pixel and a square of side 1, so limits of 1 or less can never find
  // a small one.
  if (minArea <= 1 && minSide <= 1) return;
  std::vector<std::int32_t> comps;
  // Joined areas form new components that may still be too small, so each pass labels afresh. It
  // ends early when nothing is small; the cap bounds the work, so small areas can be left after
  // the last pass.
  for (int pass = 0; pass < (minSide > 1 ? 8 : 4); ++pass) {
    const int n = LabelComponents(keys, width, height, comps);
    std::vector<std::uint64_t> area(n, 0);
    std::vector<std::uint32_t> compKey(n, kLineKey);
    for (size_t i = 0; i < comps.size(); ++i) {
      ++area[comps[i]];
      compKey[comps[i]] = keys[i];
    }
    std::vector<int> side;
    if (minSide > 1) side = InscribedSquares(comps, n, width, height);
    std::vector<bool> small(n, false);
    bool anySmall = false;
    for (int c = 0; c < n; ++c) {
      // `side` is empty unless a minimum side was asked for, so that test must come before the
      // index. Line art is never small and so never takes a fill colour here.
      small[c] =
          compKey[c] != kLineKey && (area[c] < minArea || (minSide > 1 && side[c] < minSide));
      anySmall = anySmall || small[c];
    }
    if (!anySmall) return;
    std::unordered_map<std::uint64_t, std::uint32_t> border;
    auto note = [&](std::int32_t a, std::int32_t b) {
      if (a == b) return;
      // The key holds the small area in its high half and the neighbour in its low half, and the
      // count is the number of touching pixel pairs. Two small neighbours are noted in both
      // directions, so either can choose the other.
      if (small[a] && compKey[b] != kLineKey) ++border[(static_cast<std::uint64_t>(a) << 32) | b];
      if (small[b] && compKey[a] != kLineKey) ++border[(static_cast<std::uint64_t>(b) << 32) | a];
    };
    for (int row = 0; row < height; ++row) {
      const std::int32_t* line = &comps[static_cast<size_t>(row) * width];
      for (int x = 0; x + 1 < width; ++x)
        note(line[x], line[x + 1]);
      if (row + 1 < height)
        for (int x = 0; x < width; ++x)
          note(line[x], line[x + width]);
    }
    std::vector<std::int32_t> best(n, -1);
    std::vector<std::uint32_t> bestCount(n, 0);
    std::vector<int> bestDistance(n, 1 << 30);
    for (const auto& [pair, count] : border) {
      const auto a = static_cast<std::int32_t>(pair >> 32);
      const auto b = static_cast<std::int32_t>(pair & 0xffffffffu);
      const int distance =
          rule == MergeRule::MostSimilar ? ColorDistance2(compKey[a], compKey[b]) : 0;
      // Colour distance first, then the longer border, then the lower index. The last tie-break
      // makes the choice independent of the order in which the hash map is walked.
      if (distance < bestDistance[a] ||
          (distance == bestDistance[a] &&
           (count > bestCount[a] || (count == bestCount[a] && b < best[a])))) {
        best[a] = b;
        bestCount[a] = count;
        bestDistance[a] = distance;
      }
    }
    // Union by area: a fragment takes the colour of the largest area it ends up joined to.
    std::vector<std::int32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<std::uint64_t> groupArea(area);
    auto find = [&](std::int32_t c) {
      // Shortens the path while walking, pointing each visited entry at its grandparent.
      while (parent[c] != c)
        c = parent[c] = parent[parent[c]];
      return c;
    };
    std::vector<std::int32_t> order;
    for (int c = 0; c < n; ++c)
      if (small[c]) order.push_back(c);
    // Smallest first, so crumbs join before the larger fragments around them. Equal areas keep the
    // order of their labels.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) { return area[a] < area[b]; });
    for (std::int32_t c : order) {
      // No neighbour has a colour, so no other area can have chosen this one either; changing its
      // key affects it alone.
      if (best[c] < 0) {
        // Only a crumb becomes line art; a larger area walled in by line art stays (the
        // level maker joins it to a neighbour across the line if it is too thin to tap).
        if (area[c] < minArea) compKey[c] = kLineKey;
        continue;
      }
      std::int32_t a = find(c), b = find(best[c]);
      if (a == b) continue;
      // After the swap `b` is the larger group, or on a tie the one with the lower root, and its
      // root keeps its colour. A 5-pixel crumb joined to 8 pixels makes a group of 13 in the
      // colour of the 8; when that joins an area of 500, all 513 take the colour of the 500.
      if (groupArea[a] > groupArea[b] || (groupArea[a] == groupArea[b] && a < b)) std::swap(a, b);
      parent[a] = b;
      groupArea[b] += groupArea[a];
    }
    std::vector<std::uint32_t> finalKey(n);
    // Line components keep their key, including the crumbs just turned into line art; every other
    // one takes the colour of its group's root.
    for (int c = 0; c < n; ++c)
      finalKey[c] = compKey[c] == kLineKey ? kLineKey : compKey[find(c)];
    for (size_t i = 0; i < keys.size(); ++i)
      keys[i] = finalKey[comps[i]];
  }
}

// Over `maxColors` fill colours: the nearest two merge, the rarer into the commoner.
void LimitColors(std::vector<std::uint32_t>& keys, int maxColors) {
  if (maxColors <= 0) return;
  const auto counts = CountColors(keys);
  if (static_cast<int>(counts.size()) <= maxColors) return;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> colors(counts.begin(), counts.end());
  // Sorted by colour because the hash map has no fixed order; together with the strict comparison
  // below, the first of several equally near pairs wins every time.
  std::sort(colors.begin(), colors.end());
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  while (static_cast<int>(colors.size()) > maxColors) {
    // The limit is at least 1 here, so the loop always has two or more colours and this starting
    // pair exists.
    size_t bi = 0, bj = 1;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < colors.size(); ++i)
      for (size_t j = i + 1; j < colors.size(); ++j) {
        const int d = ColorDistance2(colors[i].first, colors[j].first);
        if (d < bestDistance) {
          bestDistance = d;
          bi = i;
          bj = j;
        }
      }
    // The commoner colour stays and takes over the other's count, so later rounds weigh it with
    // everything merged so far.
    if (colors[bi].second < colors[bj].second) std::swap(bi, bj);
    const std::uint32_t from = colors[bj].first, to = colors[bi].first;
    colors[bi].second += colors[bj].second;
    colors.erase(colors.begin() + static_cast<std::ptrdiff_t>(bj));
    // Earlier merges into the vanished colour are redirected, so the map stays one step deep:
    // after A to B, merging B into C leaves A to C and B to C. RemapKeys looks up each pixel once
    // and would not follow a chain.
    for (auto& [source, target] : map)
      if (target == from) target = to;
    map[from] = to;
  }
  RemapKeys(keys, map);
}

// Outlines at every boundary between two fill colours, and a frame around the picture.
void DrawOutlines(std::vector<std::uint32_t>& keys, int width, int height, int lineWidth,
                  bool frame) {
  if (lineWidth <= 0) return;
  // Boundaries are marked apart from the keys; drawing lines during the scan would hide boundaries
  // not yet reached.
  std::vector<std::uint8_t> seed(keys.size(), 0);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(row) * width + x;
      const std::uint32_t k = keys[i];
      if (k == kLineKey) continue;
      // Looking right and down meets every neighbouring pair once. A fill beside existing line art
      // gets no outline, since the art already separates it.
      if (x + 1 < width && keys[i + 1] != k && keys[i + 1] != kLineKey) seed[i] = seed[i + 1] = 1;
      if (row + 1 < height && keys[i + width] != k && keys[i + width] != kLineKey)
        seed[i] = seed[i + width] = 1;
    }
  }
  // The two seed pixels of a boundary give width 2; a disc grows them to the wanted width.
  const double radius = std::max(0.0, (lineWidth - 2) / 2.0);
  // Width 6 gives radius 2: the two seed pixels plus 2 on each side make 6 across a straight
  // boundary. Widths 2 and 3 give a reach of 0, so the seeds alone are the line.
  const int reach = static_cast<int>(std::floor(radius));
  std::vector<std::pair<int, int>> disc;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (dx * dx + dy * dy <= radius * radius + 1e-9) disc.emplace_back(dx, dy);
  // Grown into a copy while the seeds are read, so pixels added by one disc do not grow again.
  std::vector<std::uint8_t> line(seed);
  if (reach > 0) {
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x) {
        if (!seed[static_cast<size_t>(row) * width + x]) continue;
        for (const auto& [dx, dy] : disc) {
          const int nx = x + dx, ny = row + dy;
          if (nx >= 0 && ny >= 0 && nx < width && ny < height)
            line[static_cast<size_t>(ny) * width + nx] = 1;
        }
      }
  }
  for (size_t i = 0; i < keys.size(); ++i)
    if (line[i]) keys[i] = kLineKey;
  if (frame) {
    // The frame cannot be wider than the picture; a very small picture turns into line art
    // entirely.
    const int f = std::min({lineWidth, width, height});
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x)
        if (x < f || row < f || x >= width - f || row >= height - f)
          keys[static_cast<size_t>(row) * width + x] = kLineKey;
  }
}

// Greys first (lightest first), then colours by hue and lightness: a stable, readable order.
std::vector<std::uint32_t> OrderPalette(std::vector<std::uint32_t> colors) {
  // Builds a tuple that sorts greys before colours, then by hue sector, then brightest channel
  // first. The colour itself comes last, so different colours never compare equal.
  auto sortKey = [](std::uint32_t c) {
    const double r = ((c >> 16) & 0xff) / 255.0, g = ((c >> 8) & 0xff) / 255.0,
                 b = (c & 0xff) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double chroma = mx - mn;
    // Little chroma relative to the brightest channel counts as grey. Black is tested first, as it
    // would divide by zero.
    if (mx <= 0 || chroma / mx < 0.12) return std::make_tuple(0, 0, -mx, c);
    double hue;
    if (mx == r)
      hue = std::fmod((g - b) / chroma + 6.0, 6.0);
    else if (mx == g)
      hue = (b - r) / chroma + 2.0;
    else
      hue = (r - g) / chroma + 4.0;
    // Hue runs from 0 to 6, so doubling and truncating gives 12 sectors: pure green has hue 2 and
    // falls into sector 4. Within a sector the brightness decides.
    return std::make_tuple(1, static_cast<int>(hue * 2.0), -mx, c);
  };
  std::sort(colors.begin(), colors.end(),
            [&](std::uint32_t a, std::uint32_t b) { return sortKey(a) < sortKey(b); });
  return colors;
}

}  // namespace

// Splits each row into runs of equal keys and joins runs that share a column with an equal run
// above. Areas therefore connect through pixel sides, not corners. Line art is labelled like any
// colour, and ids are dense from 0 in the order the areas are first met, row by row.
int LabelComponents(const std::vector<std::uint32_t>& keys, int width, int height,
                    std::vector<std::int32_t>& components) {
  struct Run {
    int x0, x1;
  };
  std::vector<Run> runs;
  // One entry more than there are rows: the runs of a row go from its own entry up to the next
  // row's, for the last row too.
  std::vector<size_t> rowStart(static_cast<size_t>(height) + 1, 0);
  for (int row = 0; row < height; ++row) {
    rowStart[row] = runs.size();
    const std::uint32_t* line = &keys[static_cast<size_t>(row) * width];
    int x = 0;
    while (x < width) {
      int end = x;
      while (end + 1 < width && line[end + 1] == line[x])
        ++end;
      runs.push_back({x, end});
      x = end + 1;
    }
  }
  rowStart[height] = runs.size();
  DisjointSet sets(runs.size());
  for (int row = 1; row < height; ++row) {
    const std::uint32_t* line = &keys[static_cast<size_t>(row) * width];
    const std::uint32_t* above = line - width;
    size_t j = rowStart[row - 1];
    for (size_t i = rowStart[row]; i < rowStart[row + 1]; ++i) {
      const Run& run = runs[i];
      // A run above that ends before this one starts cannot touch later runs of the row either, so
      // `j` only moves forward.
      while (j < rowStart[row] && runs[j].x1 < run.x0)
        ++j;
      // A separate index is used because a wide run above can touch several runs below: 0..9 above
      // meets both 0..3 and 4..9. Comparing one pixel of each is enough, since a run has a single
      // key.
      for (size_t k = j; k < rowStart[row] && runs[k].x0 <= run.x1; ++k)
        if (above[runs[k].x0] == line[run.x0]) sets.Union(i, k);
    }
  }
  std::vector<std::int32_t> id(runs.size(), -1);
  int count = 0;
  components.resize(keys.size());
  for (int row = 0; row < height; ++row) {
    for (size_t i = rowStart[row]; i < rowStart[row + 1]; ++i) {
      const size_t root = sets.Find(i);
      // The root is the area's smallest run index, and an id is given when its first run is
      // reached, so no number is left out.
      if (id[root] < 0) id[root] = count++;
      std::fill(&components[static_cast<size_t>(row) * width + runs[i].x0],
                &components[static_cast<size_t>(row) * width + runs[i].x1] + 1, id[root]);
    }
  }
  return count;
}

bool Segment(const RgbaImage& image, const SegmentOptions& options, Segmentation& out,
             std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "the picture is empty";
    return false;
  }
  std::vector<std::uint32_t> keys = ClassifyPixels(image, options.darkThreshold);
  // Near shades are joined before any area is labelled; otherwise they would split one surface
  // into several areas.
  MergeNearColors(keys, options.mergeDistance);
  return SegmentKeys(std::move(keys), image.width, image.height, options, out, error);
}

// The keys come by value and are changed on the way, so the caller's array is not touched unless
// it is moved in.
bool SegmentKeys(std::vector<std::uint32_t> keys, int width, int height,
                 const SegmentOptions& options, Segmentation& out, std::string& error) {
  const size_t total = static_cast<size_t>(width) * height;
  if (width <= 0 || height <= 0 || keys.size() != total) {
    error = "the picture is empty";
    return false;
  }
  // A fraction of 0.0001 on 1000 x 1000 pixels gives 100. A result of 0 or 1 makes the fragment
  // merging below return at once.
  const auto minArea = static_cast<size_t>(options.fragmentFraction * static_cast<double>(total));
  MergeFragments(keys, width, height, minArea);
  // Runs after the fragments are gone, so colours found only in crumbs do not use up the limit.
  // Neighbours that get the same colour here become one area at the next labelling.
  LimitColors(keys, options.maxColors);
  // Follows the picture width, with at least 2 pixels: 0.0025 of 1536 is 3.84, rounded to 4. A
  // fraction of 0 turns outlines off, and the frame with them.
  const int lineWidth =
      options.outlineFraction > 0
          ? std::max(2, static_cast<int>(std::lround(options.outlineFraction * width)))
          : 0;
  // Drawing the outlines takes about half their width from each side of an area, and the
  // picture view leaves one more column and row to the lines: areas that would end up below
  // the tappable size join their most similar neighbour now, while they still touch it.
  if (options.minRegionSide > 0)
    MergeFragments(keys, width, height, 0, options.minRegionSide + lineWidth + 1,
                   MergeRule::MostSimilar);
  DrawOutlines(keys, width, height, lineWidth, options.frame);

  // The outlines can cut an area in two or cover it completely, so the final labels are made only
  // after them.
  std::vector<std::int32_t> comps;
  const int n = LabelComponents(keys, width, height, comps);
  std::vector<std::uint64_t> area(n, 0);
  std::vector<std::uint32_t> compKey(n, kLineKey);
  for (size_t i = 0; i < total; ++i) {
    ++area[comps[i]];
    compKey[comps[i]] = keys[i];
  }
  // Crumbs cut off by the outlines become outline too.
  const size_t minFinal = std::max<size_t>(1, minArea / 4);
  std::vector<std::int32_t> regionOf(n, kLinePixel);
  std::vector<std::uint32_t> regionKey;
  for (int c = 0; c < n; ++c) {
    // Line art and crumbs keep kLinePixel; the rest are numbered without gaps, so region numbers
    // and component numbers differ.
    if (compKey[c] == kLineKey || area[c] < minFinal) continue;
    regionOf[c] = static_cast<std::int32_t>(regionKey.size());
    regionKey.push_back(compKey[c]);
  }
  if (regionKey.empty()) {
    error = "the picture yields no region (it is all line art or too small)";
    return false;
  }
  if (regionKey.size() > 65535) {
    error = "the picture yields " + std::to_string(regionKey.size()) +
            " regions; at most 65535 are allowed";
    return false;
  }
  // Collected from the surviving regions, so a colour whose areas all became line art gets no
  // palette entry.
  std::vector<std::uint32_t> used(regionKey);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  // Nothing fails from here on, so `out` is written only on success and otherwise keeps its former
  // content.
  out.palette = OrderPalette(used);
  std::unordered_map<std::uint32_t, int> paletteIndex;
  for (size_t i = 0; i < out.palette.size(); ++i)
    paletteIndex[out.palette[i]] = static_cast<int>(i);
  out.width = width;
  out.height = height;
  out.outlineWidth = lineWidth;
  out.regionColor.resize(regionKey.size());
  for (size_t r = 0; r < regionKey.size(); ++r)
    out.regionColor[r] = paletteIndex[regionKey[r]];
  // A pixel leads to its colour in two steps: its label is a region number, and regionColor turns
  // that into a palette index. Pixels labelled kLinePixel have no region and must be checked
  // before indexing.
  out.labels.resize(total);
  for (size_t i = 0; i < total; ++i)
    out.labels[i] = regionOf[comps[i]];
  return true;
}

}  // namespace tintaro::levelmaker
