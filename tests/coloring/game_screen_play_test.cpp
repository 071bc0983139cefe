// The game screen while playing: set-up from the level events, the loading indicator, taps with
// their sounds, the completion sequence with its award lines and fades, the hint and the
// notification banner's timing.
#include "coloring/color_numbers_text.h"
#include "coloring/pulse.h"
#include "game_screen_fixture.h"

namespace tintaro::testing {
namespace {

TEST_F(GameScreenTest, LevelLoadSetsUpPictureAndPaletteWithTheFirstColour) {
  Begin();
  LevelData& level = AddGrid("grid", 30);
  gameManager->StartLevel(&level);
  // The content is still on its way: the indicator shows and the playing UI is reset.
  EXPECT_TRUE(levelLoadingIndicator->ActiveSelf());
  EXPECT_EQ(loadingShown->shown, 1);
  StartAndWait(level);
  EXPECT_FALSE(levelLoadingIndicator->ActiveSelf());
  EXPECT_EQ(palette->SelectedColorIndex, 0);
  ASSERT_NE(pictureArea->pictureCreator, nullptr);
  ASSERT_FALSE(pictureArea->pictureCreator->pictureImages.empty());
  EXPECT_EQ(pictureArea->pictureCreator->pictureImages[0]->selectedColorIndex, 0);
  EXPECT_FLOAT_EQ(gameplayUI->Alpha(), 1);
  EXPECT_TRUE(gameplayUI->Interactable());
  EXPECT_TRUE(gameplayUI->BlocksRaycasts());
  EXPECT_FLOAT_EQ(levelCompleteUI->Alpha(), 0);
  EXPECT_FALSE(levelCompleteUI->Interactable());
  EXPECT_FALSE(levelCompleteUI->BlocksRaycasts());
  // The picture and the palette are wired to the screen.
  Select(1);
  EXPECT_EQ(pictureArea->pictureCreator->pictureImages[0]->selectedColorIndex, 1);
  NewSounds();
  pictureArea->OnPixelClicked(kRegionX[0], kRegionY[0]);
  EXPECT_TRUE(gameManager->GetLevelSaveData("grid").coloredRegions.Empty());  // colour 1 selected
  pictureArea->OnPixelClicked(kRegionX[1], kRegionY[1]);
  EXPECT_TRUE(gameManager->GetLevelSaveData("grid").coloredRegions.Contains(1));
  EXPECT_EQ(NewSounds(), std::vector<std::string>{"region-colored"});
}

TEST_F(GameScreenTest, AWrongColourTapPointsAtItsColourAndChangesNothing) {
  Begin();
  LevelData& level = AddGrid("grid", 0);
  StartAndWait(level);
  Select(1);
  NewSounds();
  Tap(0);  // a region of colour 0 with colour 1 selected
  EXPECT_EQ(screen->wrongTaps, 1);
  EXPECT_FALSE(gameManager->IsLevelPlaying("grid"));
  EXPECT_EQ(palette->SelectedColorIndex, 1);
  EXPECT_TRUE(NewSounds().empty());
  SceneObject* number = pictureArea->colorNumbersText->Object().Find("wrong_tap_number");
  ASSERT_NE(number, nullptr);
  EXPECT_TRUE(number->ActiveSelf());
  EXPECT_EQ(number->GetComponent<Text>()->GetText(), "1");
  Pulse* swatch = palette->colorListItems[0]->Object().GetComponent<Pulse>();
  ASSERT_NE(swatch, nullptr);
  EXPECT_TRUE(swatch->IsPulsing());
  EXPECT_EQ(palette->colorListItems[1]->Object().GetComponent<Pulse>(), nullptr);
  // The answer is brief.
  Step(60);
  EXPECT_FALSE(number->ActiveSelf());
  EXPECT_FALSE(swatch->IsPulsing());
  // A region never coloured, a filled one and the right colour get no answer.
  Tap(3);
  Tap(1);
  Tap(1);
  EXPECT_EQ(screen->wrongTaps, 1);
  EXPECT_TRUE(gameManager->GetLevelSaveData("grid").coloredRegions.Contains(1));
}

TEST_F(GameScreenTest, LevelAlreadyLoadedGetsNoLoadingIndicator) {
  Begin();
  LevelData& level = AddGrid("grid", 0);
  // A thumbnail elsewhere keeps the content loaded.
  loadManager->LoadLevel(level, [](const std::string&, bool) {});
  StepUntil([&] { return level.LevelFileData() != nullptr; });
  ASSERT_NE(level.LevelFileData(), nullptr);
  gameManager->StartLevel(&level);
  Step();
  EXPECT_EQ(loadingShown->shown, 0);
  EXPECT_FALSE(pictureArea->pictureCreator->pictureImages.empty());
}

TEST_F(GameScreenTest, FailedLoadShowsTheReasonWithRetryAndBack) {
  Begin();
  // A level that parses but fails the level check: its first region's colour is not in the
  // palette.
  GridLevel grid = MakeGridLevel({.columns = 2, .rows = 1, .cell = 8, .gap = 1, .colours = 1});
  grid.data.regions[0].colorIndex = 9;
  LevelData& level = AddLevel("broken", grid);
  screens->Show("main");
  Step();
  gameManager->StartLevel(&level);
  EXPECT_TRUE(levelLoadingIndicator->ActiveSelf());
  EXPECT_FALSE(loadFailed->ActiveSelf());
  ASSERT_TRUE(StepUntil([&] { return screen->LoadFailedShown(); }));
  EXPECT_FALSE(levelLoadingIndicator->ActiveSelf());
  EXPECT_NE(loadFailedReason->GetText().find("colour index 9 is outside the palette"),
            std::string::npos)
      << loadFailedReason->GetText();
  EXPECT_LE(loadFailedReason->GetText().size(), GameScreen::kMaxReasonLength);
  // Nothing to play: the palette and hint are out of reach.
  EXPECT_FLOAT_EQ(gameplayUI->Alpha(), 0);
  EXPECT_FALSE(gameplayUI->Interactable());

  // Retry loads again (and fails again: the same message comes back after the loading text).
  screen->OnRetryLoadClicked();
  EXPECT_FALSE(loadFailed->ActiveSelf());
  EXPECT_TRUE(levelLoadingIndicator->ActiveSelf());
  ASSERT_TRUE(StepUntil([&] { return screen->LoadFailedShown(); }));
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[LoadManager] Error loading level: Id broken"),
            2);

