// Scrolls a recyclable grid of 1,000 entries from top to bottom, one frame per scroll step, and
// reports how many items were ever made (only about one screenful should be) and the time of a
// scroll step against an empty frame of the same scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "foundation/recyclable_list_handler.h"
#include "platform/log.h"
#include "platform/ui.h"

using namespace tintaro;

namespace {

// The component each grid cell carries. The label is looked up on the first `Setup` and kept, so
// giving the item another entry only changes its text. Entries count from 0 and labels from 1, so
// entry 999 reads "1000".
class ThumbnailItem : public RecyclableListItem<int> {
 public:
  void Initialize(const int&) override { ++initialized; }
  void Setup(const int& data) override {
    if (!label) label = Object().GetComponentInChildren<Text>();
    if (label) label->SetText(std::to_string(data + 1));
  }
  void Refresh(const int&) override {}
  void Removed() override {}

  static inline int initialized = 0;
  Text* label = nullptr;
};

// 1,000 entries in 3 columns make 334 rows, the last holding a single entry. Without spacing that
// is 120,240 units of content, about 2,970 scroll steps.
constexpr int kEntries = 1000;
constexpr int kColumns = 3;
constexpr float kCell = 360;
constexpr float kViewHeight = 1600;
constexpr float kStep = 40;  // canvas units per frame, a brisk drag

double Micros(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main() {
  Log::SetStderrLevel(LogLevel::Warning);
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  ui.SetScreenSize(1080, 1920);
  // Builds one cell under the name the list is given below. The text sits on a child object, which
  // is where `Setup` finds it through the item's children.
  engine.RegisterTemplate("thumbnail", [](SceneObject& root) {
    root.AddComponent<RectTransform>().SetSizeDelta({kCell, kCell});
    root.AddComponent<Image>();
    root.AddComponent<Button>();
    root.AddComponent<ThumbnailItem>();
    SceneObject& label = root.GetEngine().CreateObject("label", &root);
    label.AddComponent<RectTransform>().StretchToParent();
    label.AddComponent<Text>();
  });

  SceneObject& canvas = engine.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  SceneObject& view = engine.CreateObject("scroll", &canvas);
  // The view is 1,080 units wide, exactly three cells. Its 1,600 units of height can touch at most
  // six rows of 360, or 18 cells.
  view.AddComponent<RectTransform>().SetSizeDelta({kCell * kColumns, kViewHeight});
  view.AddComponent<Mask>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.horizontal = false;
  // Without inertia the content moves only as the loop below places it, so each step covers the
  // intended distance.
  scroll.inertia = false;
  scroll.movementType = ScrollRect::MovementType::Clamped;
  SceneObject& contentObject = engine.CreateObject("content", &view);
  RectTransform& content = contentObject.AddComponent<RectTransform>();
  // The content spans the view's width and hangs from its top edge. It grows downwards, and a
  // larger y in the scroll loop brings lower rows into view.
  content.SetAnchors({0, 1}, {1, 1});
  content.SetPivot({0.5f, 1});
  content.SetSizeDelta({0, 0});
  GridLayoutGroup& grid = contentObject.AddComponent<GridLayoutGroup>();
  grid.cellSize = {kCell, kCell};
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = kColumns;
  // The height follows the grid's preferred height, and the scroll range below is computed from
  // it.
  contentObject.AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  scroll.content = &content;

  std::vector<int> entries(kEntries);
  std::iota(entries.begin(), entries.end(), 0);
  RecyclableListHandler<int> list(entries, "thumbnail", content, scroll);
  int created = 0;
  // Attached before `Setup` so that items made during it are counted too.
  list.OnListItemCreated = [&](RecyclableListItem<int>&) { ++created; };
  auto setupStart = std::chrono::steady_clock::now();
  list.Setup();
  double setupMicros = Micros(std::chrono::steady_clock::now() - setupStart);
  // These frames let the layout settle, keeping the first ones out of the baseline, before the
  // content height is read.
  engine.StepFrames(3);

  // Baseline: frames of the same scene without scrolling.
  constexpr int kBaselineFrames = 300;
  auto baseStart = std::chrono::steady_clock::now();
  engine.StepFrames(kBaselineFrames);
  // A mean over 300 frames, comparable with the mean per scroll step below.
  double emptyFrame = Micros(std::chrono::steady_clock::now() - baseStart) / kBaselineFrames;

  const float bottom = content.GetRect().height - kViewHeight;
  int steps = 0;
  int maxShown = 0;
  double worst = 0;
  auto start = std::chrono::steady_clock::now();
  // Running one step past `bottom` with the position capped makes the last step land exactly on
  // the end. With a bottom of 100 the positions would be 40, 80 and 100. When it is a multiple of
  // the step, the final position is simply visited twice.
  for (float y = kStep; y <= bottom + kStep; y += kStep) {
    auto frameStart = std::chrono::steady_clock::now();
    scroll.SetContentAnchoredPosition({0, std::min(y, bottom)});
    engine.Step(1.0 / 60);
    // Covers only the move and the frame, while the average per step also includes the small
    // bookkeeping in this loop.
    worst = std::max(worst, Micros(std::chrono::steady_clock::now() - frameStart));
    ++steps;
    // Both indices are inclusive, hence the + 1: a window of 0 to 14 shows 15 items.
    maxShown = std::max(maxShown, list.BottomItemIndex() - list.TopItemIndex() + 1);
  }
  double perStep = Micros(std::chrono::steady_clock::now() - start) / steps;

  std::printf("entries: %d in %d columns of %.0f units, viewport %.0f units tall\n", kEntries,
              kColumns, kCell, kViewHeight);
  std::printf("content height: %.0f units, placeholders: %zu\n", content.GetRect().height,
              list.ListItemPlaceholders().size());
  std::printf("setup: %.0f us\n", setupMicros);
  std::printf("scroll steps: %d of %.0f units, last window %d..%d\n", steps, kStep,
              list.TopItemIndex(), list.BottomItemIndex());
  std::printf("items ever created: %d (most shown at once: %d)\n", created, maxShown);
  std::printf("slowest scroll step: %.1f us\n", worst);
  std::printf("empty frame (baseline): %.1f us\n", emptyFrame);
  std::printf("scroll step: %.1f us\n", perStep);
  // The run passes only if the window ended on the last entry and the items made exceed the
  // largest window by at most one row. With 18 shown at once, 21 may be made. A list that made an
  // item for each entry would exit with 1.
  const bool ok = list.BottomItemIndex() == kEntries - 1 && created <= maxShown + kColumns;
  return ok ? 0 : 1;
}
