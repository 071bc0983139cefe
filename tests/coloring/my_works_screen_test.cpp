// My Works on a headless scene: the first list, and its order after playing, completing and
// deleting pictures through the game manager and the level-selected popup.
#include "coloring/my_works_screen.h"
#include "coloring/select_level_popup.h"
#include "library_fixture.h"

namespace tintaro::testing {
namespace {

class MyWorksScreenTest : public LibrarySceneTest {
 protected:
  MyWorksScreen& MakeMyWorks() {
    app::RegisterLibraryCells(kit);
    MyWorksScreen& screen = app::BuildMyWorksScreen(kit, canvas->Object());
    screen.Initialize();
    Step(2);
    return screen;
  }
  static std::vector<std::string> Ids(const std::vector<LevelData*>& levels) {
    std::vector<std::string> ids;
    for (LevelData* level : levels)
      ids.push_back(level->Id());
    return ids;
  }
  using Ids_ = std::vector<std::string>;
};

TEST_F(MyWorksScreenTest, ListsCompletedThenStartedAndFollowsTheLevelEvents) {
  std::vector<LevelData*> levels = AddLevels(0, "m", 5);
  Play(*levels[3], {0});
  Play(*levels[1], {0, 1, 2, 3});
  Play(*levels[0], {1});
  gameManager->StartLevel(nullptr);
  MyWorksScreen& screen = MakeMyWorks();
  ASSERT_TRUE(screen.InitializeFT);
  ASSERT_NE(screen.listHandler, nullptr);
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"m1", "m0", "m3"}));
  EXPECT_EQ(screen.listHandler->DataObjects(), screen.myWorksLevelDatas);

  // Starting a new picture adds it at the end.
  Play(*levels[4], {0});
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"m1", "m0", "m3", "m4"}));
  // Completing a started picture moves it to the front.
  for (int region : {1, 2, 3})
    ASSERT_TRUE(ColorRegion(region));
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"m4", "m1", "m0", "m3"}));
  EXPECT_EQ(screen.listHandler->DataObjects(), screen.myWorksLevelDatas);
  EXPECT_EQ(screen.listContainer->RectT().AnchoredPosition().y, 0);

  // Deleting progress through the popup's choice removes the picture.
  SelectLevelPopup& popup = app::BuildLevelSelectedPopup(kit, canvas->Object());
  popups->popupInfos.push_back({SelectLevelPopup::kPopupId, &popup});
  popup.Initialize();
  gameManager->LevelSelected(levels[0]);
  ASSERT_EQ(popup.levelData, levels[0]);
  popup.HideWithAction("delete");
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"m4", "m1", "m3"}));
  EXPECT_EQ(screen.listHandler->DataObjects(), screen.myWorksLevelDatas);
  StepSeconds(0.5);

  // A restarted completed picture leaves and comes back at the end once played again.
  gameManager->LevelSelected(levels[1]);
  popup.HideWithAction("restart");
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"m4", "m3"}));
  ASSERT_TRUE(StepUntil([&] { return levels[1]->LevelFileData() != nullptr; }));
  ASSERT_TRUE(ColorRegion(0));
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"m4", "m3", "m1"}));
}

TEST_F(MyWorksScreenTest, WaitsForTheCatalogueAndIgnoresEventsUntilThen) {
  std::vector<CategoryData> catalogue = std::move(gameManager->categories);
  gameManager->categories.clear();
  MyWorksScreen& screen = MakeMyWorks();
  EXPECT_FALSE(screen.InitializeFT);
  EXPECT_GE(log.Count(LogLevel::Warning, "GameManager 或 Categories 尚未初始化。"), 2);
  LevelData level(TextAsset{"x", "x\nlevels/x"});
  events->SendEvent(GameEventManager::LevelPlayedEvent, {&level});
  EXPECT_TRUE(screen.myWorksLevelDatas.empty());
  gameManager->categories = std::move(catalogue);
  Step();
  EXPECT_TRUE(screen.InitializeFT);
  EXPECT_TRUE(screen.myWorksLevelDatas.empty());
}

}  // namespace
}  // namespace tintaro::testing
