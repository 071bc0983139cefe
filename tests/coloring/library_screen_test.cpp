// The library screen on a headless scene: tabs, the thumbnail grid with its load references and
// badges, offline behaviour and the reload of the scene.
#include <algorithm>
#include <filesystem>

#include "coloring/category_list_item.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_image.h"
#include "library_fixture.h"
#include "platform/content/overlay_content_service.h"
#include "platform/files.h"
#include "platform/http.h"

namespace tintaro::testing {
namespace {

using LibraryScreenTest = LibrarySceneTest;

// Flattens a category's shared pointers into raw ones in the same order, so that EXPECT_EQ can
// compare them with the list's DataObjects(). The result owns nothing: the pointers last as long
// as the categories keep their levels. It is also a snapshot, so a later reorder of the category
// does not show in it.
std::vector<LevelData*> Pointers(const std::vector<std::shared_ptr<LevelData>>& levels) {
  std::vector<LevelData*> out;
  for (const auto& level : levels)
    out.push_back(level.get());
  return out;
}

// The fixture's category 0 exists from the start and can be renamed at once. Categories 1 and 2
// are made by AddLevels with names such as "Category 1", so their names are set after those calls.
// The screen is built last, once names and levels are in place.
TEST_F(LibraryScreenTest, ThreeCategoriesGiveFourTabsWithTheFirstCategorySelected) {
  gameManager->categories[0].displayName = "Animals";
  AddLevels(0, "a", 2);
  AddLevels(1, "b", 3);
  AddLevels(2, "c", 1);
  gameManager->categories[1].displayName = "Flowers";
  gameManager->categories[2].displayName = "Food";
  LibraryScreen& screen = MakeLibrary();

  ASSERT_TRUE(screen.InitializeFT);
  // Three categories plus the "All" tab in front of them. Tab i therefore stands for category i -
  // 1, and the first category is tab 1, which is why `selected` below is i == 1.
  ASSERT_EQ(screen.activeCategoryListItems.size(), 4u);
  const char* labels[] = {"All", "Animals", "Flowers", "Food"};
  for (int i = 0; i < 4; ++i) {
    CategoryListItem& tab = *screen.activeCategoryListItems[static_cast<std::size_t>(i)];
    EXPECT_EQ(tab.categoryText->GetText(), labels[i]);
    EXPECT_EQ(tab.Index(), i);
    const bool selected = i == 1;
    EXPECT_EQ(tab.underlineObject->Object().ActiveSelf(), selected) << i;
    EXPECT_EQ(tab.underlineObject->GetColor(), selected ? tab.selectedColor : tab.normalColor);
    EXPECT_EQ(tab.categoryText->GetColor(),
              selected ? CategoryListItem::kSelectedTextColor : Color::White());
    // Tabs keep their display order under the container.
    EXPECT_LT(tab.Object().SiblingIndex(),
              i < 3 ? screen.activeCategoryListItems[static_cast<std::size_t>(i) + 1]
                          ->Object()
                          .SiblingIndex()
                    : 1000);
  }
  EXPECT_EQ(screen.activeCategoryIndex, 1);
  ASSERT_NE(screen.levelListHandler, nullptr);
  // Compares the pointers themselves, not ids: the grid must show the game manager's own LevelData
  // objects, in the category's order.
  EXPECT_EQ(screen.levelListHandler->DataObjects(), Pointers(gameManager->categories[0].levels));
  EXPECT_FALSE(screen.NetretryButton->ActiveSelf());
  // The cache holds every tab; "All" is the game manager's list of every level.
  ASSERT_TRUE(screen.categoryLevelDataCache);
  EXPECT_EQ(screen.categoryLevelDataCache->size(), 4u);
  // Entry 0 is "All": 2 + 3 + 1 = 6 levels.
  EXPECT_EQ(screen.categoryLevelDataCache->at(0).Levels().size(), 6u);
}

// Category 0 needs enough levels to scroll, hence 30 of them. The scroll offset and the top item
// index serve as witnesses: a tap on the selected tab must leave both alone, while a real switch
// must reset both to 0.
TEST_F(LibraryScreenTest, TappingTheSelectedTabDoesNothingAndAnotherSwapsTheListToTheTop) {
  AddLevels(0, "a", 30);
  AddLevels(1, "b", 4);
  LibraryScreen& screen = MakeLibrary();
  RectTransform& content = screen.levelListContainer->RectT();
  screen.levelListScrollView->SetContentAnchoredPosition({0, 400});
  Step();
  // Without a list that really moved, the checks after the first tap would pass even if that tap
  // had reset the scroll.
  ASSERT_GT(content.AnchoredPosition().y, 0);
  const int top = screen.levelListHandler->TopItemIndex();
  ASSERT_GT(top, 0);

  // Tab 1 is category 0, already shown since start-up.
  screen.activeCategoryListItems[1]->Click();
  Step();
  EXPECT_EQ(screen.activeCategoryIndex, 1);
  EXPECT_EQ(content.AnchoredPosition().y, 400);
  EXPECT_EQ(screen.levelListHandler->TopItemIndex(), top);

  screen.activeCategoryListItems[2]->Click();
  Step();
  EXPECT_EQ(screen.activeCategoryIndex, 2);
  EXPECT_EQ(screen.levelListHandler->DataObjects(), Pointers(gameManager->categories[1].levels));
  EXPECT_EQ(content.AnchoredPosition().y, 0);
  EXPECT_EQ(screen.levelListHandler->TopItemIndex(), 0);
  EXPECT_FALSE(screen.activeCategoryListItems[1]->underlineObject->Object().ActiveSelf());
  EXPECT_TRUE(screen.activeCategoryListItems[2]->underlineObject->Object().ActiveSelf());

  screen.activeCategoryListItems[0]->Click();
  EXPECT_EQ(screen.levelListHandler->DataObjects(), gameManager->AllLevels());
  // 30 levels of category 0 and 4 of category 1.
  EXPECT_EQ(screen.levelListHandler->DataObjects().size(), 34u);
}

// Toggles the order twice, each time with a different tab on show, so that both paths are covered:
// the visible list changing under the player, and a tab opened after the toggle picking up the
// order already in force.
TEST_F(LibraryScreenTest, ToggledLevelOrderReachesTheShownTabAndTheOthers) {
  AddLevels(0, "a", 5);
  AddLevels(1, "b", 3);
  LibraryScreen& screen = MakeLibrary();
  Step();
  // Takes its argument by value, so the snapshot passed in keeps its own order and can be compared
  // again.
  auto reversed = [](std::vector<LevelData*> levels) {
    std::reverse(levels.begin(), levels.end());
    return levels;
  };
  // The first category's tab shows at start.
  const std::vector<LevelData*> first = Pointers(gameManager->categories[0].levels);
  ASSERT_EQ(screen.levelListHandler->DataObjects(), first);
  gameManager->ToggleLevelOrder();
  Step();
  EXPECT_EQ(screen.levelListHandler->DataObjects(), reversed(first));

  // Read after the first toggle, so this snapshot already holds the toggled order. The second
  // toggle must then give its reverse.
  const std::vector<LevelData*> second = Pointers(gameManager->categories[1].levels);
  screen.activeCategoryListItems[2]->Click();
  Step();
  EXPECT_EQ(screen.levelListHandler->DataObjects(), second);
  gameManager->ToggleLevelOrder();  // back to id order, while this tab shows
  Step();
  EXPECT_EQ(screen.levelListHandler->DataObjects(), reversed(second));
  // The category's own vector has been reordered too, not just the copy the list shows, so the
  // list and the game manager still agree.
  EXPECT_EQ(screen.levelListHandler->DataObjects(), Pointers(gameManager->categories[1].levels));
}

// Sets up one level per badge state: 0 untouched, 1 locked at a price of 250, 2 started with one
// of its four regions, 3 finished with all four. The playing happens before the screen is built,
// so the first Setup of each cell must read the saved progress.
TEST_F(LibraryScreenTest, BadgesShowLockedWithPriceStartedAndCompleted) {
  std::vector<LevelData*> levels = AddLevels(0, "l", 4);
  levels[1]->locked = true;
  levels[1]->coinsToUnlock = 250;
  Play(*levels[2], {0});
  Play(*levels[3], {0, 1, 2, 3});
  // The completed badge below rests on this. If colouring all four regions did not complete the
  // level, the failure would show here rather than as a wrong badge.
  ASSERT_TRUE(levels[3]->LevelSaveData()->isCompleted);
  LibraryScreen& screen = MakeLibrary();
  std::vector<LevelListItem*> cells = Cells(*screen.levelListHandler);
  ASSERT_EQ(cells.size(), 4u);

  struct Expected {
    bool completed, played, locked;
  };
  // One row per level in the order completed, played, locked. No row has two flags set: a
  // completed level no longer counts as played. The price label follows the locked flag, so it has
  // no column of its own.
  const Expected expected[] = {
      {false, false, false}, {false, false, true}, {false, true, false}, {true, false, false}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const LevelListItem& cell = *cells[static_cast<std::size_t>(i)];
    EXPECT_EQ(cell.LevelId(), levels[static_cast<std::size_t>(i)]->Id());
    EXPECT_EQ(cell.completedIndicator->ActiveSelf(), expected[i].completed);
    EXPECT_EQ(cell.playedIndicator->ActiveSelf(), expected[i].played);
    EXPECT_EQ(cell.lockedIndicator->ActiveSelf(), expected[i].locked);
    EXPECT_EQ(cell.coinCostContainer->ActiveSelf(), expected[i].locked);
  }
  EXPECT_EQ(cells[1]->coinCostText->GetText(), "250");

  // Once the record says unlocked, the next Setup shows neither the lock nor the price.
  levels[1]->LevelSaveData()->isUnlocked = true;
  // Hands the list the same levels again to make it set its cells up anew. The level's `locked`
  // flag is still true at this point, so the record's isUnlocked must win over it.
  screen.levelListHandler->UpdateDataObjects(screen.levelListHandler->DataObjects());
  // Fetched again after the update, since the list may have given the entries other cell objects.
  cells = Cells(*screen.levelListHandler);
  EXPECT_FALSE(cells[1]->lockedIndicator->ActiveSelf());
  EXPECT_FALSE(cells[1]->coinCostContainer->ActiveSelf());

  // A level event refreshes the badges of cells that stay in view.
  StartAndLoad(*levels[0]);
  // No frame is stepped between the colouring and the checks, so the badges must have changed by
  // the time ColorRegion returns.
  ASSERT_TRUE(ColorRegion(0));
  EXPECT_TRUE(cells[0]->playedIndicator->ActiveSelf());
  // Regions 1 to 3 join region 0 and complete the level, which swaps the played badge for the
  // completed one.
  for (int region : {1, 2, 3})
    ASSERT_TRUE(ColorRegion(region));
  EXPECT_TRUE(cells[0]->completedIndicator->ActiveSelf());
  EXPECT_FALSE(cells[0]->playedIndicator->ActiveSelf());
}

// Follows reference counts through a scroll to the end, back to the top and to the end again. A
// cell takes one thumbnail reference for the level it shows and must return it when it scrolls out
// of view. Otherwise ThumbnailCount would grow with the levels passed by instead of staying near
// the number of visible cells.
TEST_F(LibraryScreenTest, VisibleCellsHoldTheirLevelsAndReleaseThemWhenScrolledAway) {
  std::vector<LevelData*> levels = AddLevels(0, "s", 30);
  LibraryScreen& screen = MakeLibrary();
  auto& list = *screen.levelListHandler;
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));
  // Both indices are inclusive, hence the + 1. The two checks that follow make sure some of the 30
  // levels lie outside the view; otherwise nothing could be released by scrolling.
  const int visible = list.BottomItemIndex() - list.TopItemIndex() + 1;
  ASSERT_GT(visible, 3);
  ASSERT_LT(visible, 30);
  // Only the visible cells hold content, one thumbnail reference each, and never a level's atlases.
  EXPECT_EQ(loadManager->ThumbnailCount(), static_cast<std::size_t>(visible));
  ASSERT_NE(Held("s0"), nullptr);
  EXPECT_EQ(Held("s0")->refCount, 1);
  LevelListItem& first = *Cells(list)[0];
  EXPECT_EQ(DrawnLevel(first), "s0");
  EXPECT_TRUE(loadManager->GetSortedLevelLoadHandlers().empty());
  EXPECT_EQ(first.thumbnailImage->RectT().SizeDelta(), (Vec2{32, 32}));
  EXPECT_GT(first.ThumbnailWidth(), 0);

