// My Works on a headless scene: the first list, and its order after playing, completing and
// deleting pictures through the game manager and the level-selected popup.
#include <algorithm>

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

TEST_F(MyWorksScreenTest, ThePlayersOwnPicturesLeadFromTheMomentTheyAreMade) {
  std::vector<LevelData*> levels = AddLevels(0, "m", 2);
  std::vector<LevelData*> own = AddLevels(1, "own_", 2);
  gameManager->categories[1].playerMade = true;
  Play(*levels[0], {0, 1, 2, 3});
  Play(*levels[1], {0});
  gameManager->StartLevel(nullptr);
  MyWorksScreen& screen = MakeMyWorks();
  // Not started yet, newest first, then the completed and the started ones.
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"own_1", "own_0", "m0", "m1"}));

  const std::uint64_t order = gameManager->LevelOrderVersion();
  auto made = std::make_shared<LevelData>(TextAsset{"own_2", "own_2\nuser/own_2"});
  EXPECT_EQ(gameManager->AddPlayerLevel(made), made.get());
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"own_2", "own_1", "own_0", "m0", "m1"}));
  EXPECT_EQ(screen.listHandler->DataObjects(), screen.myWorksLevelDatas);
  EXPECT_GT(gameManager->LevelOrderVersion(), order) << "the library shows it too";
  const std::vector<LevelData*>& all = gameManager->AllLevels();
  EXPECT_NE(std::find(all.begin(), all.end(), made.get()), all.end());

  // A taken id is refused, and so is any level without a category for the player's pictures.
  auto twin = std::make_shared<LevelData>(TextAsset{"m0", "m0\nuser/m0"});
  EXPECT_EQ(gameManager->AddPlayerLevel(twin), nullptr);
  gameManager->categories[1].playerMade = false;
  auto homeless = std::make_shared<LevelData>(TextAsset{"own_3", "own_3\nuser/own_3"});
  EXPECT_EQ(gameManager->AddPlayerLevel(homeless), nullptr);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[GameManager] AddPlayerLevel"), 2);
  gameManager->categories[1].playerMade = true;

  // Started, an own picture stays where it is listed, once.
  Play(*own[0], {0});
  EXPECT_EQ(Ids(screen.myWorksLevelDatas), (Ids_{"own_2", "own_1", "own_0", "m0", "m1"}));
  std::vector<LevelData*> rebuilt;
  gameManager->GetMyWorksLevelDatas(rebuilt);
  EXPECT_EQ(Ids(rebuilt), (Ids_{"own_2", "own_1", "m0", "m1", "own_0"}));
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
