#include "coloring/color_numbers_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/level_save_data.h"
#include "platform/render.h"
#include "platform/services.h"

namespace tintaro {

namespace {

constexpr std::size_t kVerticesPerGlyph = 6;
constexpr std::size_t kDigitCount = 10;
// Grid cells for finding the numbers in view: none narrower than this many picture pixels.
constexpr float kMinGridCell = 16;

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

// The decimal digits of `number`, least significant first, into `out`; how many (none for a
// negative number).
using Digits = std::array<int, 10>;
std::size_t DigitsOf(int number, Digits& out) {
  if (number < 0) return 0;
  std::size_t n = 0;
  do {
    out[n++] = number % 10;
    number /= 10;
  } while (number > 0);
  return n;
}

// A number image's box side in pixels of the face, from a size in font units (the same: the face
// is opened at the font size).
int ImageBox(float fontUnits) {
  return std::max(1, static_cast<int>(std::lround(fontUnits)));
}

// The glyph stream's corner order: top-left, top-right, bottom-right twice, bottom-left, top-left.
constexpr int kCornerX[6] = {0, 1, 1, 1, 0, 0};  // 0 left, 1 right
constexpr int kCornerY[6] = {1, 1, 0, 0, 0, 1};  // 1 top, 0 bottom

}  // namespace

// Mesh.
void ColorNumbersText::OnPopulateMesh(Mesh& mesh) {
  spans_.clear();
  spansFile_ = nullptr;
  grid_.Invalidate();
  // A disabled overlay draws nothing; its mesh stays empty until it is enabled again.
  if (!IsActiveAndEnabled()) return;
  // Images baked ahead go into the atlas before the numbers ask for them (waiting for their
  // thread if it is still at work: sooner than baking them here).
  TakeBakedImages(true);
  // Baking a number's image may grow the atlas, which moves every glyph in it: the numbers are
  // then built once more from where the glyphs are now (all images exist by then).
  for (int attempt = 0; attempt < 3; ++attempt) {
    mesh.Clear();
    Text::OnPopulateMesh(mesh);
    glyphs_.clear();
    for (std::uint32_t i : mesh.indices)
      if (i < mesh.vertices.size()) glyphs_.push_back(mesh.vertices[i]);
    // Fewer than ten glyph quads (a font without digits) cannot number anything: keep the plain
    // layout rather than read past the stream.
    if (glyphs_.size() < kDigitCount * kVerticesPerGlyph || !LevelData) return;
    const LevelFileData* file = LevelData->LevelFileData();
    if (!file) {
      mesh.Clear();
      return;
    }
    GlyphAtlas* atlas = Layout().atlas;
    const std::uint64_t generation = atlas ? atlas->Generation() : 0;
    mesh.Clear();
    const bool halo =
        HaloColor.a > 0 && HaloWidth > 0 && atlas && Layout().glyphs.size() >= kDigitCount;
    if (halo)
      BuildHaloNumbers(*atlas, *file, LevelData->LevelSaveData(), mesh.vertices);
    else
      BuildNumbers(glyphs_, *file, LevelData->LevelSaveData(), mesh.vertices, &spans_);
    spansFile_ = file;
    mesh.indices.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i)
      mesh.indices[i] = static_cast<std::uint32_t>(i);
    if (!atlas || atlas->Generation() == generation) return;
  }
}

void ColorNumbersText::OnDisable() {
  Text::OnDisable();
  ReleaseMesh();
  // Swapped with empty ones: `x = {}` would assign an empty list and keep every buffer.
  std::vector<NumberSpan>().swap(spans_);
  spansFile_ = nullptr;
  std::vector<UIVertex>().swap(glyphs_);
  grid_.Release();
  decltype(images_)().swap(images_);
  imagesAtlas_ = nullptr;
  std::vector<GlyphPlacement>().swap(run_);
}