  // The content's height less the viewport's is the largest useful scroll offset: there the last
  // row sits at the lower edge of the view.
  const float bottom = screen.levelListContainer->RectT().GetRect().height -
                       screen.levelListScrollView->ViewRect().GetRect().height;
  screen.levelListScrollView->SetContentAnchoredPosition({0, bottom});
  Step();
  EXPECT_EQ(list.BottomItemIndex(), 29);
  EXPECT_EQ(Held("s0"), nullptr);
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));
  // At this offset rows may be cut differently by the edges of the view, so one more row of three
  // cells may be showing than at the top.
  EXPECT_LE(loadManager->ThumbnailCount(), static_cast<std::size_t>(visible + 3));

  // A level still held elsewhere is drawn at once when its cell comes back.
  LevelData* lastLevel = list.DataObjects().back();
  const std::string lastId = lastLevel->Id();
  // False means that no load had to be started, as the thumbnail is already there. The call still
  // takes a reference, which keeps the thumbnail loaded when its cell scrolls away and which the
  // test gives back at the end.
  ASSERT_FALSE(loadManager->LoadThumbnail(*lastLevel, nullptr));
  screen.levelListScrollView->SetContentAnchoredPosition({0, 0});
  Step();
  ASSERT_NE(Held("s0"), nullptr);
  EXPECT_EQ(Held("s0")->refCount, 1);
  // Two references while the cell was visible, the cell's and the test's. The cell has returned
  // its own, so one is left.
  EXPECT_EQ(Held(lastId)->refCount, 1);
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));
  EXPECT_EQ(DrawnLevel(*Cells(list)[0]), "s0");
  // The two counts below must cover this scroll alone, not the first visit to the last level.
  log.Clear();
  screen.levelListScrollView->SetContentAnchoredPosition({0, bottom});
  Step();
  LevelListItem* last = Cells(list).back();
  EXPECT_EQ(last->LevelId(), lastId);
  // Checked after a single Step and without StepUntil: a level already in memory must not pass
  // through the loading state.
  EXPECT_FALSE(last->loadingIndicator->ActiveSelf());
  EXPECT_EQ(DrawnLevel(*last), lastId);
  // The first message says that the level is loaded and its picture is being set, the second that
  // it is still loading. Finding just the first proves that the cell took the direct path.
  EXPECT_EQ(log.Count(LogLevel::Info, "关卡 " + lastId + " 已加载，设置图片"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "关卡 " + lastId + " 正在加载"), 0);
  loadManager->ReleaseThumbnail(lastId);
}

