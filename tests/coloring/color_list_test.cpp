// The palette: swatches from a pool in palette order, selection, completed colours, and reuse of
// swatches between levels.
#include "coloring/color_list.h"

#include <gtest/gtest.h>

#include "coloring/color_list_item.h"
#include "picture_fixture.h"

namespace tintaro::testing {
namespace {

// Builds a palette without a level; each test loads its own and then calls Setup. The template and
// container are assigned before Initialize so that they are in place when it runs. `selections`
// records every index the list announces, in order.
class ColorListTest : public PictureSceneTest {
 protected:
  ColorListTest() {
    RegisterSwatchTemplate("swatch");
    Canvas& canvas = MakeCanvas(800, 100);
    container = &AddRect(canvas.Object(), "palette", {0, 0}, {800, 100}).Object();
    list = &Create("color_list").AddComponent<ColorList>();
    list->colorListItemTemplate = "swatch";
    list->colorListContainer = container;
    list->Initialize();
    list->OnColorSelected += [this](int index) { selections.push_back(index); };
  }
  // These helpers take a palette index into colorListItems, not a child position in the container,
  // which can also hold inactive swatches.
  std::string Number(int i) { return list->colorListItems[i]->numberText->GetText(); }
  bool Selected(int i) { return list->colorListItems[i]->selectedObj->ActiveSelf(); }
  bool Completed(int i) { return list->colorListItems[i]->completedObj->ActiveSelf(); }

  SceneObject* container = nullptr;
  ColorList* list = nullptr;
  std::vector<int> selections;
};

TEST_F(ColorListTest, OneNumberedSwatchPerColourInPaletteOrder) {
  LevelData& level = AddLevel("twelve", MakeGridLevel({.columns = 4, .rows = 3, .colours = 12}));
  StartAndLoad(level);
  // The argument is the palette index selected from the start. Swatches show the index plus one,
  // so index 0 reads "1".
  list->Setup(0);
  ASSERT_EQ(list->colorListItems.size(), 12u);
  std::vector<ColorListItem*> shown;
  // Inactive children are passed over, so swatches waiting in the pool cannot disturb the
  // comparison. Equality then means that the order in the scene is the order in the list.
  for (std::size_t c = 0; c < container->ChildCount(); ++c)
    if (container->Child(c).ActiveSelf())
      shown.push_back(container->Child(c).GetComponent<ColorListItem>());
  EXPECT_EQ(shown, list->colorListItems);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(Number(i), std::to_string(i + 1));
    EXPECT_TRUE(list->colorListItems[i]->numberText->Enabled());
    EXPECT_EQ(list->colorListItems[i]->Index(), i);
    EXPECT_EQ(Selected(i), i == 0) << i;
    EXPECT_FALSE(Completed(i));
    // Both sides are compared as 8-bit colours, so the rounding of the image's float colour does
    // not matter.
    const Color32 c = GridColor(i);
    EXPECT_EQ(Color32::From(list->colorListItems[i]->colorImage->GetColor()), c) << i;
  }
  EXPECT_EQ(list->SelectedColorIndex, 0);
}

TEST_F(ColorListTest, AColourFilledBeforeTheLevelOpensShowsCompleted) {
  // Four colours on four regions: colour 3 is region 3 alone.
  LevelData& level = AddLevel("four", MakeGridLevel({.colours = 4}));
  // The region is recorded as filled before Setup, and CheckCompleted is never called here, so the
  // mark must come from building the palette out of the saved progress.
  level.LevelSaveData()->coloredRegions.Add(3);
  StartAndLoad(level);
  list->Setup(0);
  EXPECT_TRUE(Completed(3));
  // A completed swatch gives up its number along with gaining the mark.
  EXPECT_FALSE(list->colorListItems[3]->numberText->Enabled());
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Completed(i)) << i;
}

TEST_F(ColorListTest, ClickingAnotherSwatchSelectsItOnce) {
  LevelData& level = AddLevel("four", MakeGridLevel({.colours = 4}));
  StartAndLoad(level);
  list->Setup(0);
  list->colorListItems[0]->Click();
  // An empty record shows two things: Setup(0) selected its colour without raising the event, and
  // a click on the swatch already selected raises none.
  EXPECT_TRUE(selections.empty());
  list->colorListItems[2]->Click();
  EXPECT_EQ(selections, std::vector<int>{2});
  EXPECT_EQ(list->SelectedColorIndex, 2);
  EXPECT_FALSE(Selected(0));
  EXPECT_TRUE(Selected(2));
  // A completed colour can still be selected.
  list->colorListItems[1]->SetCompleted();
  list->colorListItems[1]->Click();
  EXPECT_EQ(selections, (std::vector<int>{2, 1}));
}