std::size_t ColorNumbersText::ScratchBytes() const {
  // An empty map's one bucket is not allocated.
  const std::size_t buckets = images_.bucket_count() > 1 ? images_.bucket_count() : 0;
  return spans_.capacity() * sizeof(NumberSpan) + glyphs_.capacity() * sizeof(UIVertex) +
         run_.capacity() * sizeof(GlyphPlacement) + buckets * sizeof(void*) +
         images_.size() * sizeof(decltype(images_)::value_type);
}

bool ColorNumbersText::TrianglesIn(const Mesh& mesh, const Rect& area,
                                   std::vector<std::uint32_t>& out) {
  if (!grid_.Built()) grid_.Build(mesh, kMinGridCell);
  return grid_.TrianglesIn(mesh, area, out);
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
  // Effects that repeat the stream in blocks (an outline) have copies: the number goes from each.
  // A collapsed quad stays inside its old box, so the grid of the numbers in view still holds.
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
  Digits digits;
  const std::size_t n = DigitsOf(region.colorIndex + 1, digits);
  AddVerticies(region, {digits.data(), n}, characterStream, stream);
}

std::vector<int> ColorNumbersText::GetDigits(int number) {
  Digits digits;
  const std::size_t n = DigitsOf(number, digits);
  return {digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(n)};
}

bool ColorNumbersText::Place(const Region& region, std::span<const int> digits,
                             const std::vector<UIVertex>& characterStream, Placement& out) const {
  if (digits.empty()) return false;
  float s = static_cast<float>(region.numberSize);
  if (s < MinNumberSize) s = MinNumberSize;
  if (s > MaxNumberSize) s = MaxNumberSize;
  if (s < MinSizeToShow) return false;

  float totalWidth = 0, blockHeight = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    totalWidth += GlyphWidth(characterStream, digits[i]);
    if (i > 0) totalWidth += LetterSpacing;
    blockHeight = std::max(blockHeight, GlyphHeight(characterStream, digits[i]));
  }
  const float w = totalWidth + 2 * Padding;
  const float h = blockHeight + 2 * Padding;
  out.k = s / std::max(w, h);
  out.left = static_cast<float>(region.numberX) - w * out.k / 2 + Padding * out.k;
  out.totalWidth = totalWidth;
  out.blockHeight = blockHeight;
  return true;
}

void ColorNumbersText::AddVerticies(const Region& region, std::span<const int> digits,
                                    const std::vector<UIVertex>& characterStream,
                                    std::vector<UIVertex>& stream) const {
  Placement p;
  if (!Place(region, digits, characterStream, p)) return;
  const float k = p.k;
  const float cy = static_cast<float>(region.numberY);
  float x = p.left;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int d = *it;
    const UIVertex* g = &characterStream[static_cast<std::size_t>(d) * kVerticesPerGlyph];
    const float hw = k * GlyphWidth(characterStream, d) / 2;
    const float hh = k * GlyphHeight(characterStream, d) / 2;
    const float left = x, right = x + 2 * hw, top = cy + hh, bottom = cy - hh;
    for (std::size_t v = 0; v < kVerticesPerGlyph; ++v) {
      UIVertex copy = g[v];
      copy.position.x = kCornerX[v] ? right : left;
      copy.position.y = kCornerY[v] ? top : bottom;
      stream.push_back(copy);
    }
    x = right + k * LetterSpacing;
  }
}

