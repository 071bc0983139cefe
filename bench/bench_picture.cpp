// bench_picture: a generated 2048 x 2048 level with 2,000 regions in the game screen's picture
// view (picture, numbers overlay, scroll area) on a 1080 x 1920 screen. Measured, as medians:
//   - the CPU work after one fill: the filled region's quad and number changed in place, ready to
//     draw (what has to fit in the frame after a tap), and full rebuilds of picture and numbers;
//   - the numbers overlay rebuilt for one zoom step;
//   - one frame of the zoomed picture on the headless accelerated backend (software GL here);
//   - one fill in levels of 1,000 / 10,000 / 50,000 regions ("fill rebuild 50k"), against the
//     full rebuild of the same level.
// Baselines from the same run: a memcpy of the rebuilt vertex bytes, and an empty frame.
// The level content is served from memory, so no files or decoders are involved.
//
// Usage: bench_picture [samples]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "coloring/color_numbers_text.h"
#include "coloring/game_manager.h"
#include "coloring/level_file_writer.h"
#include "coloring/load_manager.h"
#include "coloring/picture_area.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_image.h"
#include "coloring/picture_scroll_area.h"
#include "platform/content_service.h"
#include "platform/log.h"
#include "platform/memory_content_service.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tintaro {
namespace {

constexpr int kSide = 2048;
constexpr int kColumns = 50, kRows = 40;  // 2,000 regions of 40 x 51 pixels
constexpr int kCellW = 40, kCellH = 51;
constexpr int kColors = 24;
constexpr int kScreenW = 1080, kScreenH = 1920;

// Rectangular regions in a grid with one-pixel lines between them; the atlas holds each shape
// where it lies in the picture. Number boxes vary so the zoom threshold has work to do.
void MakeLevel(LevelFileData& data, ContentImage& atlas) {
  data.imageWidth = data.imageHeight = kSide;
  for (int c = 0; c < kColors; ++c)
    data.colors.push_back({(c * 37 % 256) / 255.0f, (c * 91 % 256) / 255.0f, 0.5f, 1});
  atlas = ContentImage(kSide, kSide, {255, 255, 255, 0});
  const float side = static_cast<float>(kSide);
  for (int i = 0; i < kColumns * kRows; ++i) {
    Region r;
    r.id = i;
    r.colorIndex = i % kColors;
    const int cx = i % kColumns, cy = i / kColumns;
    r.bounds = RegionBounds(cx * kCellW + 1, cy * kCellH + 1, (cx + 1) * kCellW - 2,
                            (cy + 1) * kCellH - 2);
    r.numberX = cx * kCellW + kCellW / 2;
    r.numberY = cy * kCellH + kCellH / 2;
    r.numberSize = 10 + (i * 7) % 28;
    r.pixelsByX = r.bounds.Width() < r.bounds.Height();
    const int lines = r.pixelsByX ? r.bounds.Width() : r.bounds.Height();
    for (int l = 0; l < lines; ++l)
      r.pixelsInRegion.push_back({r.pixelsByX ? PixelRun{r.bounds.minY, r.bounds.maxY}
                                              : PixelRun{r.bounds.minX, r.bounds.maxX}});
    r.atlasIndex = 0;
    r.atlasUvs = {r.bounds.minX / side, r.bounds.minY / side, r.bounds.maxX / side,
                  r.bounds.maxY / side};
    for (int y = r.bounds.minY; y <= r.bounds.maxY; ++y)
      for (int x = r.bounds.minX; x <= r.bounds.maxX; ++x)
        atlas.Set(x, kSide - 1 - y, {255, 255, 255, 255});
    data.regions.push_back(std::move(r));
  }
}

// A level of about `count` square regions in a grid on a picture of at most 4096 x 4096, for the
// fill's cost against the level's size. Its atlas is a small white square: the fill never reads
// it.
void MakeGridLevel(int count, LevelFileData& data) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = (count + columns - 1) / columns;
  const int cell = std::min(64, 4096 / columns);
  data.imageWidth = columns * cell;
  data.imageHeight = rows * cell;
  for (int c = 0; c < kColors; ++c)
    data.colors.push_back({(c * 37 % 256) / 255.0f, (c * 91 % 256) / 255.0f, 0.5f, 1});
  for (int i = 0; i < count; ++i) {
    Region r;
    r.id = i;
    r.colorIndex = i % kColors;
    const int cx = i % columns, cy = i / columns;
    r.bounds = RegionBounds(cx * cell + 1, cy * cell + 1, (cx + 1) * cell - 2, (cy + 1) * cell - 2);
    r.numberX = cx * cell + cell / 2;
    r.numberY = cy * cell + cell / 2;
    r.numberSize = cell / 2;
    for (int y = r.bounds.minY; y <= r.bounds.maxY; ++y)
      r.pixelsInRegion.push_back({PixelRun{r.bounds.minX, r.bounds.maxX}});
    r.atlasUvs = {0, 0, 1, 1};
    data.regions.push_back(std::move(r));
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double TimeMs(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return Ms(start);
}

UISystem& MakeUI(Engine& engine) {
  UISystem& ui = engine.Services().ui.Emplace(engine);
  ui.SetScreenSize(kScreenW, kScreenH);
  ui.SetDefaultFont(MakeFixedTestFont());
  return ui;
}

// The managers with a level served from memory, started and loaded; null when it did not load.
std::shared_ptr<LevelData> StartLevel(Engine& engine, MemoryContentService& content,
                                      const LevelFileData& file, const std::string& id) {
  auto bytes = std::make_shared<std::string>();
  std::string error;
  if (!EncodeLevelFile(file, *bytes, &error)) {
    std::printf("level encode failed: %s\n", error.c_str());
    return nullptr;
  }
  content.files["levels/" + id + "/bytes.bytes"] = bytes;
  SceneObject& managers = engine.CreateObject("managers");
  managers.AddComponent<LoadManager>().SetContentService(&content);
  GameManager& gameManager = managers.AddComponent<GameManager>();
  auto level = std::make_shared<LevelData>(TextAsset{id, id + "\nlevels/" + id});
  gameManager.categories.push_back({"Bench", {level}});
  gameManager.StartLevel(level.get());
  for (int i = 0; i < 5000 && !level->LevelFileData(); ++i) {
    engine.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return level->LevelFileData() ? level : nullptr;
}

// The game screen's picture view, 1080 x 1300 above a palette strip, showing the active level.
PictureArea& BuildPictureView(Engine& engine, Color numberHalo) {
  SceneObject& root = engine.CreateObject("canvas");
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  SceneObject& view = engine.CreateObject("picture_view", &root);
  RectTransform& viewRect = view.GetOrAddComponent<RectTransform>();
  viewRect.SetAnchors({0, 0}, {0, 0});
  viewRect.SetPivot({0, 0});
  viewRect.SetAnchoredPosition({0, 400});
  viewRect.SetSizeDelta({kScreenW, 1300});
  view.AddComponent<Image>().SetColor({0.9f, 0.9f, 0.9f, 1});
  SceneObject& contentObj = engine.CreateObject("content", &view);
  contentObj.GetOrAddComponent<RectTransform>().SetSizeDelta({kScreenW, 1300});
  auto& scroll = view.AddComponent<PictureScrollArea>();
  scroll.content = &contentObj.GetOrAddComponent<RectTransform>();
  auto& area = view.AddComponent<PictureArea>();
  area.pictureScrollArea = &scroll;
  area.regionMaterial = MakeRegionMaterial();
  area.numberHaloColor = numberHalo;
  area.numberStartAppearing = 1;
  area.numberEndAppearing = 0.5f;
  area.Initialize();
  area.Setup(0);
  return area;
}

struct FillScale {
  double inPlaceMs = 0, fullMs = 0, zoomMs = 0;
  std::size_t regions = 0;
  bool ok = false;
};

// One fill in the game's picture view (halo on the numbers, zoomed halfway so most numbers
// show) of a `count`-region level: the in-place update and, for comparison, the full rebuild;
// and the overlay built again for a zoom step.
FillScale MeasureFillScale(int count, int samples) {
  FillScale result;
  Engine engine;
  UISystem& ui = MakeUI(engine);
  MemoryContentService content;
  LevelFileData file;
  MakeGridLevel(count, file);
  content.anyImage = std::make_shared<ContentImage>(16, 16, Rgba8{255, 255, 255, 255});
  std::shared_ptr<LevelData> level = StartLevel(engine, content, file, "scale");
  if (!level) return result;
  const LevelFileData* loaded = level->LevelFileData();
  PictureArea& area = BuildPictureView(engine, {1, 1, 1, 0.85f});
  PictureScrollArea& scroll = *area.pictureScrollArea;
  scroll.SetCurrentZoom((1 + scroll.maxZoom) / 2);
  scroll.OnZoom(Vec2{scroll.CurrentZoom(), scroll.CurrentZoom()});
  engine.Step(1.0 / 60);
  ui.RebuildGraphics();

  LevelSaveData& save = *level->LevelSaveData();
  const int regions = static_cast<int>(loaded->regions.size());
  std::vector<double> inPlace, full;
  for (int i = 0; i < samples; ++i) {
    const Region& region = loaded->regions[static_cast<std::size_t>((i * 7919) % regions)];
    save.coloredRegions.Add(region.id);
    inPlace.push_back(TimeMs([&] {
      area.NotifyRegionColored(region);
      ui.RebuildGraphics();
    }));
  }
  for (int i = 0; i < std::max(5, samples / 10); ++i)
    full.push_back(TimeMs([&] {
      area.NotifyRegionColored();
      ui.RebuildGraphics();
    }));
  // Zoom steps through the band where numbers appear: each moves the threshold and the overlay
  // is built again.
  std::vector<double> zoom;
  ColorNumbersText& numbers = *area.colorNumbersText;
  for (int i = 0; i < samples; ++i) {
    const float z = 1 + (scroll.maxZoom - 1) * (0.1f + 0.4f * static_cast<float>(i % 20) / 19);
    scroll.SetCurrentZoom(z);
    zoom.push_back(TimeMs([&] {
      scroll.OnZoom(Vec2{z, z});
      numbers.Rebuild();
    }));
  }
  engine.Shutdown();
  result.zoomMs = Median(zoom);
  result.inPlaceMs = Median(inPlace);
  result.fullMs = Median(full);
  result.regions = static_cast<std::size_t>(regions);
  result.ok = true;
  return result;
}

}  // namespace
}  // namespace tintaro

int main(int argc, char** argv) {
  using namespace tintaro;
  const int samples = argc > 1 ? std::max(5, std::atoi(argv[1])) : 61;
  // The managers run without their siblings (saves, screens, events); their warnings are noise.
  Log::SetStderrLevel(LogLevel::Error);

  Engine engine;
  UISystem& ui = MakeUI(engine);

  MemoryContentService content;
  LevelFileData file;
  auto atlas = std::make_shared<ContentImage>();
  MakeLevel(file, *atlas);
  content.anyImage = atlas;
  std::shared_ptr<LevelData> level = StartLevel(engine, content, file, "bench");
  if (!level) {
    std::printf("the level did not load\nfill rebuild: 0 ms\n");
    return 1;
  }
  PictureArea& area = BuildPictureView(engine, {0, 0, 0, 0});
  PictureScrollArea& scroll = *area.pictureScrollArea;
  engine.Step(1.0 / 60);

  PictureImage& image = *area.pictureCreator->pictureImages[0];
  ColorNumbersText& numbers = *area.colorNumbersText;
  LevelSaveData& save = *level->LevelSaveData();
  // Zoomed in halfway, most numbers show: the overlay has its full work.
  scroll.SetCurrentZoom((1 + scroll.maxZoom) / 2);
  scroll.OnZoom(Vec2{scroll.CurrentZoom(), scroll.CurrentZoom()});
  ui.RebuildGraphics();
  std::printf(
      "bench_picture: %dx%d level, %zu regions, %d colours; picture %zu vertices, "
      "numbers %zu vertices; zoom %.2f of %.2f\n",
      kSide, kSide, file.regions.size(), kColors, image.GetMesh().vertices.size(),
      numbers.GetMesh().vertices.size(), scroll.CurrentZoom(), scroll.maxZoom);

  // 1. After one fill: both meshes rebuilt, as the next frame's mesh stage does.
  std::vector<double> fillMs, pictureMs, numbersMs, copyMs;
  std::vector<unsigned char> scratch;
  for (int i = 0; i < samples; ++i) {
    const Region& filled =
        level->LevelFileData()->regions[static_cast<std::size_t>((i * 37) % file.regions.size())];
    save.coloredRegions.Add(filled.id);
    fillMs.push_back(TimeMs([&] {
      area.NotifyRegionColored(filled);
      ui.RebuildGraphics();
    }));
    image.SetVerticesDirty();
    pictureMs.push_back(TimeMs([&] { image.Rebuild(); }));
    numbers.SetVerticesDirty();
    numbersMs.push_back(TimeMs([&] { numbers.Rebuild(); }));
    // Baseline: copying the bytes of both meshes once.
    const Mesh& a = image.GetMesh();
    const Mesh& b = numbers.GetMesh();
    const std::size_t size = (a.vertices.size() + b.vertices.size()) * sizeof(UIVertex) +
                             (a.indices.size() + b.indices.size()) * sizeof(std::uint32_t);
    std::vector<unsigned char> source(size, static_cast<unsigned char>(i));
    scratch.resize(size);
    copyMs.push_back(TimeMs([&] { std::memcpy(scratch.data(), source.data(), size); }));
  }
  std::printf(
      "after one fill: picture + numbers in place %.3f ms (full rebuild: picture %.3f ms, "
      "numbers %.3f ms); "
      "memcpy of the same bytes %.3f ms\n",
      Median(fillMs), Median(pictureMs), Median(numbersMs), Median(copyMs));

  // 2. One zoom step of a pinch: the threshold moves and the overlay is rebuilt.
  std::vector<double> zoomMs;
  for (int i = 0; i < samples; ++i) {
    const float z = 1 + (scroll.maxZoom - 1) * static_cast<float>(i % 20) / 19;
    scroll.SetCurrentZoom(z);
    zoomMs.push_back(TimeMs([&] {
      scroll.OnZoom(Vec2{z, z});
      numbers.Rebuild();
    }));
  }
  std::printf("numbers overlay for one zoom step: %.3f ms\n", Median(zoomMs));

  // 3. One frame of the zoomed picture on the headless accelerated backend, against an empty
  // frame; a one-pixel read-back ends each so queued GPU work is inside the timing.
  scroll.SetCurrentZoom((1 + scroll.maxZoom) / 2);
  scroll.OnZoom(Vec2{scroll.CurrentZoom(), scroll.CurrentZoom()});
  ui.RebuildGraphics();
  std::string error;
  auto device =
      CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {kScreenW, kScreenH}, &error);
  if (device) {
    Renderer renderer(std::move(device));
    RenderDevice& dev = renderer.Device();
    renderer.RenderFrame(engine);  // uploads the atlas and the glyphs
    dev.ReadPixels({0, 0, 1, 1});
    const std::size_t commands = renderer.LastList().Commands().size();
    const std::size_t triangles = renderer.LastList().TriangleCount();
    std::vector<double> frameMs, emptyMs;
    for (int i = 0; i < std::max(5, samples / 3); ++i) {
      frameMs.push_back(TimeMs([&] {
        renderer.RenderFrame(engine);
        dev.ReadPixels({0, 0, 1, 1});
      }));
      emptyMs.push_back(TimeMs([&] {
        dev.Clear({0, 0, 0, 255});
        dev.ReadPixels({0, 0, 1, 1});
      }));
    }
    std::printf(
        "zoomed frame on %s (%s): %.2f ms, empty frame %.2f ms (%zu triangles in %zu "
        "batches)\n",
        RenderBackendName(RenderBackend::HeadlessAccelerated), dev.DriverName().c_str(),
        Median(frameMs), Median(emptyMs), triangles, commands);
  } else {
    std::printf("headless accelerated backend unavailable: %s\n", error.c_str());
  }

  engine.Shutdown();

  // 4. One fill against the level's size: the filled region's quad and number change in place.
  for (const auto& [count, name] : {std::pair{1000, "1k"}, {10000, "10k"}, {50000, "50k"}}) {
    const FillScale f = MeasureFillScale(count, samples);
    if (!f.ok) {
      std::printf("fill scale %s: the level did not load\n", name);
      continue;
    }
    std::printf(
        "fill rebuild %s: %.4f ms (%zu regions; full rebuild of picture and numbers %.3f ms); "
        "numbers overlay for one zoom step %.3f ms\n",
        name, f.inPlaceMs, f.regions, f.fullMs, f.zoomMs);
  }
  std::printf("fill rebuild: %.3f ms\n", Median(fillMs));
  return 0;
}
