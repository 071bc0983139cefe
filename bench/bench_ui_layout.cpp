// Lays out and rebuilds a grid of 1,000 items (an image and a number label each) in a scrolling
// content with a size fitter, as the library screen does, and times the layout rebuild plus the
// mesh rebuild of every item. Baselines in the same run: an empty frame of the same engine, and a
// frame with the whole grid in which nothing changed (the per-frame cost of keeping it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ttf/ttf_font.h"
#include "platform/ui.h"

using namespace tintaro;

namespace {
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}
}  // namespace

int main() {
  constexpr int kItems = 1000;
  constexpr int kRuns = 30;
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  ui.SetScreenSize(1080, 1920);
  std::shared_ptr<Font> font = ttf::OpenSystemFont();
  if (!font) font = MakeFixedTestFont();
  ui.SetDefaultFont(font);

  // Baseline: an empty frame.
  SceneObject& canvasObject = engine.CreateObject("canvas");
  canvasObject.AddComponent<Canvas>();
  std::vector<double> empty;
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Step(1.0 / 60);
    empty.push_back(Ms(std::chrono::steady_clock::now() - t0));
  }

  SceneObject& view = engine.CreateObject("view", &canvasObject);
  auto& viewRect = view.AddComponent<RectTransform>();
  viewRect.StretchToParent();
  view.AddComponent<Mask>();
  auto& scroll = view.AddComponent<ScrollRect>();
  SceneObject& contentObject = engine.CreateObject("content", &view);
  auto& content = contentObject.AddComponent<RectTransform>();
  content.SetAnchors({0, 1}, {1, 1});
  content.SetPivot({0.5f, 1});
  content.SetSizeDelta({0, 0});
  scroll.content = &content;
  auto& grid = contentObject.AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 4;
  grid.spacing = {20, 20};
  grid.padding = {30, 30, 30, 30};
  contentObject.AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  std::vector<Graphic*> graphics;
  for (int i = 0; i < kItems; ++i) {
    SceneObject& cell = engine.CreateObject("cell", &contentObject);
    cell.AddComponent<RectTransform>();
    graphics.push_back(&cell.AddComponent<Image>());
    cell.AddComponent<Button>();
    SceneObject& label = engine.CreateObject("label", &cell);
    auto& rt = label.AddComponent<RectTransform>();
    rt.SetAnchors({0, 0}, {1, 0});
    rt.SetPivot({0.5f, 0});
    rt.SetSizeDelta({0, 60});
    auto& text = label.AddComponent<Text>();
    text.SetFontSize(40);
    text.SetText(std::to_string(i + 1));
    text.SetAlignment(TextAnchor::MiddleCenter);
    graphics.push_back(&text);
  }

  std::vector<double> times;
  std::size_t vertices = 0;
  for (int run = 0; run < kRuns; ++run) {
    // A new cell size changes every cell's rect: every layout value and every mesh is redone.
    float cell = 240 + static_cast<float>(run % 2);
    grid.cellSize = {cell, cell};
    auto t0 = std::chrono::steady_clock::now();
    layout::ForceRebuildLayoutImmediate(content);
    ui.RebuildGraphics();
    times.push_back(Ms(std::chrono::steady_clock::now() - t0));
    vertices = 0;
    for (Graphic* g : graphics)
      vertices += g->GetMesh().vertices.size();
  }
  std::vector<double> idle;
  engine.Step(1.0 / 60);
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Step(1.0 / 60);
    idle.push_back(Ms(std::chrono::steady_clock::now() - t0));
  }
  double emptyFrame = Median(empty), idleFrame = Median(idle), rebuild = Median(times);
  std::printf("items: %d (image, button, label each), font: %s\n", kItems, font->Name().c_str());
  std::printf("content height: %.0f canvas units, %zu vertices after a rebuild\n", content.Size().y,
              vertices);
  std::printf("empty frame (baseline): %.4f ms\n", emptyFrame);
  std::printf("idle frame with the grid (baseline): %.3f ms\n", idleFrame);
  std::printf("grid rebuild / idle frame: %.1f x\n", idleFrame > 0 ? rebuild / idleFrame : 0);
  std::printf("grid rebuild: %.3f ms\n", rebuild);
  return 0;
}