// Halo.
void ColorNumbersText::BuildHaloNumbers(GlyphAtlas& atlas, const LevelFileData& file,
                                        const LevelSaveData* save, std::vector<UIVertex>& stream) {
  const Color32 text = Color32::From(GetColor());
  const Color32 ink{text.r, text.g, text.b, 255};
  const Color32 rim = Color32::From(HaloColor);
  if (imagesAtlas_ != &atlas || !(imagesInk_ == ink) || !(imagesRim_ == rim) ||
      imagesSpacing_ != LetterSpacing) {
    images_.clear();
    imagesAtlas_ = &atlas;
    imagesInk_ = ink;
    imagesRim_ = rim;
    imagesSpacing_ = LetterSpacing;
  }
  // The image carries the colours; the vertices only the text's alpha.
  UIVertex corner = glyphs_[0];
  corner.color = {255, 255, 255, text.a};
  spans_.assign(file.regions.size(), NumberSpan{});
  for (std::size_t i = 0; i < file.regions.size(); ++i) {
    const Region& region = file.regions[i];
    if (region.colorIndex < 0 || (save && save->coloredRegions.Contains(region.id))) continue;
    Digits digits;
    const std::size_t n = DigitsOf(region.colorIndex + 1, digits);
    const std::span<const int> number{digits.data(), n};
    Placement p;
    if (!Place(region, number, glyphs_, p)) continue;
    const std::size_t first = stream.size();
    const RimmedGlyph* image =
        NumberImage(atlas, region.colorIndex + 1, number, HaloWidth / p.k, ImageTexelSize / p.k);
    if (!image) {
      // No room left in the atlas: the plain digits, without their rim.
      AddVerticies(region, number, glyphs_, stream);
    } else {
      // The image's box is the run of digit cells (each glyph's measured size) side by side,
      // centred vertically on the number point; the rim reaches beyond it by `grow`.
      const float k = p.k;
      const float cy = static_cast<float>(region.numberY);
      const float boxWidth = static_cast<float>(ImageBox(p.totalWidth));
      const float boxHeight = static_cast<float>(ImageBox(p.blockHeight));
      const float left = p.left - image->grow.x * k;
      const float right = p.left + (boxWidth + image->grow.z) * k;
      const float top = cy + (boxHeight / 2 + image->grow.y) * k;
      const float bottom = cy - (boxHeight / 2 + image->grow.w) * k;
      const Vec4& uv = image->uv;
      for (std::size_t v = 0; v < kVerticesPerGlyph; ++v) {
        UIVertex& out = stream.emplace_back(corner);
        out.position.x = kCornerX[v] ? right : left;
        out.position.y = kCornerY[v] ? top : bottom;
        out.uv0.x = kCornerX[v] ? uv.z : uv.x;
        out.uv0.y = kCornerY[v] ? uv.y : uv.w;
      }
    }
    spans_[i] = {static_cast<std::uint32_t>(first),
                 static_cast<std::uint32_t>(stream.size() - first)};
  }
}

const RimmedGlyph* ColorNumbersText::NumberImage(GlyphAtlas& atlas, int number,
                                                 std::span<const int> digits, float radius,
                                                 float texel) {
  const int step = GlyphAtlas::RimStep(radius);
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) << 24 |
                            static_cast<std::uint64_t>(GlyphAtlas::RunLevel(step, texel)) << 16 |
                            static_cast<std::uint16_t>(step + 0x8000);
  if (auto it = images_.find(key); it != images_.end()) return it->second;
  int boxWidth = 0, boxHeight = 0;
  NumberRun(digits, run_, boxWidth, boxHeight);
  const RimmedGlyph* image =
      atlas.RimmedRun(run_, boxWidth, boxHeight, imagesInk_, imagesRim_, radius, texel);
  images_.emplace(key, image);
  return image;
}

void ColorNumbersText::NumberRun(std::span<const int> digits, std::vector<GlyphPlacement>& run,
                                 int& boxWidth, int& boxHeight) const {
  // The digits' cells side by side, most significant first, each centred vertically in the
  // block, as the per-digit copies lay them out; each glyph's ink at its cell's top-left.
  const std::vector<LaidOutGlyph>& laidOut = Layout().glyphs;
  float x = 0, blockHeight = 0;
  for (int d : digits)
    blockHeight = std::max(blockHeight, GlyphHeight(glyphs_, d));
  run.clear();
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int d = *it;
    const float top = (blockHeight - GlyphHeight(glyphs_, d)) / 2;
    run.push_back({laidOut[static_cast<std::size_t>(d)].character, static_cast<int>(std::lround(x)),
                   static_cast<int>(std::lround(top))});
    x += GlyphWidth(glyphs_, d);
    if (it + 1 != digits.rend()) x += LetterSpacing;
  }
  boxWidth = ImageBox(x);
  boxHeight = ImageBox(blockHeight);
}

