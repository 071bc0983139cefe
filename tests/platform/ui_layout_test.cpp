/*
 * Exercises the grid, horizontal, vertical and fitter layout components on small scenes and checks
 * the resulting rectangles against hand-worked numbers. The fixture supplies a container, tests
 * fill it with children, and a layout pass then runs in one of two ways: a forced immediate
 * rebuild, or a step that handles whatever has been marked as changed. Positions are compared in a
 * y-down space measured from the container's top-left corner. Later tests cover when layouts are
 * marked, and that repeated marks before a step cost a single pass.
 */
#include <gtest/gtest.h>

#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

using testing::UISceneTest;

class Layouts : public UISceneTest {
 protected:
  // A 1000x800 container whose top-left corner is at local (-500, 400).
  Layouts() {
    container = &Rect("container", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 800});
  }
  std::vector<RectTransform*> Children(int n, Vec2 size = {50, 50}) {
    std::vector<RectTransform*> out;
    // The children all start at the same position, so any separation seen later comes from the
    // layout pass.
    for (int i = 0; i < n; ++i)
      out.push_back(&Rect("c" + std::to_string(i), &container->Object(), {0.5f, 0.5f}, {0.5f, 0.5f},
                          {0, 0}, size));
    return out;
  }
  // The child's rect in the container's local space, from its top-left corner (y down).
  Vec2 TopLeft(const RectTransform& child) const {
    ::tintaro::Rect r = child.GetRect();
    Vec2 p = child.LocalPosition();
    // The 500 and 400 are half of the container's 1000x800 and must change with it. They hold only
    // for direct children of the container: a rect whose left edge is at -500 and top edge at 400
    // maps to (0, 0).
    return {p.x + r.XMin() + 500, 400 - (p.y + r.YMax())};
  }
  RectTransform* container;
};

TEST_F(Layouts, GridPlacesCellsByColumnCountCornerAndAlignment) {
  auto& grid = container->Object().AddComponent<GridLayoutGroup>();
  grid.cellSize = {100, 80};
  grid.spacing = {10, 20};
  // The order is left, right, top, bottom. Four different values make a swapped side show up in
  // the positions or preferred sizes below.
  grid.padding = {5, 7, 11, 13};
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 3;
  auto cells = Children(7);
  layout::ForceRebuildLayoutImmediate(*container);
  EXPECT_EQ(TopLeft(*cells[0]), (Vec2{5, 11}));
  // Columns are cell width plus spacing apart, 100 + 10 = 110, and rows 80 + 20 = 100.
  EXPECT_EQ(TopLeft(*cells[2]), (Vec2{5 + 2 * 110, 11}));
  EXPECT_EQ(TopLeft(*cells[3]), (Vec2{5, 11 + 100}));
  EXPECT_EQ(TopLeft(*cells[6]), (Vec2{5, 11 + 200}));
  EXPECT_EQ(cells[0]->Size(), (Vec2{100, 80}));
  // Preferred size: three columns and three rows.
  EXPECT_FLOAT_EQ(layout::PreferredSize(container->Object(), 0), 5 + 7 + 3 * 100 + 2 * 10);
  // Seven cells in three columns need a third, partly filled row, giving 304 in height.
  EXPECT_FLOAT_EQ(layout::PreferredSize(container->Object(), 1), 11 + 13 + 3 * 80 + 2 * 20);

  grid.startCorner = GridLayoutGroup::Corner::UpperRight;
  grid.childAlignment = TextAnchor::UpperCenter;
  grid.SetDirty();
  Step();  // the layout stage rebuilds what was marked
  // The three columns span 320, so 1000 - 12 - 320 = 668 is free and half of it goes on the left:
  // 5 + 334 = 339. Filling from the right puts cell 0 at 339 + 220 = 559 and cell 2 at 339.
  float blockLeft = 5 + (1000 - 12 - 320) / 2.0f;
  EXPECT_EQ(TopLeft(*cells[0]), (Vec2{blockLeft + 220, 11}));
  EXPECT_EQ(TopLeft(*cells[2]), (Vec2{blockLeft, 11}));

  // Inactive children take no cell.
  cells[0]->Object().SetActive(false);
  // No SetDirty here: deactivating the child has to mark the grid by itself. Cell 1 then moves
  // into the first slot.
  Step();
  EXPECT_EQ(TopLeft(*cells[1]), (Vec2{blockLeft + 220, 11}));
}

