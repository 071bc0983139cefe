#include "coloring/picture_image.h"

#include <algorithm>
#include <cmath>

#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/level_save_data.h"
#include "coloring/load_manager.h"
#include "platform/log.h"

namespace tintaro {

namespace {

std::uint8_t Channel(float v) {
  // nearbyint rounds half to even in the default rounding mode.
  return static_cast<std::uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

Color32 ToColor32(const LevelColor& c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

}  // namespace

// Setup.
void PictureImage::Setup(std::vector<int> regionPositions, std::string level) {
  regions = std::move(regionPositions);
  levelId = std::move(level);
  SetAllDirty();
}

void PictureImage::SetSelectedIndex(int colorIndex) {
  selectedColorIndex = colorIndex;
  SetVerticesDirty();
}

void PictureImage::Clear() {
  levelId.clear();
  SetVerticesDirty();
}

// Mesh.
namespace {

// A region's fill colour and whether it carries highlight coordinates.
struct QuadLook {
  Color32 color{255, 255, 255, 255};
  bool highlighted = false;
};

QuadLook LookOf(const Region& region, const LevelFileData& file, const LevelSaveData* save,
                int selectedColorIndex) {
  QuadLook look;
  const bool filled = save && save->coloredRegions.Contains(region.id);
  const int colorCount = static_cast<int>(file.colors.size());
  if (region.colorIndex >= 0 && filled && region.colorIndex < colorCount)
    look.color = ToColor32(file.colors[static_cast<std::size_t>(region.colorIndex)]);
  else  // -1 selects nothing, so it never highlights the never-coloured regions
    look.highlighted = selectedColorIndex >= 0 && selectedColorIndex == region.colorIndex;
  return look;
}

// Colour and highlight coordinates of a quad's four vertices, from their positions.
void ApplyLook(UIVertex* quad, const QuadLook& look, float width) {
  for (int i = 0; i < 4; ++i) {
    UIVertex& v = quad[i];
    v.color = look.color;
    v.uv1 = look.highlighted ? Vec4{v.position.x / width, v.position.y / width, 0, 0}
                             : Vec4{0, 0, 0, 0};
  }
}

}  // namespace

void PictureImage::FillRegionQuads(Mesh& mesh, const std::vector<int>& regions,
                                   const LevelFileData& file, const LevelSaveData* save,
                                   int selectedColorIndex, float width) {
  mesh.vertices.reserve(regions.size() * 4);
  mesh.indices.reserve(regions.size() * 6);
  const int regionCount = static_cast<int>(file.regions.size());
  for (int position : regions) {
    if (position < 0 || position >= regionCount) continue;
    const Region& region = file.regions[static_cast<std::size_t>(position)];
    const RegionBounds& b = region.bounds;
    const float x0 = static_cast<float>(b.minX), x1 = static_cast<float>(b.maxX);
    const float y0 = static_cast<float>(b.minY), y1 = static_cast<float>(b.maxY);
    const auto& uv = region.atlasUvs;
    auto vertex = [&](float x, float y, float u, float v) {
      UIVertex out;
      out.position = {x, y, 0};
      // Level files give v growing upwards from the atlas's bottom row, like picture y; our
      // textures have v = 0 at the top row.
      out.uv0 = {u, 1 - v, 0, 0};
      out.normal = {0, 0, 0};
      out.tangent = {0, 0, 0, 0};
      return out;
    };
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(vertex(x0, y0, uv[0], uv[1]));
    mesh.vertices.push_back(vertex(x0, y1, uv[0], uv[3]));
    mesh.vertices.push_back(vertex(x1, y1, uv[2], uv[3]));
    mesh.vertices.push_back(vertex(x1, y0, uv[2], uv[1]));
    ApplyLook(&mesh.vertices[base], LookOf(region, file, save, selectedColorIndex), width);
    mesh.AddTriangle(base, base + 1, base + 2);
    mesh.AddTriangle(base + 2, base + 3, base);
  }
}

bool PictureImage::RecolorRegionQuad(Mesh& mesh, const std::vector<int>& regions, int position,
                                     const LevelFileData& file, const LevelSaveData* save,
                                     int selectedColorIndex, float width) {
  if (position < 0 || position >= static_cast<int>(file.regions.size())) return false;
  // One quad per stored position, in order; a mesh that skipped a position outside the level
  // does not match.
  if (mesh.vertices.size() != regions.size() * 4) return false;
  auto it = std::lower_bound(regions.begin(), regions.end(), position);
  if (it == regions.end() || *it != position) return false;
  const std::size_t quad = static_cast<std::size_t>(it - regions.begin());
  ApplyLook(
      &mesh.vertices[quad * 4],
      LookOf(file.regions[static_cast<std::size_t>(position)], file, save, selectedColorIndex),
      width);
  return true;
}

void PictureImage::RegionColored(int position) {
  const LevelFileData* file = nullptr;
  const LevelSaveData* save = nullptr;
  // Positions are stored in file order, which the lookup relies on; a mesh with effects on it
  // (none by default) or any doubt rebuilds as before.
  Mesh* mesh = EditMesh();
  if (mesh && mesh->vertices.size() == PopulatedVertexCount() && Sources(file, save) &&
      RecolorRegionQuad(*mesh, regions, position, *file, save, selectedColorIndex,
                        RectT().GetRect().width))
    return;
  SetVerticesDirty();
}

// Culling.
void PictureImage::BuildGrid(const Mesh& mesh) {
  QuadGrid& g = grid_;
  const std::size_t quads = mesh.vertices.size() / 4;
  g.boxes.assign(quads, Rect{});
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (std::size_t q = 0; q < quads; ++q) {
    float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
    for (std::size_t k = 0; k < 4; ++k) {
      const Vec3& p = mesh.vertices[4 * q + k].position;
      bx0 = std::min(bx0, p.x);
      by0 = std::min(by0, p.y);
      bx1 = std::max(bx1, p.x);
      by1 = std::max(by1, p.y);
    }
    // A corner that is not a number leaves an empty box: the draw list drops such a quad anyway.
    if (!(bx0 <= bx1 && by0 <= by1) || !std::isfinite(bx0) || !std::isfinite(bx1) ||
        !std::isfinite(by0) || !std::isfinite(by1))
      continue;
    g.boxes[q] = Rect::MinMax(bx0, by0, bx1, by1);
    x0 = std::min(x0, bx0);
    y0 = std::min(y0, by0);
    x1 = std::max(x1, bx1);
    y1 = std::max(y1, by1);
  }
  // About 64 x 64 cells over the picture, none smaller than 16 units.
  g.x = x0;
  g.y = y0;
  g.columns = x1 >= x0 ? std::clamp(static_cast<int>((x1 - x0) / 16), 1, 64) : 0;
  g.rows = y1 >= y0 ? std::clamp(static_cast<int>((y1 - y0) / 16), 1, 64) : 0;
  g.cellWidth = g.columns ? std::max((x1 - x0) / g.columns, 1e-3f) : 1;
  g.cellHeight = g.rows ? std::max((y1 - y0) / g.rows, 1e-3f) : 1;
  const std::size_t cells = static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
  g.starts.assign(cells + 1, 0);
  g.quads.clear();
  auto cellsOf = [&](const Rect& box, int& c0, int& c1, int& r0, int& r1) {
    c0 = std::clamp(static_cast<int>((box.x - g.x) / g.cellWidth), 0, g.columns - 1);
    c1 = std::clamp(static_cast<int>((box.XMax() - g.x) / g.cellWidth), 0, g.columns - 1);
    r0 = std::clamp(static_cast<int>((box.y - g.y) / g.cellHeight), 0, g.rows - 1);
    r1 = std::clamp(static_cast<int>((box.YMax() - g.y) / g.cellHeight), 0, g.rows - 1);
  };
  if (cells > 0) {
    // Counted first, then placed: one array for all cells.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::uint32_t> next;
      if (pass == 1) {
        for (std::size_t c = 0; c < cells; ++c)
          g.starts[c + 1] += g.starts[c];
        g.quads.resize(g.starts[cells]);
        next.assign(g.starts.begin(), g.starts.end() - 1);
      }
      for (std::size_t q = 0; q < quads; ++q) {
        const Rect& box = g.boxes[q];
        if (box.width == 0 && box.height == 0 && box.x == 0 && box.y == 0) continue;
        int c0, c1, r0, r1;
        cellsOf(box, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r * g.columns + c);
            if (pass == 0)
              ++g.starts[cell + 1];
            else
              g.quads[next[cell]++] = static_cast<std::uint32_t>(q);
          }
      }
    }
  }
  seen_.assign(quads, 0);
  question_ = 0;
  gridStale_ = false;
}

bool PictureImage::TrianglesIn(const Mesh& mesh, const Rect& area,
                               std::vector<std::uint32_t>& out) {
  const std::size_t quads = mesh.vertices.size() / 4;
  if (quads == 0 || mesh.vertices.size() != quads * 4 || mesh.indices.size() != quads * 6)
    return false;
  if (gridStale_ || grid_.boxes.size() != quads) BuildGrid(mesh);
  const QuadGrid& g = grid_;
  if (g.columns == 0 || g.rows == 0) return false;
  const float gx1 = g.x + g.cellWidth * g.columns, gy1 = g.y + g.cellHeight * g.rows;
  if (area.XMax() < g.x || area.x > gx1 || area.YMax() < g.y || area.y > gy1) return true;
  const int c0 =
      std::clamp(static_cast<int>(std::floor((area.x - g.x) / g.cellWidth)), 0, g.columns - 1);
  const int c1 =
      std::clamp(static_cast<int>(std::floor((area.XMax() - g.x) / g.cellWidth)), 0, g.columns - 1);
  const int r0 =
      std::clamp(static_cast<int>(std::floor((area.y - g.y) / g.cellHeight)), 0, g.rows - 1);
  const int r1 =
      std::clamp(static_cast<int>(std::floor((area.YMax() - g.y) / g.cellHeight)), 0, g.rows - 1);
  // Most of the picture in view: everything is drawn anyway.
  if (2 * (c1 - c0 + 1) * (r1 - r0 + 1) > g.columns * g.rows) return false;
  if (++question_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    question_ = 1;
  }
  found_.clear();
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const std::size_t cell = static_cast<std::size_t>(r * g.columns + c);
      for (std::uint32_t i = g.starts[cell]; i < g.starts[cell + 1]; ++i) {
        const std::uint32_t q = g.quads[i];
        if (seen_[q] == question_) continue;
        seen_[q] = question_;
        const Rect& box = g.boxes[q];
        if (box.XMax() < area.x || box.x > area.XMax() || box.YMax() < area.y ||
            box.y > area.YMax())
          continue;
        found_.push_back(q);
      }
    }
  // In mesh order, so the quads draw in the order they would unculled.
  std::sort(found_.begin(), found_.end());
  out.clear();
  out.reserve(found_.size() * 6);
  for (std::uint32_t q : found_)
    out.insert(out.end(), mesh.indices.begin() + 6 * q, mesh.indices.begin() + 6 * q + 6);
  return true;
}

bool PictureImage::Sources(const LevelFileData*& file, const LevelSaveData*& save) const {
  if (levelId.empty()) return false;
  LoadManager* loadManager = LoadManager::Exists() ? LoadManager::Instance() : nullptr;
  file = loadManager ? loadManager->GetLevelFileData(levelId) : nullptr;
  if (!file) return false;
  // The progress store is the game manager; without one nothing counts as filled.
  ILevelProgressStore* store = LevelData::ProgressStore();
  save = store ? &store->GetLevelSaveData(levelId) : nullptr;
  return true;
}

void PictureImage::OnPopulateMesh(Mesh& mesh) {
  gridStale_ = true;
  mesh.Clear();
  if (levelId.empty()) {
    // A cleared image that is switched off is simply empty; only one that is still drawn without
    // a level is a caller's mistake worth reporting.
    if (IsActiveAndEnabled()) Log::Error("[PictureImage] levelId is null or empty.");
    return;
  }
  const LevelFileData* file = nullptr;
  const LevelSaveData* save = nullptr;
  if (!Sources(file, save)) return;
  FillRegionQuads(mesh, regions, *file, save, selectedColorIndex, RectT().GetRect().width);
}

}  // namespace tintaro