// Starts at 600 units and widens to 1800. The column count must follow the width, the cells must
// still fill it, and the list must lay its entries out again for the new grid.
TEST_F(LibraryScreenTest, TheGridTakesTheColumnsItsWidthHoldsAndFollowsAResize) {
  AddLevels(0, "w", 30);
  LibraryScreen& screen = MakeLibrary();
  auto& list = *screen.levelListHandler;
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));
  GridLayoutGroup& grid = *screen.levelListContainer;
  EXPECT_EQ(grid.constraintCount, 3);  // 600 units: never fewer than three
  const float narrowCell = grid.cellSize.x;
  // A window three times as wide: cells of about the same size, more of them in a row.
  ui.SetScreenSize(1800, 900);
  canvas->UpdateScreen({1800, 900});
  Step(2);
  EXPECT_EQ(grid.constraintCount, 6);
  // Padding of 32 on both sides and five gaps of 28 between six columns: (1800 - 64 - 140) / 6 =
  // 266 units for each cell.
  EXPECT_NEAR(grid.cellSize.x, (1800 - 2 * 32 - 5 * 28) / 6.f, 0.5f);
  EXPECT_GT(grid.cellSize.x, narrowCell);
  // The list placed its cells again, from the top, with their levels.
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));
  EXPECT_EQ(list.TopItemIndex(), 0);
  EXPECT_EQ(DrawnLevel(*Cells(list)[0]), "w0");
}

