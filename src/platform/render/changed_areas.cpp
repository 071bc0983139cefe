// What changed on the screen between two frames' draw lists, so that a screen which keeps its
// pixels is redrawn only there. A still picture costs nothing to draw again, and a filled region
// costs its own few pixels instead of the whole picture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render.h"

namespace tintaro {

namespace {

// Changed areas are counted in tiles of this many pixels square.
constexpr int kTile = 32;
// Triangles looked at past a difference for the point where both lists agree again. A filled
// region changes its quad, its stripes and its number's glyphs: a few dozen.
constexpr std::size_t kLookAhead = 512;
// Past this many separate areas they become one box.
constexpr std::size_t kMaxAreas = 24;

// A triangle of a list: its command and the position of its first index.
struct Triangle {
  std::uint32_t command;
  std::uint32_t index;
};

void ListTriangles(const DrawList& list, std::vector<Triangle>& out) {
  out.clear();
  const auto& commands = list.Commands();
  for (std::uint32_t c = 0; c < commands.size(); ++c)
    for (std::uint32_t t = 0; t + 3 <= commands[c].indexCount; t += 3)
      out.push_back({c, commands[c].firstIndex + t});
}

bool SameState(const DrawCommand& a, const DrawCommand& b) {
  return a.texture == b.texture && a.textureVersion == b.textureVersion && a.clip == b.clip &&
         a.hidden == b.hidden;
}

const RenderVertex& Corner(const DrawList& list, const Triangle& t, int k) {
  const DrawCommand& command = list.Commands()[t.command];
  return list
      .Vertices()[command.firstVertex + static_cast<std::uint32_t>(list.Indices()[t.index + k])];
}

// Whether two triangles draw the same pixels: the same texture, texels and clip, and the same
// corners bit for bit.
// The triangles of command `c` of `a` when it draws exactly what command `d` of `b` draws (same
// state, indices and vertices, bit for bit), else 0: a still frame's commands are compared whole.
std::uint32_t SameCommand(const DrawList& a, std::uint32_t c, const DrawList& b, std::uint32_t d) {
  const DrawCommand &x = a.Commands()[c], &y = b.Commands()[d];
  if (!SameState(x, y) || x.indexCount != y.indexCount || x.vertexCount != y.vertexCount) return 0;
  if (std::memcmp(&a.Indices()[x.firstIndex], &b.Indices()[y.firstIndex],
                  sizeof(int) * x.indexCount) != 0 ||
      std::memcmp(&a.Vertices()[x.firstVertex], &b.Vertices()[y.firstVertex],
                  sizeof(RenderVertex) * x.vertexCount) != 0)
    return 0;
  return x.indexCount / 3;
}

bool SameTriangle(const DrawList& a, const Triangle& x, const DrawList& b, const Triangle& y) {
  if (!SameState(a.Commands()[x.command], b.Commands()[y.command])) return false;
  for (int k = 0; k < 3; ++k)
    if (std::memcmp(&Corner(a, x, k), &Corner(b, y, k), sizeof(RenderVertex)) != 0) return false;
  return true;
}

// Tiles of the screen that changed.
class Tiles {
 public:
  explicit Tiles(const PixelRect& screen)
      : screen_(screen),
        columns_((std::max(screen.width, 0) + kTile - 1) / kTile),
        rows_((std::max(screen.height, 0) + kTile - 1) / kTile),
        marks_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0) {}

  // Marks the tiles that the triangle may touch; false when its corners are not numbers.
  bool Mark(const DrawList& list, const Triangle& t) {
    const RenderVertex &a = Corner(list, t, 0), &b = Corner(list, t, 1), &c = Corner(list, t, 2);
    const float fx0 = std::min({a.x, b.x, c.x}), fx1 = std::max({a.x, b.x, c.x});
    const float fy0 = std::min({a.y, b.y, c.y}), fy1 = std::max({a.y, b.y, c.y});
    if (!std::isfinite(fx0) || !std::isfinite(fx1) || !std::isfinite(fy0) || !std::isfinite(fy1))
      return false;
    // A pixel of margin: whatever the rasteriser rounds, the triangle stays inside.
    auto whole = [](float f) { return static_cast<int>(std::clamp(f, -1e8f, 1e8f)); };
    int x0 = whole(std::floor(fx0)) - 1, y0 = whole(std::floor(fy0)) - 1;
    int x1 = whole(std::ceil(fx1)) + 1, y1 = whole(std::ceil(fy1)) + 1;
    const DrawCommand& command = list.Commands()[t.command];
    if (command.clip) {
      x0 = std::max(x0, command.clip->x);
      y0 = std::max(y0, command.clip->y);
      x1 = std::min(x1, command.clip->x + command.clip->width);
      y1 = std::min(y1, command.clip->y + command.clip->height);
    }
    x0 = std::max(x0, screen_.x) - screen_.x;
    y0 = std::max(y0, screen_.y) - screen_.y;
    x1 = std::min(x1, screen_.x + screen_.width) - screen_.x;
    y1 = std::min(y1, screen_.y + screen_.height) - screen_.y;
    if (x0 >= x1 || y0 >= y1) return true;
    for (int row = y0 / kTile; row <= (y1 - 1) / kTile; ++row)
      for (int column = x0 / kTile; column <= (x1 - 1) / kTile; ++column) {
        std::uint8_t& mark = marks_[static_cast<std::size_t>(row * columns_ + column)];
        marked_ += mark == 0;
        mark = 1;
      }
    return true;
  }

