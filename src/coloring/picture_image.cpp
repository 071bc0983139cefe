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
  // A cleared image is switched off and not rebuilt until its next level: the quads (16 MB at
  // 50,000 regions), their grid and the region list go now, not then.
  ReleaseMesh();
  grid_.Release();
  gridStale_ = true;
  std::vector<int>().swap(regions);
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
bool PictureImage::TrianglesIn(const Mesh& mesh, const Rect& area,
                               std::vector<std::uint32_t>& out) {
  const std::size_t quads = mesh.vertices.size() / 4;
  if (quads == 0 || mesh.vertices.size() != quads * 4 || mesh.indices.size() != quads * 6)
    return false;
  // Cells none smaller than 16 picture units; in-place recolouring keeps every quad in its box.
  if (gridStale_ || !grid_.Built()) grid_.Build(mesh, 16);
  gridStale_ = false;
  return grid_.TrianglesIn(mesh, area, out);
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