// Baking ahead.
bool ColorNumbersText::GlyphStream() {
  if (glyphs_.size() < kDigitCount * kVerticesPerGlyph) {
    Mesh laidOut;
    Text::OnPopulateMesh(laidOut);
    glyphs_.clear();
    for (std::uint32_t i : laidOut.indices)
      if (i < laidOut.vertices.size()) glyphs_.push_back(laidOut.vertices[i]);
  }
  return glyphs_.size() >= kDigitCount * kVerticesPerGlyph &&
         Layout().glyphs.size() >= kDigitCount && Layout().atlas;
}

void ColorNumbersText::PrepareImages(const LevelFileData& file, float texel, float minSizeToShow) {
  if (!(HaloColor.a > 0 && HaloWidth > 0) || !GlyphStream()) return;
  GlyphAtlas& atlas = *Layout().atlas;
  const Color32 text = Color32::From(GetColor());
  const Color32 ink{text.r, text.g, text.b, 255};
  const Color32 rim = Color32::From(HaloColor);
  // One request per number and rim step, as BuildHaloNumbers asks for them at any zoom.
  std::vector<GlyphAtlas::RunRequest> requests;
  std::unordered_map<std::uint64_t, bool> asked;
  const float minSize = MinSizeToShow;
  MinSizeToShow = minSizeToShow;
  for (const Region& region : file.regions) {
    if (region.colorIndex < 0) continue;
    Digits digits;
    const std::size_t n = DigitsOf(region.colorIndex + 1, digits);
    const std::span<const int> number{digits.data(), n};
    Placement p;
    if (!Place(region, number, glyphs_, p)) continue;
    const float radius = HaloWidth / p.k, imageTexel = texel / p.k;
    const int step = GlyphAtlas::RimStep(radius);
    const std::uint64_t key =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(region.colorIndex + 1)) << 24 |
        static_cast<std::uint64_t>(GlyphAtlas::RunLevel(step, imageTexel)) << 16 |
        static_cast<std::uint16_t>(step + 0x8000);
    if (!asked.emplace(key, true).second) continue;
    GlyphAtlas::RunRequest& request = requests.emplace_back();
    NumberRun(number, request.run, request.boxWidth, request.boxHeight);
    request.radius = radius;
    request.texel = imageTexel;
  }
  MinSizeToShow = minSize;
  // Images still waiting from an earlier level go in first: they may be asked for too.
  TakeBakedImages(true);
  bakes_ = atlas.BakeAhead(requests, ink, rim);
  bakesAtlas_ = bakes_ ? &atlas : nullptr;
}

bool ColorNumbersText::TakeBakedImages(bool wait) {
  if (!bakes_) return true;
  // The atlas belongs to the font, which outlives the text's use of it; a font changed since
  // only leaves the images unused.
  if (bakesAtlas_ != Layout().atlas) {
    bakes_.reset();
    bakesAtlas_ = nullptr;
    return true;
  }
  if (!bakesAtlas_->AddBaked(*bakes_, wait)) return false;
  // Taken in ahead of the rebuild, the atlas goes up in the coming frames' upload budget rather
  // than all at once in the frame that first draws the numbers; taken in by the rebuild, the
  // numbers' first frame uploads it whole instead of drawing without it.
  if (Renderer* renderer = GetEngine().Services().renderer.get())
    renderer->Preload(bakesAtlas_->Texture());
  bakes_.reset();
  bakesAtlas_ = nullptr;
  return true;
}

}  // namespace tintaro
