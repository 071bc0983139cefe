/*
 * Finds the quads of a mesh that touch a rectangle by looking only at nearby cells of a uniform
 * grid. Build sorts the quads' bounding boxes into cells, and TrianglesIn collects the candidates
 * from the cells under the area and returns their indices in mesh order. It returns false, leaving
 * the output untouched, when the grid does not fit the mesh or would save little. The grid holds
 * copies of the boxes, so it must be built again after vertices move.
 */
#include "platform/ui/quad_grid.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

namespace {
// Keeps the grid to at most 4096 cells however large the mesh is.
constexpr int kMaxCellsPerSide = 64;
}  // namespace

void QuadGrid::Build(const Mesh& mesh, float minCell) {
  // Six indices in a row count as one quad, the layout Mesh::AddQuad writes.
  quadCount_ = mesh.indices.size() / 6;
  boxes_.resize(quadCount_);
  empty_.assign(quadCount_, true);
  // The inverted limits mean nothing has been found yet. If no quad gets a box they stay inverted,
  // and the grid ends up with 0 columns and rows.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (std::size_t q = 0; q < quadCount_; ++q) {
    float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::uint32_t i = mesh.indices[6 * q + k];
      if (i >= mesh.vertices.size()) continue;
      const Vec3& p = mesh.vertices[i].position;
      bx0 = std::min(bx0, p.x);
      by0 = std::min(by0, p.y);
      bx1 = std::max(bx1, p.x);
      by1 = std::max(by1, p.y);
    }
    // A corner that is not a number leaves no box: the draw list drops such a quad anyway.
    if (!(bx0 <= bx1 && by0 <= by1) || !std::isfinite(bx0) || !std::isfinite(bx1) ||
        !std::isfinite(by0) || !std::isfinite(by1))
      continue;
    boxes_[q] = Rect::MinMax(bx0, by0, bx1, by1);
    empty_[q] = false;
    x0 = std::min(x0, bx0);
    y0 = std::min(y0, by0);
    x1 = std::max(x1, bx1);
    y1 = std::max(y1, by1);
  }
  minCell = std::max(minCell, 1e-3f);
  x_ = x0;
  y_ = y0;
  // A span of 300 with a minimum cell of 10 gives 30 columns; a span of 1000 would give 100 and is
  // cut to 64, with wider cells.
  columns_ = x1 >= x0 ? std::clamp(static_cast<int>((x1 - x0) / minCell), 1, kMaxCellsPerSide) : 0;
  rows_ = y1 >= y0 ? std::clamp(static_cast<int>((y1 - y0) / minCell), 1, kMaxCellsPerSide) : 0;
  // The lower limit avoids dividing by zero when all boxes lie on one line.
  cellWidth_ = columns_ ? std::max((x1 - x0) / columns_, 1e-3f) : 1;
  cellHeight_ = rows_ ? std::max((y1 - y0) / rows_, 1e-3f) : 1;
  const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
  // The extra entry lets cell c own the range from starts_[c] to starts_[c + 1], the last cell
  // included.
  starts_.assign(cells + 1, 0);
  quads_.clear();
  // A box ending on the grid's far edge computes one cell too many, so it is clamped back: with
  // four columns, 4 becomes 3.
  auto cellsOf = [&](const Rect& box, int& c0, int& c1, int& r0, int& r1) {
    c0 = std::clamp(static_cast<int>((box.x - x_) / cellWidth_), 0, columns_ - 1);
    c1 = std::clamp(static_cast<int>((box.XMax() - x_) / cellWidth_), 0, columns_ - 1);
    r0 = std::clamp(static_cast<int>((box.y - y_) / cellHeight_), 0, rows_ - 1);
    r1 = std::clamp(static_cast<int>((box.YMax() - y_) / cellHeight_), 0, rows_ - 1);
  };
  // Counted first, then placed: one array for all cells.
  for (int pass = 0; cells > 0 && pass < 2; ++pass) {
    // The first pass counted each cell one slot ahead, so a running sum turns counts into start
    // offsets: 2, 0, 3 become 0, 2, 2, 5. next_ is a separate write position per cell, which
    // leaves starts_ intact.
    if (pass == 1) {
      for (std::size_t c = 0; c < cells; ++c)
        starts_[c + 1] += starts_[c];
      quads_.resize(starts_[cells]);
      next_.assign(starts_.begin(), starts_.end() - 1);
    }
    for (std::size_t q = 0; q < quadCount_; ++q) {
      if (empty_[q]) continue;
      int c0, c1, r0, r1;
      cellsOf(boxes_[q], c0, c1, r0, r1);
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          const std::size_t cell = static_cast<std::size_t>(r) * columns_ + c;
          if (pass == 0)
            ++starts_[cell + 1];
          else
            quads_[next_[cell]++] = static_cast<std::uint32_t>(q);
        }
    }
  }
  seen_.assign(quadCount_, 0);
  question_ = 0;
  built_ = true;
}