  // Whether redrawing the marked tiles still saves most of a whole frame.
  bool WorthIt() const { return 2 * marked_ <= marks_.size(); }

  // The marked tiles as rectangles: runs along each row, joined with the same run of the row
  // above. Tiles at the screen's edge are cut to it.
  std::vector<PixelRect> Areas() const {
    struct Open {
      int column0, column1, row0, row1;  // tiles, half-open
    };
    std::vector<Open> areas;
    std::vector<std::size_t> above, current;
    for (int row = 0; row < rows_; ++row) {
      current.clear();
      for (int column = 0; column < columns_;) {
        if (!marks_[static_cast<std::size_t>(row * columns_ + column)]) {
          ++column;
          continue;
        }
        int end = column;
        while (end < columns_ && marks_[static_cast<std::size_t>(row * columns_ + end)])
          ++end;
        auto joined = std::find_if(above.begin(), above.end(), [&](std::size_t a) {
          return areas[a].column0 == column && areas[a].column1 == end;
        });
        if (joined != above.end()) {
          areas[*joined].row1 = row + 1;
          current.push_back(*joined);
        } else {
          areas.push_back({column, end, row, row + 1});
          current.push_back(areas.size() - 1);
        }
        column = end;
      }
      std::swap(above, current);
    }
    std::vector<PixelRect> out;
    auto toPixels = [&](const Open& a) {
      const int x0 = a.column0 * kTile, y0 = a.row0 * kTile;
      const int x1 = std::min(a.column1 * kTile, screen_.width);
      const int y1 = std::min(a.row1 * kTile, screen_.height);
      return PixelRect{screen_.x + x0, screen_.y + y0, x1 - x0, y1 - y0};
    };
    if (areas.size() > kMaxAreas) {
      Open box = areas.front();
      for (const Open& a : areas)
        box = {std::min(box.column0, a.column0), std::max(box.column1, a.column1),
               std::min(box.row0, a.row0), std::max(box.row1, a.row1)};
      out.push_back(toPixels(box));
      return out;
    }
    for (const Open& a : areas)
      out.push_back(toPixels(a));
    return out;
  }

 private:
  PixelRect screen_;
  int columns_, rows_;
  std::vector<std::uint8_t> marks_;
  std::size_t marked_ = 0;
};

}  // namespace

std::optional<std::vector<PixelRect>> ChangedAreas(const DrawList& before, const DrawList& after,
                                                   const PixelRect& screen) {
  if (screen.width <= 0 || screen.height <= 0) return std::vector<PixelRect>{};
  std::vector<Triangle> a, b;
  ListTriangles(before, a);
  ListTriangles(after, b);
  Tiles tiles(screen);
  auto mark = [&](const DrawList& list, const std::vector<Triangle>& triangles, std::size_t from,
                  std::size_t to) {
    for (std::size_t t = from; t < to; ++t) {
      if (!tiles.Mark(list, triangles[t])) return false;
      if (t % 256 == 255 && !tiles.WorthIt()) return false;
    }
    return tiles.WorthIt();
  };
  // Both lists are walked in draw order; where they differ, the nearest point where they agree
  // again is searched: triangles left out of `before`, put into `after`, or replaced. Pairs found
  // equal keep their order, so every pixel outside the marked tiles gets the same triangles in the
  // same order in both frames, and so the same colour.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Both at the start of a command: a command unchanged as a whole is passed over at once.
    if (a[i].index == before.Commands()[a[i].command].firstIndex &&
        b[j].index == after.Commands()[b[j].command].firstIndex)
      if (const std::uint32_t same = SameCommand(before, a[i].command, after, b[j].command)) {
        i += same;
        j += same;
        continue;
      }
    if (SameTriangle(before, a[i], after, b[j])) {
      ++i;
      ++j;
      continue;
    }
    bool agreed = false;
    for (std::size_t k = 1; k <= kLookAhead && !agreed; ++k) {
      if (i + k < a.size() && SameTriangle(before, a[i + k], after, b[j])) {
        if (!mark(before, a, i, i + k)) return std::nullopt;
        i += k;
        agreed = true;
      } else if (j + k < b.size() && SameTriangle(before, a[i], after, b[j + k])) {
        if (!mark(after, b, j, j + k)) return std::nullopt;
        j += k;
        agreed = true;
      } else if (i + k < a.size() && j + k < b.size() &&
                 SameTriangle(before, a[i + k], after, b[j + k])) {
        if (!mark(before, a, i, i + k) || !mark(after, b, j, j + k)) return std::nullopt;
        i += k;
        j += k;
        agreed = true;
      }
    }
    if (agreed) continue;
    // No agreement near: what is left of both lists changed.
    break;
  }
  if (!mark(before, a, i, a.size()) || !mark(after, b, j, b.size())) return std::nullopt;
  return tiles.Areas();
}

}  // namespace tintaro