// Cells are reused, so a load may finish after its cell has turned to another level. The test
// points one cell at "late0" and then at "r1" before the first load ends; the late result must
// neither replace the picture nor disturb the references.
TEST_F(LibraryScreenTest, ALateLoadResultDoesNotDrawOnAReusedCell) {
  std::vector<LevelData*> levels = AddLevels(0, "r", 2);
  LevelData& late = *AddLevels(1, "late", 1)[0];
  LibraryScreen& screen = MakeLibrary();
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*screen.levelListHandler); }));
  LevelListItem& cell = *Cells(*screen.levelListHandler)[0];

  LevelData* lateLevel = &late;
  // Returns the cell's reference to r0, the last one, and starts loading late0. Category 1 is not
  // on show, so no other cell has loaded that level already.
  cell.Setup(lateLevel);
  EXPECT_TRUE(cell.loadingIndicator->ActiveSelf());
  EXPECT_EQ(DrawnLevel(cell), "");
  EXPECT_EQ(Held("r0"), nullptr);
  // The test keeps the late load going after the cell has moved on.
  bool lateLoaded = false;
  ASSERT_TRUE(
      loadManager->LoadThumbnail(late, [&](const std::string&, bool ok) { lateLoaded = ok; }));
  LevelData* second = levels[1];
  // The cell gives up late0 here. The test's own reference is what still keeps that load alive
  // until it completes.
  cell.Setup(second);  // r1 is loaded by the other cell: drawn at once
  EXPECT_EQ(DrawnLevel(cell), "r1");
  ASSERT_TRUE(StepUntil([&] { return lateLoaded; }));
  // One more frame, so that a result handled a frame after the test's callback would also have
  // reached the cell by now.
  Step();
  EXPECT_EQ(cell.LevelId(), "r1");
  EXPECT_EQ(DrawnLevel(cell), "r1");
  EXPECT_FALSE(cell.loadingIndicator->ActiveSelf());
  EXPECT_EQ(Held("late0")->refCount, 1);
  // Both cells show r1 now, the reused one and the one that had it from the start, with one
  // reference each.
  EXPECT_EQ(Held("r1")->refCount, 2);
  loadManager->ReleaseThumbnail("late0");
}

TEST_F(LibraryScreenTest, ALevelEventRefreshesTheVisibleCells) {
  std::vector<LevelData*> levels = AddLevels(0, "e", 2);
  LibraryScreen& screen = MakeLibrary();
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*screen.levelListHandler); }));
  LevelListItem& cell = *Cells(*screen.levelListHandler)[0];
  const std::shared_ptr<Texture> texture = cell.thumbnailImage->GetTexture();
  ASSERT_NE(texture, nullptr);
  // No region is coloured in this test, so the redrawn picture looks the same as before. The
  // version number reveals the redraw where a comparison of pixels could not.
  const std::uint64_t before = texture->PixelsVersion();
  events->SendEvent(GameEventManager::LevelUnlockedEvent, {levels[0]});
  Step();
  EXPECT_GT(cell.thumbnailImage->GetTexture()->PixelsVersion(), before);
}