// Assigning a fresh object also gives back the memory of the arrays.
void QuadGrid::Release() {
  *this = QuadGrid{};
}

bool QuadGrid::TrianglesIn(const Mesh& mesh, const Rect& area, std::vector<std::uint32_t>& out) {
  if (!built_ || mesh.indices.size() != quadCount_ * 6 || mesh.indices.size() % 6 != 0)
    return false;
  if (columns_ == 0 || rows_ == 0) {  // no quad has a box: none reaches anywhere
    out.clear();
    return true;
  }
  const float gx1 = x_ + cellWidth_ * columns_, gy1 = y_ + cellHeight_ * rows_;
  // Areas that only touch the grid's edge still count as inside.
  if (area.XMax() < x_ || area.x > gx1 || area.YMax() < y_ || area.y > gy1) {
    out.clear();
    return true;
  }
  auto cell = [](float v, float origin, float size, int count) {
    return std::clamp(static_cast<int>(std::floor((v - origin) / size)), 0, count - 1);
  };
  const int c0 = cell(area.x, x_, cellWidth_, columns_);
  const int c1 = cell(area.XMax(), x_, cellWidth_, columns_);
  const int r0 = cell(area.y, y_, cellHeight_, rows_);
  const int r1 = cell(area.YMax(), y_, cellHeight_, rows_);
  // Gives up when the area covers more than half of the cells. In a 10x10 grid, 50 cells are
  // searched but 56 are not.
  if (2 * (c1 - c0 + 1) * (r1 - r0 + 1) > columns_ * rows_) return false;
  // A new number for each query makes old marks in seen_ invalid without clearing them. When the
  // counter wraps to 0 the array is cleared, or marks from long ago could match again.
  if (++question_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    question_ = 1;
  }
  found_.clear();
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const std::size_t at = static_cast<std::size_t>(r) * columns_ + c;
      for (std::uint32_t i = starts_[at]; i < starts_[at + 1]; ++i) {
        const std::uint32_t q = quads_[i];
        // A quad is listed in each cell its box covers, so it may turn up several times.
        if (seen_[q] == question_) continue;
        seen_[q] = question_;
        const Rect& box = boxes_[q];
        // Sharing a cell does not mean overlapping, so the box itself is compared as well.
        if (box.XMax() < area.x || box.x > area.XMax() || box.YMax() < area.y ||
            box.y > area.YMax())
          continue;
        found_.push_back(q);
      }
    }
  // In mesh order, so overlapping quads draw in the order they would unculled.
  std::sort(found_.begin(), found_.end());
  out.clear();
  out.reserve(found_.size() * 6);
  for (std::uint32_t q : found_)
    out.insert(out.end(), mesh.indices.begin() + 6 * q, mesh.indices.begin() + 6 * q + 6);
  return true;
}

}  // namespace tintaro
