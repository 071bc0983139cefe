#include "coloring/color_numbers_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/level_save_data.h"

namespace tintaro {

namespace {

constexpr std::size_t kVerticesPerGlyph = 6;
constexpr std::size_t kDigitCount = 10;
// Chunks of the mesh: about 16 x 16 tiles over the picture, none smaller than 256 pixels.
constexpr int kTilesPerSide = 16;
constexpr int kMinTileSide = 256;

// Size of glyph `digit` in font units, measured on its quad corners (+1 as the overlay's sizing
// rule has it).
float GlyphWidth(const std::vector<UIVertex>& glyphs, int digit) {
  const UIVertex* g = &glyphs[static_cast<std::size_t>(digit) * kVerticesPerGlyph];
  return std::fabs(g[0].position.x - g[1].position.x) + 1;
}
float GlyphHeight(const std::vector<UIVertex>& glyphs, int digit) {
  const UIVertex* g = &glyphs[static_cast<std::size_t>(digit) * kVerticesPerGlyph];
  return std::fabs(g[0].position.y - g[2].position.y) + 1;
}

}  // namespace

// Mesh.
void ColorNumbersText::OnPopulateMesh(Mesh& mesh) {
  spans_.clear();
  spansFile_ = nullptr;
  Text::OnPopulateMesh(mesh);
  // Fewer than ten glyph quads (a font without digits) cannot number anything: keep the plain
  // layout rather than read past the stream.
  std::vector<UIVertex> characterStream = mesh.TriangleStream();
  if (characterStream.size() < kDigitCount * kVerticesPerGlyph || !LevelData) return;
  const LevelFileData* file = LevelData->LevelFileData();
  if (!file) {
    mesh.Clear();
    return;
  }
  std::vector<UIVertex> stream;
  BuildNumbers(characterStream, *file, LevelData->LevelSaveData(), stream, &spans_);
  spansFile_ = file;
  PlaceInTiles(*file, stream, mesh);
}

void ColorNumbersText::PlaceInTiles(const LevelFileData& file, const std::vector<UIVertex>& stream,
                                    Mesh& mesh) {
  // Numbers grouped by the tile of the picture their number point lies in, each tile one chunk:
  // zoomed in, the renderer skips the tiles off screen without transforming their vertices.
  // Within a tile they keep the level's order (they only overlap in rare crowded spots).
  const int side = std::max({file.imageWidth, file.imageHeight, 1});
  const int tile = std::max(kMinTileSide, (side + kTilesPerSide - 1) / kTilesPerSide);
  const int columns = std::max(1, (file.imageWidth + tile - 1) / tile);
  const int rows = std::max(1, (file.imageHeight + tile - 1) / tile);
  auto tileOf = [&](const Region& r) {
    const int col = std::clamp(r.numberX / tile, 0, columns - 1);
    const int row = std::clamp(r.numberY / tile, 0, rows - 1);
    return static_cast<std::size_t>(row) * columns + col;
  };
  std::vector<std::uint32_t> start(static_cast<std::size_t>(columns) * rows + 1, 0);
  for (std::size_t i = 0; i < spans_.size(); ++i)
    start[tileOf(file.regions[i]) + 1] += spans_[i].count;
  for (std::size_t t = 1; t < start.size(); ++t)
    start[t] += start[t - 1];
  mesh.Clear();
  mesh.vertices.resize(stream.size());
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    NumberSpan& span = spans_[i];
    if (span.count == 0) continue;
    std::uint32_t& at = next[tileOf(file.regions[i])];
    std::copy_n(stream.begin() + span.first, span.count, mesh.vertices.begin() + at);
    span.first = at;
    at += span.count;
  }
  mesh.indices.resize(stream.size());
  for (std::size_t i = 0; i < stream.size(); ++i)
    mesh.indices[i] = static_cast<std::uint32_t>(i);
  for (std::size_t t = 0; t + 1 < start.size(); ++t) {
    if (start[t + 1] == start[t]) continue;
    MeshChunk chunk;
    chunk.firstIndex = chunk.firstVertex = start[t];
    chunk.indexCount = chunk.vertexCount = start[t + 1] - start[t];
    mesh.chunks.push_back(chunk);
  }
  mesh.UpdateChunkBounds();
}

