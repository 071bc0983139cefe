// The level-selected popup opened by the game manager: the choices for locked, started and
// completed pictures, the price, the preview and its load reference, the analytics event.
#include "coloring/select_level_popup.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_image.h"
#include "library_fixture.h"

namespace tintaro::testing {
namespace {

// Opens the level-selected popup through the game manager and checks what it shows, loads, reports
// and releases. The constructor builds the popup, registers it under its id and initialises it,
// after which LevelSelected brings it up for a given level. The preview arrives later, so tests
// step frames until the loading indicator goes off. While open, the popup holds one reference on
// the level in the load manager, and hiding it gives that reference back.
class SelectLevelPopupTest : public LibrarySceneTest {
 protected:
  SelectLevelPopupTest() : popup(app::BuildLevelSelectedPopup(kit, canvas->Object())) {
    popups->popupInfos.push_back({SelectLevelPopup::kPopupId, &popup});
    popup.Initialize();
  }

  bool Shown(SceneObject* object) const { return object->ActiveInHierarchy(); }
  // Gives the level id of the first drawn image, or an empty string while nothing is drawn, so one
  // comparison covers both cases.
  std::string Preview() const {
    const auto& images = popup.pictureCreator->pictureImages;
    return images.empty() ? std::string() : images[0]->levelId;
  }

  // Declared before the popup because members are initialised in this order: the recording service
  // is in place when the popup is built.
  RecordingAnalytics& analytics = engine.Services().analytics.Emplace<RecordingAnalytics>();
  SelectLevelPopup& popup;
};

TEST_F(SelectLevelPopupTest, ChoicesFitLockedStartedAndCompletedPictures) {
  std::vector<LevelData*> levels = AddLevels(0, "p", 3);
  levels[0]->locked = true;
  levels[0]->coinsToUnlock = 250;
  // One entry leaves this level started; the four entries of the next call complete that one. The
  // first level stays locked.
  Play(*levels[1], {0});
  Play(*levels[2], {0, 1, 2, 3});
  gameManager->StartLevel(nullptr);

  struct Case {
    int level;
    bool continueShown, restartShown, deleteShown, unlockShown;
  };
  const Case cases[] = {
      {0, false, false, false, true},
      {1, true, true, true, false},
      {2, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelData& level = *levels[static_cast<std::size_t>(c.level)];
    gameManager->LevelSelected(&level);
    ASSERT_EQ(popup.levelData, &level);
    EXPECT_EQ(Shown(popup.continueButton), c.continueShown);
    EXPECT_EQ(Shown(popup.restartButton), c.restartShown);
    EXPECT_EQ(Shown(popup.deleteButton), c.deleteShown);
    EXPECT_EQ(Shown(popup.unlockButton), c.unlockShown);
    if (c.unlockShown) {
      EXPECT_EQ(popup.unlockAmountText->GetText(), "250");
    }
    ASSERT_FALSE(analytics.events.empty());
    const RecordingAnalytics::Event& event = analytics.events.back();
    EXPECT_EQ(event.name, "select_content");
    ASSERT_EQ(event.parameters.size(), 2u);
    EXPECT_EQ(event.parameters[0].name, "content_id");
    EXPECT_EQ(std::get<std::string>(event.parameters[0].value), level.Id());
    EXPECT_EQ(event.parameters[1].name, "content_type");
    EXPECT_EQ(std::get<std::string>(event.parameters[1].value), "level");
    // The same popup object serves all three cases, so it is hidden and given time before the next
    // level opens it.
    popup.Hide(true);
    StepSeconds(0.5);
  }
  // One event for each opening; hiding adds none.
  EXPECT_EQ(analytics.events.size(), 3u);
}

TEST_F(SelectLevelPopupTest, ThePreviewHoldsItsLevelUntilTheClose) {
  LevelData& level = *AddLevels(0, "w", 1)[0];
  level.locked = true;
  level.coinsToUnlock = 10;
  gameManager->LevelSelected(&level);
  EXPECT_EQ(log.Count(LogLevel::Info, "尝试加载缩略图关卡: w0"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "缩略图关卡 w0 正在加载"), 1);
  EXPECT_TRUE(popup.loadingIndicator->ActiveSelf());
  // A result for another level does not draw.
  popup.OnLoadManagerFinished("other", true);
  EXPECT_TRUE(popup.loadingIndicator->ActiveSelf());
  EXPECT_EQ(Preview(), "");
  ASSERT_TRUE(StepUntil([&] { return !popup.loadingIndicator->ActiveSelf(); }));
  EXPECT_EQ(Preview(), "w0");
  // A 32 x 32 picture: a square frame of containerSize, the picture at its own size.
  EXPECT_EQ(popup.pictureContainer->SizeDelta(), (Vec2{popup.containerSize, popup.containerSize}));
  EXPECT_EQ(popup.pictureCreator->RectT().SizeDelta(), (Vec2{32, 32}));
  ASSERT_NE(loadManager->FindHandler("w0"), nullptr);
  // The popup is the only holder here, so the hide below brings the count to 0 and the handler
  // disappears.
  EXPECT_EQ(loadManager->FindHandler("w0")->refCount, 1);

  popup.Hide(true);
  EXPECT_EQ(popup.levelData, nullptr);
  EXPECT_EQ(loadManager->FindHandler("w0"), nullptr);

  // Opened again while another holder keeps it loaded: drawn at once.
  ASSERT_TRUE(loadManager->LoadLevel(level, nullptr));
  ASSERT_TRUE(StepUntil([&] { return level.LevelFileData() != nullptr; }));
  StepSeconds(0.5);
  gameManager->LevelSelected(&level);
  EXPECT_EQ(log.Count(LogLevel::Info, "缩略图关卡 w0 已加载，直接设置图片"), 1);
  EXPECT_FALSE(popup.loadingIndicator->ActiveSelf());
  EXPECT_EQ(loadManager->FindHandler("w0")->refCount, 2);
  popup.HideWithAction("unlock");  // no currency manager: the unlock is refused
  EXPECT_EQ(loadManager->FindHandler("w0")->refCount, 1);
  EXPECT_EQ(gameManager->ActiveLevelData(), nullptr);
  // Gives back the test's own reference from LoadLevel; the popup has already returned its one.
  loadManager->ReleaseLevel("w0");
}

TEST_F(SelectLevelPopupTest, TheTitleNamesThePicturesCategory) {
  std::vector<LevelData*> levels = AddLevels(2, "t", 1);
  levels[0]->locked = true;
  gameManager->LevelSelected(levels[0]);
  EXPECT_EQ(popup.titleText->GetText(), "Category 2");
  // Closed without a step in between, so the preview does not have to arrive before the popup can
  // be hidden.
  popup.Hide(true);
}

TEST_F(SelectLevelPopupTest, AWidePictureGetsAWideFrame) {
  LevelData& level = AddLevel("wide", MakeGridLevel({.columns = 4, .rows = 1, .cell = 20}));
  level.locked = true;
  gameManager->LevelSelected(&level);
  ASSERT_TRUE(StepUntil([&] { return !popup.loadingIndicator->ActiveSelf(); }));
  const float size = popup.containerSize;
  // Four columns and one row of 20-pixel cells make 80 x 20, a ratio of 4 to 1: the frame keeps
  // its full width and takes a quarter of it as height.
  EXPECT_EQ(popup.pictureContainer->SizeDelta(), (Vec2{size, size / 4}));
  // 80 x 20 fits the frame without shrinking.
  EXPECT_EQ(popup.pictureCreator->RectT().LocalScale().x, 1);
  popup.Hide(true);
}

}  // namespace
}  // namespace tintaro::testing
