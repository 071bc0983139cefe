// The home screen as the player meets it, driven by taps: the library and My Works in the main
// screen, thumbnails of real levels, the level-selected popup's choices, and starting a level.
#include <algorithm>

#include "coloring/category_list_item.h"
#include "coloring/main_screen.h"
#include "coloring/main_screen_sub_nav_button.h"
#include "coloring/my_works_screen.h"
#include "coloring/select_level_popup.h"
#include "library_fixture.h"

namespace tintaro::testing {
namespace {

class HomeScreenTest : public LibrarySceneTest {
 protected:
  void Build() {
    library = &app::BuildLibraryScreen(kit, canvas->Object());
    works = &app::BuildMyWorksScreen(kit, canvas->Object());
    main = &app::BuildMainScreen(
        kit, canvas->Object(),
        {{library, "Library", ""}, {works, "My Works", ""}, {nullptr, "Discover", "discover"}});
    popup = &app::BuildLevelSelectedPopup(kit, canvas->Object());
    popups->popupInfos.push_back({SelectLevelPopup::kPopupId, popup});
    popup->Initialize();
    main->Initialize();
    Step(2);
  }
  void Tap(const RectTransform& rect) {
    const Rect r = rect.WorldRect();
    // The middle of the part on the screen (tabs run off its right edge).
    const float right = std::min(r.x + r.width, 600.0f), top = std::min(r.y + r.height, 900.0f);
    const Vec2 p{(r.x + right) / 2, (r.y + top) / 2};
    ui.Input().PointerDown(0, p);
    Step();
    ui.Input().PointerUp(0, p);
    Step();
  }
  void Tap(const SceneObject& object) { Tap(*object.GetComponent<RectTransform>()); }

  LibraryScreen* library = nullptr;
  MyWorksScreen* works = nullptr;
  MainScreen* main = nullptr;
  SelectLevelPopup* popup = nullptr;
};

TEST_F(HomeScreenTest, APlayerBrowsesPicksAndStartsPictures) {
  std::vector<LevelData*> animals = AddLevels(0, "a", 4);
  std::vector<LevelData*> food = AddLevels(1, "f", 2);
  food[1]->locked = true;
  food[1]->coinsToUnlock = 40;
  Play(*animals[2], {0});
  Play(*animals[3], {0, 1, 2, 3});
  gameManager->StartLevel(nullptr);
  Build();
  EXPECT_TRUE(library->IsVisible());
  EXPECT_FALSE(works->IsVisible());
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*library->levelListHandler); }));

  // The second category's tab swaps the grid; its locked picture asks for the price.
  Tap(library->activeCategoryListItems[2]->RectT());
  ASSERT_EQ(library->activeCategoryIndex, 2);
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*library->levelListHandler); }));
  std::vector<LevelListItem*> cells = Cells(*library->levelListHandler);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(cells[1]->lockedIndicator->ActiveSelf());
  EXPECT_EQ(DrawnLevel(*cells[1]), "f1");
  Tap(cells[1]->RectT());
  ASSERT_EQ(popup->levelData, food[1]);
  EXPECT_TRUE(popup->unlockButton->ActiveInHierarchy());
  EXPECT_FALSE(popup->continueButton->ActiveInHierarchy());
  EXPECT_EQ(popup->unlockAmountText->GetText(), "40");
  popup->Hide(true);
  StepSeconds(0.5);

  // A fresh picture starts at once.
  Tap(cells[0]->RectT());
  EXPECT_EQ(gameManager->ActiveLevelData(), food[0]);
  gameManager->StartLevel(nullptr);

  // My Works lists the completed picture, then the started one; continuing the started one
  // starts it.
  Tap(main->subScreens[1].navButton->Object());
  EXPECT_TRUE(works->IsVisible());
  EXPECT_FALSE(library->IsVisible());
  EXPECT_TRUE(main->subScreens[1].navButton->IsSelected());
  ASSERT_EQ(works->myWorksLevelDatas, (std::vector<LevelData*>{animals[3], animals[2]}));
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*works->listHandler); }));
  std::vector<LevelListItem*> worksCells = Cells(*works->listHandler);
  ASSERT_EQ(worksCells.size(), 2u);
  EXPECT_TRUE(worksCells[0]->completedIndicator->ActiveSelf());
  EXPECT_TRUE(worksCells[1]->playedIndicator->ActiveSelf());
  Tap(worksCells[1]->RectT());
  ASSERT_EQ(popup->levelData, animals[2]);
  EXPECT_TRUE(popup->continueButton->ActiveInHierarchy());
  EXPECT_TRUE(popup->restartButton->ActiveInHierarchy());
  EXPECT_TRUE(popup->deleteButton->ActiveInHierarchy());
  StepSeconds(0.5);  // the popup's opening animation
  Tap(*popup->continueButton);
  EXPECT_EQ(gameManager->ActiveLevelData(), animals[2]);
  EXPECT_EQ(popup->levelData, nullptr);

  // A completed picture offers restart and delete only.
  StepSeconds(0.5);
  Tap(worksCells[0]->RectT());
  ASSERT_EQ(popup->levelData, animals[3]);
  EXPECT_FALSE(popup->continueButton->ActiveInHierarchy());
  EXPECT_TRUE(popup->restartButton->ActiveInHierarchy());
  EXPECT_TRUE(popup->deleteButton->ActiveInHierarchy());
  EXPECT_FALSE(popup->unlockButton->ActiveInHierarchy());
}

}  // namespace
}  // namespace tintaro::testing