void ColorNumbersText::HideRegionNumber(const LevelFileData& file, int position) {
  Mesh* mesh = EditMesh();
  if (!mesh) return;  // a rebuild is due and reads the fill from the save record
  const std::size_t block = PopulatedVertexCount();
  const bool matches = spansFile_ == &file && spans_.size() == file.regions.size() &&
                       position >= 0 && static_cast<std::size_t>(position) < spans_.size() &&
                       block > 0 && mesh->vertices.size() % block == 0 &&
                       mesh->indices.size() == mesh->vertices.size();
  if (!matches) {
    SetVerticesDirty();
    return;
  }
  const NumberSpan span = spans_[static_cast<std::size_t>(position)];
  if (span.count == 0 || span.first + span.count > block) return;
  // Effects such as the halo repeat the stream in blocks: the number goes from every copy.
  for (std::size_t start = 0; start < mesh->vertices.size(); start += block) {
    UIVertex* v = &mesh->vertices[start + span.first];
    for (std::uint32_t i = 1; i < span.count; ++i)
      v[i].position = v[0].position;
  }
  spans_[static_cast<std::size_t>(position)] = {};
}

void ColorNumbersText::BuildNumbers(const std::vector<UIVertex>& characterStream,
                                    const LevelFileData& file, const LevelSaveData* save,
                                    std::vector<UIVertex>& stream,
                                    std::vector<NumberSpan>* spans) const {
  stream.reserve(file.regions.size() * 2 * kVerticesPerGlyph);
  if (spans) spans->assign(file.regions.size(), NumberSpan{});
  for (std::size_t i = 0; i < file.regions.size(); ++i) {
    const Region& region = file.regions[i];
    if (region.colorIndex < 0 || (save && save->coloredRegions.Contains(region.id))) continue;
    const std::size_t first = stream.size();
    AddNumber(region, characterStream, stream);
    if (spans)
      (*spans)[i] = {static_cast<std::uint32_t>(first),
                     static_cast<std::uint32_t>(stream.size() - first)};
  }
}

void ColorNumbersText::AddNumber(const Region& region, const std::vector<UIVertex>& characterStream,
                                 std::vector<UIVertex>& stream) const {
  AddVerticies(region, GetDigits(region.colorIndex + 1), characterStream, stream);
}

std::vector<int> ColorNumbersText::GetDigits(int number) {
  std::vector<int> digits;
  if (number < 0) return digits;
  do {
    digits.push_back(number % 10);
    number /= 10;
  } while (number > 0);
  return digits;
}

void ColorNumbersText::AddVerticies(const Region& region, const std::vector<int>& digits,
                                    const std::vector<UIVertex>& characterStream,
                                    std::vector<UIVertex>& stream) const {
  if (digits.empty()) return;
  float s = static_cast<float>(region.numberSize);
  if (s < MinNumberSize) s = MinNumberSize;
  if (s > MaxNumberSize) s = MaxNumberSize;
  if (s < MinSizeToShow) return;

  float totalWidth = 0, blockHeight = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    totalWidth += GlyphWidth(characterStream, digits[i]);
    if (i > 0) totalWidth += LetterSpacing;
    blockHeight = std::max(blockHeight, GlyphHeight(characterStream, digits[i]));
  }
  const float w = totalWidth + 2 * Padding;
  const float h = blockHeight + 2 * Padding;
  const float k = s / std::max(w, h);
  const float cx = static_cast<float>(region.numberX);
  const float cy = static_cast<float>(region.numberY);
  float x = cx - w * k / 2 + Padding * k;

  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int d = *it;
    const UIVertex* g = &characterStream[static_cast<std::size_t>(d) * kVerticesPerGlyph];
    const float hw = k * GlyphWidth(characterStream, d) / 2;
    const float hh = k * GlyphHeight(characterStream, d) / 2;
    const float left = x, right = x + 2 * hw, top = cy + hh, bottom = cy - hh;
    const float xs[6] = {left, right, right, right, left, left};
    const float ys[6] = {top, top, bottom, bottom, bottom, top};
    for (std::size_t v = 0; v < kVerticesPerGlyph; ++v) {
      UIVertex copy = g[v];
      copy.position.x = xs[v];
      copy.position.y = ys[v];
      stream.push_back(copy);
    }
    x = right + k * LetterSpacing;
  }
}

}  // namespace tintaro
