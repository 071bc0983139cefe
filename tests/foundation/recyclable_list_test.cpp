/*
 * Checks a scrolling list that keeps a placeholder for each entry but gives items just to the rows
 * in view, taking them back into a pool as they scroll out. The fixture builds a scroll view with
 * a three-column grid and registers an item template. Its items write each call to a log reached
 * through a file-level pointer. A test makes the list, calls Setup(), scrolls, and compares the
 * shown numbers, the edge indices, the call log and the pool size.
 */
#include "foundation/recyclable_list_handler.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;

// Every call an item gets, in order, across all items.
std::vector<std::string>* calls = nullptr;

// Remembers the number it was last set up with, because Removed() gets no argument and the log
// must still tell which entry left.
class NumberItem : public RecyclableListItem<int> {
 public:
  int shown = -1;
  void Initialize(const int& data) override { Record("initialize", data); }
  void Setup(const int& data) override {
    shown = data;
    Record("setup", data);
  }
  void Refresh(const int& data) override { Record("refresh", data); }
  void Removed() override { Record("removed", shown); }

 private:
  void Record(const char* what, int data) {
    // The pointer is null outside the life of a fixture, and calls are then dropped.
    if (calls) calls->push_back(std::string(what) + " " + std::to_string(data));
  }
};

// A grid of 3 columns of 300 x 300 cells in a viewport 900 x 1000 tall: about four rows show.
class RecyclableListTest : public SceneTest {
 protected:
  RecyclableListTest() {
    // Items are built from the template without arguments, so this pointer is their way to the log
    // of the current test.
    calls = &log_;
    engine.RegisterTemplate("number_item", [](SceneObject& root) {
      root.AddComponent<RectTransform>().SetSizeDelta({300, 300});
      root.AddComponent<Image>();
      root.AddComponent<Button>();
      root.AddComponent<NumberItem>();
    });
    SceneObject& canvas = Create("canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    SceneObject& view = Create("scroll", &canvas);
    RectTransform& viewRect = view.AddComponent<RectTransform>();
    viewRect.SetSizeDelta({900, 1000});
    scroll = &view.AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    // With no inertia and no limits the content stays exactly where a test puts it, even far past
    // its end.
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    SceneObject& contentObject = Create("content", &view);
    content = &contentObject.AddComponent<RectTransform>();
    content->SetAnchors({0, 1}, {1, 1});
    // Anchored and pivoted at the top, the content moves up as its y grows, so y is the distance
    // scrolled down: 300 hides one row.
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 0});
    GridLayoutGroup& grid = contentObject.AddComponent<GridLayoutGroup>();
    grid.cellSize = {300, 300};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 3;
    contentObject.AddComponent<ContentSizeFitter>().verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = content;
  }
  ~RecyclableListTest() override {
    // The list works on components owned by the engine, so it goes first. The log pointer is
    // cleared last, since items may still report calls during shutdown.
    list.reset();
    engine.Shutdown();
    calls = nullptr;
  }

  static std::vector<int> Numbers(int n) {
    std::vector<int> numbers(static_cast<std::size_t>(n));
    // Each value equals its index, so the expected numbers below serve as entry indices too.
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
  }
  void MakeList(int n) {
    list =
        std::make_unique<RecyclableListHandler<int>>(Numbers(n), "number_item", *content, *scroll);
    // Set before Setup(), which makes the first items, so that their creation is logged as well.
    list->OnListItemCreated = [this](RecyclableListItem<int>&) { log_.push_back("created"); };
  }
  // The entries that have items, in placeholder order.
  std::vector<int> Shown() const {
    std::vector<int> shown;
    // ItemAt() gives null for an entry out of view, the cast passes the null on, and the entry is
    // skipped.
    for (int i = 0; i < static_cast<int>(list->ListItemPlaceholders().size()); ++i)
      if (auto* item = dynamic_cast<NumberItem*>(list->ItemAt(i))) shown.push_back(item->shown);
    return shown;
  }
  void ScrollTo(float y) {
    scroll->SetContentAnchoredPosition({0, y});
    Step();
  }
  // The pool counts items in use as well as free ones: with 12 shown and none free it gives 12.
  int ItemsEverMade() const { return static_cast<int>(list->ListItemPool().PoolObjects().size()); }

  UISystem& ui = engine.Services().ui.Emplace(engine);
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  std::unique_ptr<RecyclableListHandler<int>> list;
  std::vector<std::string> log_;
};

TEST_F(RecyclableListTest, OnlyTheVisibleRowsGetItems) {
  MakeList(100);
  list->Setup();
  EXPECT_EQ(list->ListItemPlaceholders().size(), 100u);
  // 100 entries in 3 columns fill 33 rows and leave one entry for a 34th, so the height is 10200.
  EXPECT_FLOAT_EQ(content->GetRect().height, 34 * 300);  // the layout gives the full height
  // Rows 0..3 overlap the 1000 tall view (row 3 starts at 900).
  EXPECT_EQ(Shown(), Numbers(12));
  EXPECT_EQ(list->TopItemIndex(), 0);
  EXPECT_EQ(list->BottomItemIndex(), 11);
  EXPECT_EQ(ItemsEverMade(), 12);
  // A fresh item: created, then initialised, then set up.
  EXPECT_EQ(std::vector<std::string>(log_.begin(), log_.begin() + 3),
            (std::vector<std::string>{"created", "initialize 0", "setup 0"}));
}