// Reads one texture pixel inside region 0 before and after colouring it. ColorRegion(0) taps the
// picture at (8, 8), the same point that the lambda below samples.
TEST_F(LibraryScreenTest, ThumbnailsShowTheRegionsThePlayerFilledInTheirColours) {
  std::vector<LevelData*> levels = AddLevels(0, "c", 2);
  LibraryScreen& screen = MakeLibrary();
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*screen.levelListHandler); }));
  LevelListItem& cell = *Cells(*screen.levelListHandler)[0];
  // Region 0 of the grid level is its bottom-left cell; picture pixel (8, 8) lies inside it.
  auto pixelOfRegion0 = [&cell] {
    const Texture& texture = *cell.thumbnailImage->GetTexture();
    // Scales picture coordinates, 33 to a side, to the texture's size and flips y, because picture
    // y counts up from the bottom and texture rows count down from the top. In a 33 x 33 texture
    // this gives x = 8 and row = 33 - 1 - 8 = 24.
    const int x = 8 * texture.Width() / 33, row = texture.Height() - 1 - 8 * texture.Height() / 33;
    const std::uint8_t* p =
        texture.Pixels() + (static_cast<std::size_t>(row) * texture.Width() + x) * 4;
    return Rgba8{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixelOfRegion0(), kWhite);
  Play(*levels[0], {0});
  Step();
  const Rgba8 filled = pixelOfRegion0();
  const Rgba8 expected = ToRgba(GridColor(0));
  // Up to two steps of difference in each channel are accepted, which leaves room for rounding
  // when the colour is converted and the picture is scaled.
  EXPECT_NEAR(filled.r, expected.r, 2);
  EXPECT_NEAR(filled.g, expected.g, 2);
  EXPECT_NEAR(filled.b, expected.b, 2);
  // Playing took the full level; the cell still holds only its thumbnail.
  EXPECT_EQ(Held("c0")->refCount, 1);
}

// The texture drops its pixels once they are uploaded, so after a device reset neither side has
// them. The cell must notice this and compose the picture again within one Step.
TEST_F(LibraryScreenTest, AThumbnailTheGpuLostIsComposedAgainBeforeTheNextFrameIsDrawn) {
  AddLevels(0, "g", 2);
  LibraryScreen& screen = MakeLibrary();
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(*screen.levelListHandler); }));
  LevelListItem& cell = *Cells(*screen.levelListHandler)[0];
  auto* texture = dynamic_cast<PixelTexture*>(cell.thumbnailImage->GetTexture().get());
  ASSERT_NE(texture, nullptr);
  ASSERT_TRUE(texture->releaseAfterUpload);
  // A copy of width * height * 4 bytes, taken first because the pointer from Pixels() is of no use
  // once Uploaded() lets the pixels go.
  const std::vector<std::uint8_t> composed(
      texture->Pixels(),
      texture->Pixels() + static_cast<std::size_t>(texture->Width()) * texture->Height() * 4);
  // What the device does: takes the pixels up (they are let go), then loses its copy in a reset.
  texture->Uploaded();
  texture->UploadLost();
  ASSERT_TRUE(texture->PixelsLost());
  Step();
  // The same texture object is filled again, not swapped for a new one, so whatever refers to it
  // keeps working.
  EXPECT_EQ(cell.thumbnailImage->GetTexture().get(), texture);
  EXPECT_FALSE(texture->PixelsLost());
  ASSERT_NE(texture->Pixels(), nullptr);
  EXPECT_TRUE(std::equal(composed.begin(), composed.end(), texture->Pixels()));
}

TEST_F(LibraryScreenTest, OfflineAtStartUpShowsTheRetryButtonAndNoGrid) {
  AddLevels(0, "o", 3);
  AddLevels(1, "p", 3);
  // Set before the screen is built, because this case is about what Initialize does when the
  // content is out of reach from the start.
  network.reachable = false;
  LibraryScreen& screen = MakeLibrary();
  EXPECT_TRUE(screen.NetretryButton->ActiveSelf());
  EXPECT_TRUE(screen.InitializeFT);
  EXPECT_FALSE(screen.categoryLevelDataCache);
  EXPECT_EQ(screen.levelListHandler, nullptr);
  // Two categories and "All".
  EXPECT_EQ(screen.activeCategoryListItems.size(), 3u) << "tabs are built without a grid";
  // The message says that categoryLevelDataCache is not initialised. It is expected here, as the
  // cache is left empty when the screen starts offline.
  EXPECT_EQ(log.Count(LogLevel::Error, "categoryLevelDataCache 未初始化！"), 4);
  EXPECT_TRUE(loadManager->GetSortedLevelLoadHandlers().empty());
  EXPECT_EQ(loadManager->ThumbnailCount(), 0u);
  // Events do not reach a screen that started offline.
  events->SendEvent(GameEventManager::LevelPlayedEvent, {gameManager->AllLevels()[0]});
}