TEST_F(ColorListTest, APointerClickOnASwatchSelectsIt) {
  LevelData& level = AddLevel("four", MakeGridLevel({.colours = 4}));
  StartAndLoad(level);
  list->Setup(0);
  // Spaces the swatches 50 units apart so that the pointer can hit a known one. Swatch 3 is placed
  // at (150, 10), and the press at (170, 30) lies 20 units beyond that on both axes.
  for (int i = 0; i < 4; ++i)
    list->colorListItems[i]->RectT().SetAnchoredPosition({i * 50.0f, 10});
  Step();
  ui.Input().PointerDown(0, {170, 30});
  ui.Input().PointerUp(0, {170, 30});
  Step();
  EXPECT_EQ(selections, std::vector<int>{3});
}

TEST_F(ColorListTest, TheLastFillOfTheSelectedColourCompletesItsSwatch) {
  LevelData& level = AddLevel("grid", MakeGridLevel({}));  // colour 1: regions 1 and 3
  StartAndLoad(level);
  list->Setup(1);
  bool completed, hint, coins;
  ASSERT_TRUE(gameManager->TryColorRegion(20, 4, 1, completed, hint, coins));
  // One of the colour's two regions is still open, so this check must leave the swatch unmarked.
  // Only the check after the second fill may complete it.
  list->CheckCompleted(1);
  EXPECT_FALSE(Completed(1));
  ASSERT_TRUE(gameManager->TryColorRegion(20, 20, 1, completed, hint, coins));
  list->CheckCompleted(1);
  EXPECT_TRUE(Completed(1));
  // Completing a colour does not deselect it, so a swatch can carry both markers at once.
  EXPECT_TRUE(Selected(1));
  list->CheckCompleted(7);  // beyond the swatches: nothing
  EXPECT_FALSE(Completed(0));
}

TEST_F(ColorListTest, SwatchesGoBackToThePoolAndAreReusedForTheNextLevel) {
  LevelData& twenty =
      AddLevel("twenty", MakeGridLevel({.columns = 5, .rows = 4, .cell = 8, .colours = 20}));
  LevelData& five =
      AddLevel("five", MakeGridLevel({.columns = 5, .rows = 1, .cell = 8, .colours = 5}));
  StartAndLoad(twenty);
  list->Setup(0);
  ASSERT_EQ(list->colorListItems.size(), 20u);
  // A copy of the pointers, because the second Setup refills the list's own vector and the test
  // has to compare against the earlier swatches.
  const std::vector<ColorListItem*> first = list->colorListItems;
  StartAndLoad(five);
  list->Setup(0);
  ASSERT_EQ(list->colorListItems.size(), 5u);
  // The pool still counts 20 objects, so the smaller level created none: five are in use and the
  // other 15 stay inactive for a later level.
  EXPECT_EQ(list->colorListItemPool->PoolObjects().size(), 20u);
  // The swatches are handed out again in their first order, so index i gets the same object as
  // before.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(list->colorListItems[i], first[i]);
  int active = 0;
  for (std::size_t c = 0; c < container->ChildCount(); ++c)
    active += container->Child(c).ActiveSelf();
  EXPECT_EQ(active, 5);
  // A reused swatch shows its new colour and number, no stale markers.
  EXPECT_EQ(Number(4), "5");
  // Swatch 3 is in use again but is not the colour passed to Setup, so it must show no selection.
  EXPECT_FALSE(Selected(3));
}

TEST_F(ColorListTest, WithoutAnActiveLevelThePaletteIsEmptyButKeepsTheSelection) {
  // No level was started, so there is no colour to show. The index is kept although no swatch 3
  // exists.
  list->Setup(3);
  EXPECT_TRUE(list->colorListItems.empty());
  EXPECT_EQ(list->SelectedColorIndex, 3);
  // Both calls must cope with an empty list, since they can come before any level has been opened.
  list->CheckCompleted(0);
  list->Clear();
  EXPECT_TRUE(list->colorListItems.empty());
}

}  // namespace
}  // namespace tintaro::testing