TEST_F(RecyclableListTest, ScrollingOneRowSwapsTheRowsAtTheEdges) {
  MakeList(100);
  list->Setup();
  log_.clear();
  ScrollTo(300);  // row 0 leaves (its bottom edge touches the top: not visible), row 4 enters
  EXPECT_EQ(list->TopItemIndex(), 3);
  EXPECT_EQ(list->BottomItemIndex(), 14);
  std::vector<int> expected(12);
  std::iota(expected.begin(), expected.end(), 3);
  EXPECT_EQ(Shown(), expected);
  int removed = 0, setups = 0;
  for (const std::string& call : log_) {
    // rfind with position 0 tests for a prefix, and the comparison adds 1 or 0.
    removed += call.rfind("removed", 0) == 0;
    setups += call.rfind("setup", 0) == 0;
  }
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(setups, 3);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "created"), 0);  // reused from the pool
  EXPECT_EQ(ItemsEverMade(), 12);
  for (const char* call :
       {"removed 0", "removed 1", "removed 2", "setup 12", "setup 13", "setup 14"})
    EXPECT_NE(std::find(log_.begin(), log_.end(), call), log_.end()) << call;
}

TEST_F(RecyclableListTest, AFlingFarPastTheWindowStartsItAgainWhereTheViewIs) {
  MakeList(300);
  list->Setup();
  ScrollTo(30000);  // past the last of the 100 rows: nothing is visible, every item goes back
  EXPECT_TRUE(Shown().empty());
  // 15000 / 300 is row 50, whose first entry is 150. The view ends at 16000, inside row 53, whose
  // last entry is 161.
  ScrollTo(15000);  // rows 50..53
  std::vector<int> expected(12);
  std::iota(expected.begin(), expected.end(), 150);
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(list->TopItemIndex(), 150);
  EXPECT_EQ(list->BottomItemIndex(), 161);
  ScrollTo(0);
  EXPECT_EQ(Shown(), Numbers(12));
  // Scrolling may need one spare row of 3 above the 12 visible items, but the pool must not grow
  // with the distance.
  EXPECT_LE(ItemsEverMade(), 15);
}

TEST_F(RecyclableListTest, ShrinkingKeepsPlaceholdersAndGoesBackToTheTop) {
  MakeList(100);
  list->Setup();
  ScrollTo(3000);
  list->UpdateDataObjects(Numbers(10));
  // Surplus placeholders are switched off rather than destroyed, so growing again can reuse them.
  ASSERT_EQ(list->ListItemPlaceholders().size(), 100u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(list->ListItemPlaceholders()[i]->Object().ActiveSelf(), i < 10) << i;
  EXPECT_EQ(content->AnchoredPosition().y, 0);
  EXPECT_EQ(Shown(), Numbers(10));
  list->UpdateDataObjects(Numbers(0));
  EXPECT_TRUE(Shown().empty());
  // An empty list also reports 0 for both ends, so the indices alone cannot tell it from a list
  // showing just entry 0.
  EXPECT_EQ(list->TopItemIndex(), 0);
  EXPECT_EQ(list->BottomItemIndex(), 0);
  list->UpdateDataObjects(Numbers(40));
  EXPECT_EQ(Shown(), Numbers(12));
}

TEST_F(RecyclableListTest, AnEmptyListHasNothing) {
  MakeList(0);
  list->Setup();
  ScrollTo(500);
  EXPECT_TRUE(list->ListItemPlaceholders().empty());
  EXPECT_EQ(ItemsEverMade(), 0);
  EXPECT_EQ(list->TopItemIndex(), 0);
  EXPECT_EQ(list->BottomItemIndex(), 0);
}

TEST_F(RecyclableListTest, RefreshAsksOnlyTheVisibleItems) {
  MakeList(100);
  list->Setup();
  log_.clear();
  list->Refresh();
  EXPECT_EQ(log_.size(), 12u);
  EXPECT_EQ(log_.front(), "refresh 0");
  EXPECT_EQ(log_.back(), "refresh 11");
}

TEST_F(RecyclableListTest, ClicksForwardTheDataOnlyWhenTheListListens) {
  MakeList(30);
  std::vector<int> clicked;
  // The listener is set before Setup() fills the items. Without one they are given no data, as the
  // next test shows.
  list->OnListItemClicked = [&](const int& data) { clicked.push_back(data); };
  list->Setup();
  Step();  // items start and hook up their buttons
  list->ItemAt(4)->UIButton()->Press();
  EXPECT_EQ(clicked, std::vector<int>{4});
  EXPECT_EQ(list->ItemAt(4)->Index(), 4);
}

TEST_F(RecyclableListTest, WithoutAClickListenerItemsGetNoDataAndClicksLogAnError) {
  MakeList(30);
  list->Setup();
  Step();
  ClickableListItem* item = list->ItemAt(2);
  EXPECT_FALSE(item->Data().has_value());
  // The press is not silently lost: the error names the object, so a forgotten listener can be
  // found.
  item->UIButton()->Press();
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[ClickableListItem] OnListItemClicked has not been set on object " +
                          item->Object().Name()),
            1);
}

TEST_F(RecyclableListTest, AnItemWithoutAButtonSaysSo) {
  SceneObject& object = Create("plain");
  object.AddComponent<RectTransform>();
  // This item belongs to no list and its object has no Button, so starting it logs one error and a
  // direct Click() logs another.
  NumberItem& item = object.AddComponent<NumberItem>();
  Step();
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[ClickableListItem] There is no Button on object "
                                "plain"),
            1);
  item.Click();
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[ClickableListItem] OnListItemClicked has not been set on object plain"),
            1);
}

}  // namespace
}  // namespace tintaro
