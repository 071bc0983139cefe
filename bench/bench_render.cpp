// bench_render: one 1080 × 1920 UI frame of 2,000 textured, vertex-coloured 40 × 40 quads from a
// 2048 × 2048 atlas, under nested fade groups, drawn through the renderer (canvas walk,
// transforms, fade alpha, batching) and, as the baseline, the same triangles handed to the
// backend in one geometry call. Median frame times per backend; the last line is the overhead of
// the renderer on the headless accelerated backend.
//
// Usage: bench_render [frames]   (frames for the accelerated backends; the software one runs fewer)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace tintaro {
namespace {

constexpr int kWidth = 1080, kHeight = 1920, kQuads = 2000, kGroups = 20, kQuadSize = 40;

std::shared_ptr<PixelTexture> Atlas() {
  PixelBuffer p(2048, 2048);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.Set(x, y,
            {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
             static_cast<std::uint8_t>((x ^ y) & 0xff),
             static_cast<std::uint8_t>(160 + (x + y) % 96)});
  return MakeTexture(p);
}

// Twenty fade groups of a hundred atlas images each, spread over the frame.
void BuildScene(Engine& engine, const std::shared_ptr<Texture>& atlas) {
  SceneObject& root = engine.CreateObject("canvas");
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffff;
  };
  for (int g = 0; g < kGroups; ++g) {
    SceneObject& group = engine.CreateObject("group", &root);
    group.AddComponent<FadeGroup>().SetAlpha(0.6f + 0.02f * g);
    RectTransform& gr = group.GetOrAddComponent<RectTransform>();
    gr.StretchToParent();
    for (int i = 0; i < kQuads / kGroups; ++i) {
      SceneObject& o = engine.CreateObject("quad", &group);
      RawImage& image = o.AddComponent<RawImage>();
      image.SetTexture(atlas);
      float u = (next() % 2000) / 2048.0f, v = (next() % 2000) / 2048.0f;
      image.SetUVRect({u, v, kQuadSize / 2048.0f, kQuadSize / 2048.0f});
      image.SetColor(
          {(next() % 256) / 255.0f, (next() % 256) / 255.0f, (next() % 256) / 255.0f, 1});
      RectTransform& r = image.RectT();
      r.SetAnchors({0, 0}, {0, 0});
      r.SetPivot({0, 0});
      r.SetSizeDelta({kQuadSize, kQuadSize});
      r.SetAnchoredPosition({static_cast<float>(next() % (kWidth - kQuadSize)),
                             static_cast<float>(next() % (kHeight - kQuadSize))});
    }
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of one run of `frame`, ended by a one-pixel read-back so that queued GPU work is
// finished inside the timing.
double TimeOnce(RenderDevice& device, const std::function<void()>& frame) {
  auto start = std::chrono::steady_clock::now();
  frame();
  device.ReadPixels({0, 0, 1, 1});
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Result {
  bool ran = false;
  double renderer = 0, raw = 0, walk = 0;
};

// Times both paths on one renderer whose engine already holds the scene.
Result Measure(const char* label, Engine& engine, Renderer& renderer, int frames) {
  Result result;
  RenderDevice& device = renderer.Device();
  renderer.RenderFrame(engine);  // builds the meshes and uploads the atlas
  if (renderer.LastList().Commands().empty()) return result;
  // The baseline: the triangles the walk produced, already in screen pixels, in one call.
  DrawList raw;
  const DrawList& built = renderer.LastList();
  std::vector<std::uint32_t> indices;
  for (const DrawCommand& command : built.Commands())
    for (std::uint32_t i = 0; i < command.indexCount; ++i)
      indices.push_back(command.firstVertex +
                        static_cast<std::uint32_t>(built.Indices()[command.firstIndex + i]));
  raw.Add(built.Vertices(), indices, built.Commands().front().texture);
  auto ours = [&] { renderer.RenderFrame(engine); };
  auto baseline = [&] {
    device.Clear({0, 0, 0, 255});
    device.Draw(raw);
  };
  // The two alternate frame by frame, so a busy machine slows both alike.
  std::vector<double> oursMs, rawMs;
  for (int i = 0; i < frames + 2; ++i) {
    double a = TimeOnce(device, ours), b = TimeOnce(device, baseline);
    if (i < 2) continue;  // warm-up
    oursMs.push_back(a);
    rawMs.push_back(b);
  }
  result.renderer = Median(oursMs);
  result.raw = Median(rawMs);
  // The CPU side alone: the canvas walk, transforms, fade alpha and batching into a draw list.
  std::vector<double> walkMs;
  DrawList scratch;
  UISystem* ui = engine.Services().ui.get();
  for (int i = 0; i < frames && ui; ++i) {
    auto start = std::chrono::steady_clock::now();
    scratch.Clear();
    for (Canvas* canvas : ui->Canvases())
      renderer.CollectCanvas(*canvas, device.OutputWidth(), device.OutputHeight(), scratch);
    walkMs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  result.walk = Median(walkMs);
  std::printf(
      "%-22s %-10s renderer %8.2f ms   raw geometry %8.2f ms   ratio %.2f   (%zu triangles, "
      "%d draw calls; walk alone %.2f ms)\n",
      label, device.DriverName().c_str(), result.renderer, result.raw,
      result.raw > 0 ? result.renderer / result.raw : 0, built.TriangleCount(), device.DrawCalls(),
      result.walk);
  result.ran = true;
  return result;
}

Result RunHeadless(RenderBackend backend, const std::shared_ptr<Texture>& atlas, int frames) {
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::string error;
  auto device = CreateHeadlessDevice(backend, {kWidth, kHeight}, &error);
  if (!device) {
    std::printf("%-22s unavailable: %s\n", RenderBackendName(backend), error.c_str());
    return {};
  }
  Renderer renderer(std::move(device));
  ui.SetScreenSize(kWidth, kHeight);
  BuildScene(engine, atlas);
  engine.Step(1.0 / 60);
  Result r = Measure(RenderBackendName(backend), engine, renderer, frames);
  engine.Shutdown();
  return r;
}

Result RunWindow(const std::shared_ptr<Texture>& atlas, int frames) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::printf("%-22s unavailable: no display\n", "window");
    return {};
  }
  if (driver && (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) {
    std::printf("%-22s unavailable: SDL_VIDEODRIVER=%s\n", "window", driver);
    return {};
  }
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::string error;
  WindowOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.vsync = false;
  options.highDpi = false;
  options.audio = false;
  auto window = DesktopWindow::Open(engine, options, &error);
  if (!window) {
    std::printf("%-22s unavailable: %s\n", "window", error.c_str());
    return {};
  }
  ui.SetScreenSize(window->PixelWidth(), window->PixelHeight());
  BuildScene(engine, atlas);
  engine.Step(1.0 / 60);
  Result r = Measure("window", engine, window->GetRenderer(), frames);
  engine.Shutdown();
  return r;
}

}  // namespace
}  // namespace tintaro

int main(int argc, char** argv) {
  using namespace tintaro;
  int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  int softwareFrames = std::max(3, frames / 5);
  auto atlas = Atlas();
  std::printf("bench_render: %d quads of %d px in %d fade groups, %dx%d frame, 2048x2048 atlas\n",
              kQuads, kQuadSize, kGroups, kWidth, kHeight);
  RunHeadless(RenderBackend::HeadlessExact, atlas, softwareFrames);
  Result accelerated = RunHeadless(RenderBackend::HeadlessAccelerated, atlas, frames);
  RunWindow(atlas, frames);
  if (!accelerated.ran || accelerated.raw <= 0) {
    std::printf("renderer/raw: 0 x\n");
    return 1;
  }
  std::printf("renderer/raw: %.2f x\n", accelerated.renderer / accelerated.raw);
  return 0;
}