TEST_F(Layouts, FlexibleGridFillsRowsByWidthAndFixedRowsFillColumns) {
  auto& grid = container->Object().AddComponent<GridLayoutGroup>();
  grid.cellSize = {300, 100};
  auto cells = Children(5);
  layout::ForceRebuildLayoutImmediate(*container);
  // Three cells take 900 and a fourth would need 1200, so cell 3 opens the second row.
  EXPECT_EQ(TopLeft(*cells[3]), (Vec2{0, 100}));  // three fit in 1000
  grid.constraint = GridLayoutGroup::Constraint::FixedRowCount;
  grid.constraintCount = 2;
  // With a vertical start axis, cells run down a column first: cell 1 lands under cell 0, and cell
  // 2 starts the next column at x = 300.
  grid.startAxis = GridLayoutGroup::Axis::Vertical;
  layout::ForceRebuildLayoutImmediate(*container);
  EXPECT_EQ(TopLeft(*cells[1]), (Vec2{0, 100}));
  EXPECT_EQ(TopLeft(*cells[2]), (Vec2{300, 0}));
}

TEST_F(Layouts, VerticalLayoutStacksWithSpacingPaddingAndExpansion) {
  auto& column = container->Object().AddComponent<VerticalLayoutGroup>();
  column.spacing = 10;
  column.padding = {20, 20, 30, 0};
  column.childControlWidth = true;
  column.childControlHeight = true;
  // Without forced expansion, rows 0 and 2 keep their preferred heights and the whole surplus goes
  // to the row with a flexible height.
  column.childForceExpandHeight = false;
  auto rows = Children(3);
  rows[0]->Object().AddComponent<LayoutElement>().preferredHeight = 100;
  auto& flexible = rows[1]->Object().AddComponent<LayoutElement>();
  flexible.preferredHeight = 50;
  flexible.flexibleHeight = 1;
  rows[2]->Object().AddComponent<LayoutElement>().preferredHeight = 40;
  layout::ForceRebuildLayoutImmediate(*container);
  EXPECT_EQ(TopLeft(*rows[0]), (Vec2{20, 30}));
  EXPECT_EQ(rows[0]->Size(), (Vec2{960, 100}));
  EXPECT_EQ(TopLeft(*rows[1]), (Vec2{20, 140}));
  // The flexible row takes the space left: 800 - 30 - 100 - 40 - 2*10.
  EXPECT_FLOAT_EQ(rows[1]->Size().y, 610);
  // 140 + 610 + 10 = 760, and the last row's 40 ends exactly at the container's bottom edge, 800.
  EXPECT_EQ(TopLeft(*rows[2]), (Vec2{20, 760}));
}

TEST_F(Layouts, HorizontalLayoutAlignsFixedSizeChildren) {
  auto& row = container->Object().AddComponent<HorizontalLayoutGroup>();
  row.spacing = 5;
  row.childForceExpandWidth = false;
  row.childForceExpandHeight = false;
  row.childAlignment = TextAnchor::MiddleRight;
  auto items = Children(2, {100, 60});
  layout::ForceRebuildLayoutImmediate(*container);
  // The items and gap span 100 + 5 + 100 = 205, so the right-aligned run starts at 795 and the
  // second item at 900. Vertically, (800 - 60) / 2 = 370.
  EXPECT_EQ(TopLeft(*items[1]), (Vec2{900, 370}));
  EXPECT_EQ(TopLeft(*items[0]), (Vec2{795, 370}));
  row.reverseArrangement = true;
  layout::ForceRebuildLayoutImmediate(*container);
  EXPECT_EQ(TopLeft(*items[0]), (Vec2{900, 370}));
}