  // Back leaves the game screen.
  screen->OnLoadFailedBackClicked();
  Step(40);
  EXPECT_EQ(screens->CurrentScreenId(), "main");
  EXPECT_FALSE(loadFailed->ActiveSelf());
}

TEST_F(GameScreenTest, LoadAfterAFailedOneHidesTheMessage) {
  Begin();
  GridLevel grid = MakeGridLevel({.columns = 2, .rows = 1, .cell = 8, .gap = 1, .colours = 1});
  grid.data.regions[0].atlasIndex = -1;
  LevelData& broken = AddLevel("broken", grid);
  LevelData& good = AddGrid("grid", 0);
  gameManager->StartLevel(&broken);
  ASSERT_TRUE(StepUntil([&] { return screen->LoadFailedShown(); }));
  StartAndWait(good);
  EXPECT_FALSE(loadFailed->ActiveSelf());
  EXPECT_FLOAT_EQ(gameplayUI->Alpha(), 1);
}

TEST_F(GameScreenTest, DestroyedScreenNoLongerHearsLevelEvents) {
  Begin();
  engine.Destroy(screen->Object());
  Step();
  // Delivered to nobody; before the screen gave its handlers back this reached freed memory.
  events->SendEvent(GameEventManager::LevelLoadingEvent, {});
  events->SendEvent(GameEventManager::LevelLoadFinishedEvent, {true});
  Step();
}

TEST_F(GameScreenTest, TapsThatFillNothingAreSilent) {
  Begin();
  LevelData& level = AddGrid("grid", 0);
  StartAndWait(level);
  NewSounds();
  screen->OnPixelClicked(0, 0);  // an outline
  Tap(1);                        // another colour
  Tap(3);                        // never coloured
  screen->OnPixelClicked(-5, 100);
  EXPECT_TRUE(NewSounds().empty());
  Tap(0);
  EXPECT_EQ(NewSounds(), std::vector<std::string>{"region-colored"});
  Tap(0);  // already filled
  EXPECT_TRUE(NewSounds().empty());
}

TEST_F(GameScreenTest, CompletingTapPlaysOnlyTheCompletionSoundAndShowsTheAwards) {
  Begin();
  LevelData& level = AddGrid("grid", 30);
  StartAndWait(level);
  NewSounds();
  Tap(0);
  Tap(2);
  EXPECT_EQ(NewSounds(), (std::vector<std::string>{"region-colored", "region-colored"}));
  Select(1);
  Tap(1);
  EXPECT_EQ(NewSounds(), std::vector<std::string>{"level-completed"});

  EXPECT_TRUE(awardedHint->ActiveSelf());
  EXPECT_TRUE(awardedCoins->ActiveSelf());
  EXPECT_EQ(awardedCoinsAmount->GetText(), "30");
  EXPECT_EQ(currencies->GetAmount("coins"), 30);
  EXPECT_EQ(currencies->GetAmount("hints"), 2);
  // Input moves to the panel at once; the fades take half a second.
  EXPECT_FALSE(gameplayUI->Interactable());
  EXPECT_FALSE(gameplayUI->BlocksRaycasts());
  EXPECT_TRUE(levelCompleteUI->Interactable());
  EXPECT_TRUE(levelCompleteUI->BlocksRaycasts());
  EXPECT_TRUE(scrollArea->DisableTouch);
  StepSeconds(0.25);
  EXPECT_GT(levelCompleteUI->Alpha(), 0.5f);  // eased out: more than half way at half time
  EXPECT_LT(levelCompleteUI->Alpha(), 1);
  EXPECT_LT(gameplayUI->Alpha(), 0.5f);
  StepSeconds(0.3);
  EXPECT_FLOAT_EQ(levelCompleteUI->Alpha(), 1);
  EXPECT_FLOAT_EQ(gameplayUI->Alpha(), 0);
  // The panel stays until the next level is loaded.
  StepSeconds(2);
  EXPECT_FLOAT_EQ(levelCompleteUI->Alpha(), 1);
}

TEST_F(GameScreenTest, SecondCompletionShowsNoAwardLines) {
  Begin();
  LevelData& level = AddGrid("grid", 30);
  StartAndWait(level);
  Tap(0);
  Tap(2);
  Select(1);
  Tap(1);
  ASSERT_TRUE(awardedCoins->ActiveSelf());
  // The progress is reset and the level played again: the award was paid once.
  LevelSaveData& save = gameManager->GetLevelSaveData("grid");
  save.coloredRegions = {};
  save.isCompleted = false;
  StartAndWait(level);
  EXPECT_FLOAT_EQ(levelCompleteUI->Alpha(), 0);
  Tap(0);
  Tap(2);
  Select(1);
  Tap(1);
  EXPECT_FALSE(awardedHint->ActiveSelf());
  EXPECT_FALSE(awardedCoins->ActiveSelf());
  EXPECT_EQ(currencies->GetAmount("coins"), 30);
}

TEST_F(GameScreenTest, HintZoomsToTheSmallestUnfilledRegionOfTheColourAndSpendsOne) {
  Begin();
  LevelData& level = AddGrid("grid", 0);
  StartAndWait(level);
  NewSounds();
  screen->OnHintButtonClicked();
  EXPECT_EQ(currencies->GetAmount("hints"), 0);
  EXPECT_EQ(NewSounds(), std::vector<std::string>{"hint-used"});
  // Region 2 (number point 8, 24) has the smaller box of colour 0; it is brought to the middle
  // at the highest zoom.
  EXPECT_TRUE(scrollArea->isAnimating);
  const float zoom = scrollArea->maxZoom;
  EXPECT_FLOAT_EQ(scrollArea->toValues.z, zoom);
  EXPECT_FLOAT_EQ(scrollArea->toValues.x, (16 - 8) * zoom);
  EXPECT_FLOAT_EQ(scrollArea->toValues.y, (16 - 24) * zoom);
  // A hint fills nothing.
  EXPECT_TRUE(gameManager->GetLevelSaveData("grid").coloredRegions.Empty());

  // No hints left: nothing happens besides the currency manager's own refusal.
  StepSeconds(1);
  screen->OnHintButtonClicked();
  EXPECT_FALSE(scrollArea->isAnimating);
  EXPECT_TRUE(NewSounds().empty());

  // A finished colour spends nothing.
  currencies->Give("hints", 1);
  Tap(0);
  Tap(2);
  NewSounds();
  screen->OnHintButtonClicked();
  EXPECT_EQ(currencies->GetAmount("hints"), 1);
  EXPECT_FALSE(scrollArea->isAnimating);
  EXPECT_TRUE(NewSounds().empty());
}

TEST_F(GameScreenTest, NotificationFadesInAndOutAndAnEarlierWaitHidesALaterMessage) {
  Begin();
  screen->ShowNotification("first");
  EXPECT_EQ(notificationText->GetText(), "first");
  StepSeconds(0.4);
  EXPECT_FLOAT_EQ(notification->Alpha(), 1);
  StepSeconds(1.6);  // t = 2
  screen->ShowNotification("second");
  EXPECT_EQ(notificationText->GetText(), "second");
  StepSeconds(0.95);  // t = 2.95: the first wait has not ended yet
  EXPECT_FLOAT_EQ(notification->Alpha(), 1);
  StepSeconds(0.1);  // t = 3.05: the first message's wait hides the second one
  EXPECT_LT(notification->Alpha(), 1);
  StepSeconds(0.4);
  EXPECT_FLOAT_EQ(notification->Alpha(), 0);
  // The second wait ends at t = 5 and hides what is already hidden.
  StepSeconds(2);
  EXPECT_FLOAT_EQ(notification->Alpha(), 0);
}

}  // namespace
TEST_F(GameScreenTest, LeavingKeepsThePictureWhileTheScreenFadesOutThenLetsTheReleasedLevelGo) {
  Begin();
  LevelData& level = AddGrid("grid", 30);
  StartAndWait(level);
  screen->hideTransition.animate = true;
  screen->hideTransition.animationType = Screen::TransitionInfo::Type::Fade;
  screen->hideTransition.animationDuration = 0.5f;
  PictureImage* image = pictureArea->pictureCreator->pictureImages[0];
  ASSERT_TRUE(image->GetSprite());
  ASSERT_FALSE(palette->colorListItems.empty());
  screens->Show("main");
  Step();
  // The player sees the picture leave with the screen.
  EXPECT_TRUE(image->Enabled());
  EXPECT_TRUE(image->GetSprite());
  ASSERT_TRUE(StepUntil([&] { return !screen->IsVisible(); }));
  Step();
  // Hidden, the screen holds nothing of the level any more: not its atlases, nor its palette.
  EXPECT_FALSE(image->Enabled());
  EXPECT_FALSE(image->GetSprite());
  EXPECT_TRUE(palette->colorListItems.empty());
  // The next start sets the picture up again.
  screens->Show("game");
  StartAndWait(level);
  EXPECT_TRUE(pictureArea->pictureCreator->pictureImages[0]->Enabled());
  EXPECT_TRUE(pictureArea->pictureCreator->pictureImages[0]->GetSprite());
}

}  // namespace tintaro::testing