// The switch is flipped once the grid is up. The screen must keep the tab and list it has, and a
// cell must keep apart the level it shows and the level whose reference it holds, as the two
// differ after an offline Setup.
TEST_F(LibraryScreenTest, GoingOfflineLaterRefusesTabSwitchesAndKeepsReferences) {
  AddLevels(0, "g", 3);
  AddLevels(1, "h", 3);
  LibraryScreen& screen = MakeLibrary();
  auto& list = *screen.levelListHandler;
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));
  network.reachable = false;

  screen.activeCategoryListItems[2]->Click();
  EXPECT_TRUE(screen.NetretryButton->ActiveSelf());
  // Still tab 1: the refused tap must not move the selection away from the list on display.
  EXPECT_EQ(screen.activeCategoryIndex, 1);
  EXPECT_EQ(list.DataObjects(), Pointers(gameManager->categories[0].levels));

  // A cell set up offline shows its loading indicator and an empty picture, logs why, and keeps
  // the reference it held; it takes no new one.
  LevelListItem& cell = *Cells(list)[0];
  LevelData* other = gameManager->categories[1].levels[0].get();
  log.Clear();
  cell.Setup(other);
  EXPECT_TRUE(cell.loadingIndicator->ActiveSelf());
  EXPECT_EQ(DrawnLevel(cell), "");
  EXPECT_EQ(log.Count(LogLevel::Error, "设备未连接到互联网，无法加载关卡"), 1);
  EXPECT_EQ(cell.LevelId(), "h0");
  // Shown and held part here: h0 is what the cell shows, while g0 is what it must give back later.
  // Releasing by the shown id would leave g0's reference behind for good.
  EXPECT_EQ(cell.HeldLevelId(), "g0");
  EXPECT_EQ(Held("h0"), nullptr);
  ASSERT_NE(Held("g0"), nullptr);

  // Back online, the next release gives back the reference actually held, not the shown id's.
  network.reachable = true;
  screen.NetretryButton->SetActive(false);
  LevelData* first = gameManager->categories[0].levels[0].get();
  // The cell returns its old g0 reference and takes a new one, so the count checked below is 1,
  // not 2. The wait allows for the thumbnail being loaded again in between.
  cell.Setup(first);
  EXPECT_EQ(cell.HeldLevelId(), "g0");
  ASSERT_TRUE(StepUntil([&] { return DrawnLevel(cell) == "g0"; }));
  ASSERT_NE(Held("g0"), nullptr);
  EXPECT_EQ(Held("g0")->refCount, 1);
  EXPECT_FALSE(cell.loadingIndicator->ActiveSelf());
}

// Reachability must be asked for each tab and level, not once for the whole app: the player's
// pictures lie in a local folder and open even when the host is away. Tab 2 is the player's
// category here, tab 1 the host's.
TEST_F(LibraryScreenTest, OwnPicturesShowAndTheirTabOpensWhileTheContentHostIsOutOfReach) {
  // The app's two layers: the player's folder under "user/", the host's content behind it (put
  // in place once the start-up downloads of the fixture's service have ended).
  ASSERT_TRUE(StepUntil([&] { return log.CountContaining(LogLevel::Info, "资源更新") > 0; }));
  std::unique_ptr<AddressableContentService> inner = MakeContent();
  // Keeps the fixture's pointer on the service now in use, as InFront does.
  content = inner.get();
  auto remote = std::make_unique<SwitchableContentService>(std::move(inner));
  // Taken before the pointer is moved into the overlay; the object itself stays where it is. The
  // fixture's `network` was in the slot that is filled anew below, so `host` is the switch to use
  // from here on.
  SwitchableContentService& host = *remote;
  engine.Services().content.Emplace<OverlayContentService>(engine, std::move(remote), "user/",
                                                           contentFolder.Path() / "levels");
  AddLevels(0, "g", 2);
  AddLevels(1, "u", 1);
  CategoryData& own = gameManager->categories[1];
  own.playerMade = true;
  // AddLevels has written u0's files under "levels/u0". The new entry keeps the id but gives the
  // path as "user/u0", which the overlay looks up in its local folder, here contentFolder's
  // "levels", and so finds the same files.
  own.levels[0] = std::make_shared<LevelData>(TextAsset{"u0", "u0\nuser/u0"});
  LibraryScreen& screen = MakeLibrary();
  auto& list = *screen.levelListHandler;
  ASSERT_TRUE(StepUntil([&] { return AllCellsDrawn(list); }));

  host.reachable = false;
  screen.activeCategoryListItems[2]->Click();
  EXPECT_EQ(screen.activeCategoryIndex, 2);
  EXPECT_FALSE(screen.NetretryButton->ActiveSelf());
  ASSERT_TRUE(
      StepUntil([&] { return AllCellsDrawn(list) && DrawnLevel(*Cells(list)[0]) == "u0"; }));
  // The message says that the device is offline and the level cannot be loaded. A cell must not
  // report that for a picture the player has locally.
  EXPECT_EQ(log.Count(LogLevel::Error, "设备未连接到互联网，无法加载关卡"), 0);

  // The host's tabs still wait for it.
  screen.activeCategoryListItems[1]->Click();
  EXPECT_EQ(screen.activeCategoryIndex, 2);
  EXPECT_TRUE(screen.NetretryButton->ActiveSelf());
}