TEST_F(Layouts, ContentSizeFitterGrowsScrollContentToItsGrid) {
  // Scroll content anchored at the top of its viewport, as lists use it.
  RectTransform& content =
      Rect("content", &container->Object(), {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  auto& grid = content.Object().AddComponent<GridLayoutGroup>();
  grid.cellSize = {200, 200};
  grid.spacing = {10, 10};
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 4;
  // Only the height is fitted. The width comes from anchors stretched across the container, hence
  // the 1000 expected below.
  content.Object().AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 10; ++i)
    Rect("cell", &content.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1});
  Step();
  EXPECT_FLOAT_EQ(content.Size().y, 3 * 200 + 2 * 10);
  EXPECT_FLOAT_EQ(content.Size().x, 1000);
  // Adding children marks the layout; the next frame's layout stage refits.
  for (int i = 0; i < 2; ++i)
    Rect("more", &content.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1});
  Step();
  // Twelve cells just fill three rows of four, so the height stays at 620; the thirteenth opens a
  // fourth row and makes it 830.
  EXPECT_FLOAT_EQ(content.Size().y, 3 * 200 + 2 * 10);
  Rect("thirteenth", &content.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1});
  Step();
  EXPECT_FLOAT_EQ(content.Size().y, 4 * 200 + 3 * 10);
}

// Counts the layout passes that reach its object.
class CountingController : public UIBehaviour, public ILayoutController {
 public:
  int passes = 0;
  // Counting one axis only makes a full horizontal and vertical pass add one.
  void SetLayoutHorizontal() override { ++passes; }
  void SetLayoutVertical() override {}
};

TEST_F(Layouts, ALayoutIsRebuiltOnlyAfterAChange) {
  auto& grid = container->Object().AddComponent<GridLayoutGroup>();
  container->Object().AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  auto cells = Children(6);
  auto& counter = cells[0]->Object().AddComponent<CountingController>();
  Step();
  // The number of initial passes is left open; later checks compare against this baseline.
  int settled = counter.passes;
  EXPECT_GE(settled, 1);
  Step(5);  // the rebuild's own changes do not mark the layout again
  EXPECT_EQ(counter.passes, settled);
  grid.spacing = {3, 3};
  grid.SetDirty();
  grid.SetDirty();
  Step(3);
  // Two marks before the same step merge into one rebuild.
  EXPECT_EQ(counter.passes, settled + 1);
  // The last cell is used because the counter sits on cell 0, which must stay active to see the
  // pass.
  cells[5]->Object().SetActive(false);  // a child leaving the layout marks it
  Step();
  EXPECT_EQ(counter.passes, settled + 2);
}

TEST_F(Layouts, TextPreferredSizeDrivesAFitter) {
  auto font = MakeFixedTestFont(0.5f, 0.7f);
  RectTransform& label =
      Rect("label", &container->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  auto& text = label.Object().AddComponent<Text>();
  text.SetFont(font);
  text.SetFontSize(20);
  text.SetText("hello");
  auto& fitter = label.Object().AddComponent<ContentSizeFitter>();
  fitter.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  Step();
  // An advance of 0.5 at size 20 is 10 per character, so five characters give 50.
  EXPECT_EQ(label.Size(), (Vec2{50, 20}));  // five advances; ascent minus descent
  text.SetText("hello there");
  Step();
  // Eleven characters, counting the space, give 110. Changing the text is enough to trigger the
  // refit, and the earlier fitted width of 50 does not limit the new one.
  EXPECT_EQ(label.Size(), (Vec2{110, 20}));
}

}  // namespace
}  // namespace tintaro
