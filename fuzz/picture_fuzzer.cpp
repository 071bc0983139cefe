// libFuzzer entry for everything a level's bytes reach before the first frame shows: the parse,
// the level check, the region grid, the picture meshes with a highlighted colour and some regions
// filled, the numbers overlay and a draw list drawn by the exact software renderer into a small
// target, fitted and zoomed in. A level either fails the parse or the check, or goes all the way
// without crashing, hanging or costing memory out of proportion to the target's pixels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coloring/color_numbers_text.h"
#include "coloring/level_check.h"
#include "coloring/level_file_data.h"
#include "coloring/level_file_parser.h"
#include "coloring/level_save_data.h"
#include "coloring/picture_image.h"
#include "coloring/region_grid.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace {

using namespace tintaro;

constexpr int kTarget = 48;

void Check(bool condition) {
  if (!condition) std::abort();
}

// What stays alive across inputs: the device, a numbers text to build with, one atlas texture.
struct Context {
  Context() {
    Log::SetStderrLevel(LogLevel::Error);
    std::string error;
    device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {kTarget, kTarget}, &error);
    Check(device != nullptr);
    numbers = &engine.CreateObject("numbers").AddComponent<ColorNumbersText>();
    numbers->MinNumberSize = 1;
    numbers->MaxNumberSize = 1e6f;
    PixelBuffer pixels(8, 8, {255, 255, 255, 255});
    for (int i = 0; i < 8; ++i)
      pixels.Set(i, i, {0, 0, 0, 0});
    atlas = MakeTexture(pixels);
    material = MakeRegionMaterial();
    // One unit quad per digit 0..9, as a laid-out text gives them (six vertices each).
    for (int digit = 0; digit < 10; ++digit) {
      const float x = static_cast<float>(digit);
      const std::array<Vec3, 6> corners = {Vec3{x, 1, 0},     Vec3{x + 1, 1, 0}, Vec3{x + 1, 0, 0},
                                           Vec3{x + 1, 0, 0}, Vec3{x, 0, 0},     Vec3{x, 1, 0}};
      for (const Vec3& corner : corners) {
        UIVertex v;
        v.position = corner;
        glyphs.push_back(v);
      }
    }
  }

  Engine engine;
  std::unique_ptr<RenderDevice> device;
  ColorNumbersText* numbers = nullptr;
  TexturePtr atlas;
  std::shared_ptr<Material> material;
  std::vector<UIVertex> glyphs;
};

Context& Shared() {
  static Context context;
  return context;
}

// Picture pixels to target pixels (y down): scale `scale`, picture point (cx, cy) at the centre.
void AddToList(DrawList& list, const std::vector<UIVertex>& vertices,
               const std::vector<std::uint32_t>& indices, const TexturePtr& texture,
               const Material* material, float scale, float cx, float cy) {
  std::vector<RenderVertex> out;
  out.reserve(vertices.size());
  for (const UIVertex& v : vertices) {
    RenderVertex r;
    r.x = (v.position.x - cx) * scale + kTarget / 2.0f;
    r.y = kTarget / 2.0f - (v.position.y - cy) * scale;
    r.color = {v.color.r, v.color.g, v.color.b, v.color.a};
    r.u = v.uv0.x;
    r.v = v.uv0.y;
    r.u2 = v.uv1.x;
    r.v2 = v.uv1.y;
    out.push_back(r);
  }
  list.Add(out, indices, texture, material, PixelRect{0, 0, kTarget, kTarget});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LevelFileParseResult parsed = TryParseLevelFile(bytes);
  if (!parsed.data) return 0;
  const LevelFileData& level = *parsed.data;
  std::string reason;
  if (!LevelCheck::Check(level, &reason)) {
    Check(!reason.empty());
    return 0;
  }
  Context& context = Shared();

  // Hit tests: the grid answers what the walk answers, at every region's corners and number.
  RegionGrid grid(level);
  for (const Region& region : level.regions) {
    const std::array<std::array<int, 2>, 3> points = {{{region.bounds.minX, region.bounds.minY},
                                                       {region.bounds.maxX, region.bounds.maxY},
                                                       {region.numberX, region.numberY}}};
    for (const auto& p : points)
      Check(grid.Find(level, p[0], p[1]) == RegionGrid::FindByWalk(level, p[0], p[1]));
  }

  // Every other region filled; the colour of the first region selected.
  LevelSaveData save;
  for (const Region& region : level.regions)
    if (region.id % 2 == 1) save.coloredRegions.Add(region.id);
  const int selected = level.regions.empty() ? -1 : level.regions.front().colorIndex;

  std::vector<std::vector<int>> byAtlas(static_cast<std::size_t>(level.atlases));
  for (const Region& region : level.regions)
    byAtlas[static_cast<std::size_t>(region.atlasIndex)].push_back(region.id);
  std::vector<UIVertex> numberStream;
  context.numbers->BuildNumbers(context.glyphs, level, &save, numberStream);
  std::vector<std::uint32_t> numberIndices(numberStream.size());
  for (std::size_t i = 0; i < numberIndices.size(); ++i)
    numberIndices[i] = static_cast<std::uint32_t>(i);

  // Fitted into the target, then zoomed onto the first region as closely as the picture view
  // allows (its smallest region filling the screen), and further.
  const float side = static_cast<float>(std::max(level.imageWidth, level.imageHeight));
  const float fit = kTarget / side;
  float cx = level.imageWidth / 2.0f, cy = level.imageHeight / 2.0f;
  if (!level.regions.empty()) {
    cx = static_cast<float>(level.regions.front().bounds.minX);
    cy = static_cast<float>(level.regions.front().bounds.minY);
  }
  const std::array<float, 3> scales = {fit, 4.0f, 64.0f};
  for (float scale : scales) {
    DrawList list;
    list.SetViewport(PixelRect{0, 0, kTarget, kTarget});
    for (const std::vector<int>& regions : byAtlas) {
      Mesh mesh;
      PictureImage::FillRegionQuads(mesh, regions, level, &save, selected,
                                    static_cast<float>(level.imageWidth));
      AddToList(list, mesh.vertices, mesh.indices, context.atlas, context.material.get(), scale,
                scale == fit ? level.imageWidth / 2.0f : cx,
                scale == fit ? level.imageHeight / 2.0f : cy);
    }
    AddToList(list, numberStream, numberIndices, nullptr, nullptr, scale,
              scale == fit ? level.imageWidth / 2.0f : cx,
              scale == fit ? level.imageHeight / 2.0f : cy);
    context.device->SetTarget(nullptr);
    context.device->Clear({0, 0, 0, 255});
    context.device->Draw(list);
  }
  return 0;
}