// Hides the level's file by renaming it, so that the first load fails, then brings it back. No
// Setup or tap follows: the cell has to ask again by itself, but not while the content is out of
// reach.
TEST_F(LibraryScreenTest, AThumbnailThatFailedToLoadIsAskedForAgainOnceTheContentIsBack) {
  AddLevels(0, "f", 1);
  const std::filesystem::path file = contentFolder.Path() / "levels/f0/bytes.bytes";
  const std::filesystem::path away = file.string() + ".away";
  std::filesystem::rename(file, away);
  LibraryScreen& screen = MakeLibrary();
  auto& list = *screen.levelListHandler;
  LevelListItem& cell = *Cells(list)[0];
  ASSERT_TRUE(StepUntil(
      [&] { return log.CountContaining(LogLevel::Error, "Error loading thumbnail: Id f0") > 0; }));
  EXPECT_EQ(DrawnLevel(cell), "");
  EXPECT_EQ(Held("f0"), nullptr);
  EXPECT_EQ(cell.HeldLevelId(), std::nullopt) << "the failed load left no reference to give back";

  // Out of reach, the cell waits; once the content is reachable again it loads.
  network.reachable = false;
  std::filesystem::rename(away, file);
  // The file is back already, so only the reachability switch can be what holds the cell off
  // during these five seconds.
  StepSeconds(5);
  EXPECT_EQ(DrawnLevel(cell), "");
  network.reachable = true;
  ASSERT_TRUE(StepUntil([&] { return DrawnLevel(cell) == "f0"; }));
  ASSERT_NE(Held("f0"), nullptr);
  // However many attempts were made, the cell ends up with a single reference.
  EXPECT_EQ(Held("f0")->refCount, 1);
  EXPECT_FALSE(cell.loadingIndicator->ActiveSelf());
}

// Unlike a missing connection, a damaged file gets an indicator of its own, with a button on the
// cell. The test goes through failure, quiet retries, offline and online again, and finally a
// repaired file; b1 stands beside it as a sound level that must stay unaffected.
TEST_F(LibraryScreenTest, ABrokenLevelShowsItCannotBeShownAndATapAsksAgainAtOnce) {
  AddLevels(0, "b", 2);
  const std::filesystem::path file = contentFolder.Path() / "levels/b0/bytes.bytes";
  // Kept so that the real file can be put back for the last part.
  const std::string good = files::ReadFile(file).value();
  ASSERT_TRUE(files::WriteFileAtomic(file, "not a level file"));
  LibraryScreen& screen = MakeLibrary();
  auto& list = *screen.levelListHandler;
  LevelListItem& broken = *Cells(list)[0];
  LevelListItem& fine = *Cells(list)[1];
  ASSERT_TRUE(StepUntil([&] { return broken.LoadFailed() && DrawnLevel(fine) == "b1"; }));
  EXPECT_TRUE(broken.failedIndicator->ActiveSelf());
  EXPECT_FALSE(broken.loadingIndicator->ActiveSelf()) << "it is not loading";
  EXPECT_FALSE(fine.failedIndicator->ActiveSelf());
  EXPECT_FALSE(screen.NetretryButton->ActiveSelf()) << "the content is reachable";

  // The quiet retries keep saying so rather than flashing the loading indicator.
  const int failures = log.CountContaining(LogLevel::Error, "Error loading thumbnail: Id b0");
  // A rise in the count of failure messages shows that a quiet retry has run and failed, so the
  // frames checked next come after a real retry.
  ASSERT_TRUE(StepUntil([&] {
    return log.CountContaining(LogLevel::Error, "Error loading thumbnail: Id b0") > failures;
  }));
  // Checked frame by frame, since an indicator that flickers for one frame would go unnoticed by a
  // single check at the end.
  for (int frame = 0; frame < 30; ++frame) {
    Step();
    ASSERT_TRUE(broken.failedIndicator->ActiveSelf()) << frame;
    ASSERT_FALSE(broken.loadingIndicator->ActiveSelf()) << frame;
  }

  // Out of reach, the cell shows what every cell shows offline; back in reach, it fails again.
  LevelData* const level = list.DataObjects()[0];
  network.reachable = false;
  broken.Setup(level);
  EXPECT_FALSE(broken.failedIndicator->ActiveSelf());
  EXPECT_TRUE(broken.loadingIndicator->ActiveSelf());
  network.reachable = true;
  // The failure must show straight from Setup, with no frame stepped in between, rather than after
  // another spell of the loading indicator.
  broken.Setup(level);
  EXPECT_TRUE(broken.failedIndicator->ActiveSelf());
  EXPECT_FALSE(broken.loadingIndicator->ActiveSelf());

  // Mended, a tap on the cell loads it now, not at the next quiet retry.
  ASSERT_TRUE(files::WriteFileAtomic(file, good));
  // The checks right after the press run before any Step, so the press itself must clear the
  // failure and start the load. A quiet retry would need frames to pass.
  broken.failedRetryButton->Press();
  EXPECT_FALSE(broken.failedIndicator->ActiveSelf());
  EXPECT_TRUE(broken.loadingIndicator->ActiveSelf());
  EXPECT_NE(Held("b0"), nullptr) << "asked for at the tap";
  ASSERT_TRUE(StepUntil([&] { return DrawnLevel(broken) == "b0"; }));
  EXPECT_FALSE(broken.LoadFailed());
  EXPECT_FALSE(broken.loadingIndicator->ActiveSelf());
  EXPECT_EQ(Held("b0")->refCount, 1);
}

// The screen is placed straight into the engine without LoadScene, so there is no scene name to
// build again. Destroying the screen in that case would leave nothing in its place, so it must
// stay and log a warning.
TEST(LibraryScreenReload, WithoutANamedSceneTheScreenStays) {
  LogCapture log;
  Engine engine;
  engine.Services().ui.Emplace(engine);
  SceneObject& canvas = engine.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  LibraryScreen& screen = app::BuildLibraryScreen({engine, app::Look::Make(nullptr)}, canvas);
  screen.Initialize();
  screen.DestroyAndReloadLibraryScreen();
  // Gives a destruction or reload put off to the next frame the chance to happen before the
  // screens are counted.
  engine.StepFrames(1);
  EXPECT_EQ(engine.FindAll<LibraryScreen>().size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[LibraryScreen] No scene was loaded by name; nothing to reload."),
            1);
  engine.Shutdown();
}

TEST(LibraryScreenReload, TheRetryActionReloadsTheActiveScene) {
  LogCapture log;
  Engine engine;
  engine.Services().ui.Emplace(engine);
  int builds = 0;
  // The builder runs each time the scene is loaded, so `builds` counts loads, and each run creates
  // a fresh canvas and screen.
  engine.RegisterScene("main", [&](Engine& e) {
    ++builds;
    SceneObject& canvas = e.CreateObject("canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    app::BuildLibraryScreen({e, app::Look::Make(nullptr)}, canvas).Initialize();
  });
  ASSERT_TRUE(engine.LoadScene("main"));
  engine.StepFrames(1);
  // No content service: nothing can be reached, so the retry button is up.
  SceneObject* retry = engine.FindObject("NetretryButton");
  ASSERT_NE(retry, nullptr);
  retry->GetComponent<Button>()->Press();
  engine.StepFrames(2);
  // One build from LoadScene and one from the button. Finding a single screen afterwards shows
  // that the old one went with its scene.
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(engine.FindAll<LibraryScreen>().size(), 1u);
  engine.Shutdown();
}

TEST(NetworkReachability, LoopbackHostsAndUrlHosts) {
  EXPECT_EQ(UrlHost("https://cdn.example.com/bucket/x"), "cdn.example.com");
  // User name, port and path are all dropped, and for IPv6 the brackets are kept, which is the
  // form IsLoopbackHost is given below. Text without a scheme, such as a folder path, has no host
  // and gives an empty string.
  EXPECT_EQ(UrlHost("http://user@127.0.0.1:8080/p"), "127.0.0.1");
  EXPECT_EQ(UrlHost("http://[::1]:9000"), "[::1]");
  EXPECT_EQ(UrlHost("/local/folder"), "");
  EXPECT_TRUE(IsLoopbackHost("LocalHost"));
  EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
  EXPECT_TRUE(IsLoopbackHost("[::1]"));
  EXPECT_FALSE(IsLoopbackHost("cdn.example.com"));
  // The first address past the 127.x.x.x loopback block.
  EXPECT_FALSE(IsLoopbackHost("128.0.0.1"));

  TempFolder cache;
  // A temporary service with no engine, asked without Initialize, so the answer has to come from
  // the base address and the device's network state.
  auto reachable = [&](const std::string& base) {
    return AddressableContentService(nullptr, {base, cache.Path()}).IsContentReachable();
  };
  EXPECT_TRUE(reachable(cache.Path().string()));
  // The folder need not exist: a local base counts as reachable whatever it holds.
  EXPECT_TRUE(reachable("file:///nowhere"));
  EXPECT_TRUE(reachable("http://127.0.0.1:9/content"));
  // Compared with the device's own state instead of a fixed value, so the test passes on machines
  // with and without a network.
  EXPECT_EQ(reachable("https://cdn.example.com/content"), DeviceHasNetwork());
}

}  // namespace
}  // namespace tintaro::testing
