// A headless game: the picture scene's content, load and game managers, plus the event bus,
// currencies, screens, popups, sounds, the screenshot canvas and share manager, and the game screen
// with its picture area, palette, playing UI, completion panel and notification banner.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "coloring/color_list.h"
#include "coloring/color_list_item.h"
#include "coloring/game_screen.h"
#include "coloring/picture_area.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_scroll_area.h"
#include "coloring/screenshot_manager.h"
#include "coloring/share_manager.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "foundation/permissions_popup.h"
#include "foundation/popup_manager.h"
#include "foundation/save_manager.h"
#include "foundation/screen.h"
#include "foundation/screen_manager.h"
#include "foundation/sound_manager.h"
#include "picture_fixture.h"
#include "platform/audio.h"
#include "platform/native_share.h"
#include "platform/render.h"
#include "support/test_saves.h"

namespace tintaro::testing {

// Counts how often its object was shown.
class ShowCounter : public Component {
 public:
  // Goes up each time the object becomes active, so a test can tell that something appeared even
  // if it was hidden again before the check.
  int shown = 0;

 protected:
  void OnEnable() override { ++shown; }
};

// The constructor builds the whole scene, so a derived test can change settings before calling
// Begin or starting a level. The pointers below borrow objects that live in the engine's scene,
// and they are valid until the engine shuts down.
class GameScreenTest : public PictureSceneTest {
 protected:
  // The headless device and the UI use the same size, so one UI screen pixel is one rendered
  // pixel.
  static constexpr int kWidth = 120, kHeight = 200;

  GameScreenTest() {
    std::string error;
    // A failed device is reported with EXPECT, since GoogleTest's ASSERT macros cannot be used in
    // a constructor; the renderer then stays null and the build goes on.
    auto device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {kWidth, kHeight}, &error);
    EXPECT_TRUE(device) << error;
    if (device) renderer = &engine.Services().renderer.Emplace(std::move(device));
    ui.SetScreenSize(kWidth, kHeight);
    engine.Services().audio.Set(CreateSilentAudioDevice(engine));

    // Built as a scene is: settings are in place before the creation steps run.
    Engine::BuildScope build(engine);
    SceneObject& managers = Create("game_managers");
    // Balances start from the save section's load, so the save manager comes first.
    testing::AddTestSaveManager(managers);
    events = &managers.AddComponent<GameEventManager>();
    currencies = &managers.AddComponent<CurrencyManager>();
    // Coins start at 0 and hints at 1, so a hint can be used before any level has been completed.
    currencies->currencyInfos = {{"coins", 0, {}}, {"hints", 1, {}}};
    gameManager->awardHints = true;
    sounds = &managers.AddComponent<SoundManager>();
    // The first text is the id a test compares; the clip has a name of its own. Lengths are in
    // seconds, and the clips are silent.
    sounds->soundInfos = {
        {"region-colored", MakeSilentClip("pop", 0.2), SoundManager::SoundType::SoundEffect},
        {"level-completed", MakeSilentClip("fanfare", 1), SoundManager::SoundType::SoundEffect},
        {"hint-used", MakeSilentClip("sparkle", 0.3), SoundManager::SoundType::SoundEffect},
    };
    share = &managers.AddComponent<ShareManager>();
    share->androidGallaryImageName = "Tintaro picture";

    // Both canvases come before the screen and popup managers, whose lists below take pointers
    // that BuildGameCanvas fills in; in the reverse order those lists would hold nulls.
    BuildScreenshotCanvas();
    BuildGameCanvas();

    screens = &managers.AddComponent<ScreenManager>();
    screens->screens = {mainScreen, screen};
    popups = &managers.AddComponent<PopupManager>();
    // The key is the popup's id; the component itself is created with the game canvas.
    popups->popupInfos = {{"permissions", permissions}};
  }

  // Shuts down while this class's members still exist, so components that end during the shutdown
  // cannot meet a half-destroyed fixture.
  ~GameScreenTest() override { engine.Shutdown(); }

  // The first frame: the screen manager initialises the screens (the share buttons are decided
  // then, by the bridge installed at that moment) and the event bus starts delivering.
  void Begin() { Step(); }

  // A 2 x 2 grid of 16-pixel cells: regions 0 and 2 have colour 0, region 1 colour 1, region 3
  // is never coloured (it stays white). Region 2's number box is the smaller one of colour 0.
  LevelData& AddGrid(const std::string& id, int coinsToAward) {
    // Two cells of 16 pixels make a 32 x 32 picture. The colour indices are then set by hand, so
    // the tests do not depend on how the helper spreads colours.
    GridLevel grid = MakeGridLevel({.columns = 2, .rows = 2, .cell = 16, .gap = 1, .colours = 2});
    grid.data.regions[1].colorIndex = 1;
    grid.data.regions[2].colorIndex = 0;
    grid.data.regions[3].colorIndex = -1;
    // Makes region 2 differ from region 0 in number size, which gives the two regions of colour 0
    // a distinct order by size.
    grid.data.regions[2].numberSize = 6;
    LevelData& level = AddLevel(id, grid);
    // Set after the level is added but before it is started, so the award is in place when the
    // level completes.
    level.coinsToAward = coinsToAward;
    return level;
  }

  // Starts the level and steps frames (the parse runs on a worker thread) until
  // the game screen has it set up.
  void StartAndWait(LevelData& level) {
    gameManager->StartLevel(&level);
    // Parsed data alone is not enough: the sprite of region 0 must exist and the game screen must
    // have hidden its loading indicator, which it does after the set-up.
    StepUntil([&] {
      return level.LevelFileData() && loadManager->GetRegionSprite(level.Id(), 0) &&
             !levelLoadingIndicator->ActiveSelf();
    });
    // A failed ASSERT leaves this helper but not the calling test, which runs on unless it checks
    // for a fatal failure itself.
    ASSERT_NE(level.LevelFileData(), nullptr) << "level " << level.Id() << " did not load";
    Step();
  }

  // Picture pixels at the middle of each region.
  static constexpr int kRegionX[4] = {8, 24, 8, 24};
  // A 16-pixel cell has its middle at 8 and the next one at 16 + 8 = 24. Regions run along a row
  // first, so region 1 is at (24, 8) and region 2 at (8, 24).
  static constexpr int kRegionY[4] = {8, 8, 24, 24};
  void Tap(int region) { screen->OnPixelClicked(kRegionX[region], kRegionY[region]); }
  // Clicks the palette's swatch of that colour.
  void Select(int colorIndex) {
    // The swatches exist once a level has been set up, so call this after StartAndWait. The index
    // counts from 0, and the check stops the helper before it reads past the list.
    ASSERT_LT(colorIndex, static_cast<int>(palette->colorListItems.size()));
    palette->colorListItems[static_cast<std::size_t>(colorIndex)]->Click();
  }

  // Ids of the sounds started since the last call.
  std::vector<std::string> NewSounds() {
    // Each started sound is a child of the sound manager's object. A child is reported once, in
    // child order, and then remembered; the same sound played twice gives two children and so two
    // entries.
    std::vector<std::string> ids;
    SceneObject& object = sounds->Object();
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
      SceneObject& child = object.Child(i);
      // A child being destroyed is skipped even if it was never reported, so call this soon after
      // the action under test; a short sound may otherwise be gone.
      if (child.IsDestroying() || seenSounds_.contains(&child)) continue;
      seenSounds_.insert(&child);
      // Removes the six characters of "sound_": a child named "sound_hint-used" yields
      // "hint-used".
      ids.push_back(child.Name().substr(std::string("sound_").size()));
    }
    return ids;
  }

  Renderer* renderer = nullptr;  // held by the engine's services
  // This initialiser runs before the constructor's body, so the recording bridge is installed well
  // before the first frame, when the share buttons are decided. The engine's services own it.
  RecordingNativeShare& bridge = engine.Services().share.Emplace<RecordingNativeShare>();

  GameEventManager* events = nullptr;
  CurrencyManager* currencies = nullptr;
  SoundManager* sounds = nullptr;
  ShareManager* share = nullptr;
  ScreenManager* screens = nullptr;
  PopupManager* popups = nullptr;
  ScreenshotManager* screenshots = nullptr;

  Screen* mainScreen = nullptr;
  GameScreen* screen = nullptr;
  PictureArea* pictureArea = nullptr;
  PictureScrollArea* scrollArea = nullptr;
  ColorList* palette = nullptr;
  SceneObject* levelLoadingIndicator = nullptr;
  // Sits on the loading indicator's object and tells whether the indicator was ever shown, which a
  // look at its present state cannot.
  ShowCounter* loadingShown = nullptr;
  FadeGroup* gameplayUI = nullptr;
  FadeGroup* levelCompleteUI = nullptr;
  SceneObject* awardedHint = nullptr;
  SceneObject* awardedCoins = nullptr;
  Text* awardedCoinsAmount = nullptr;
  SceneObject* shareButtons = nullptr;
  FadeGroup* notification = nullptr;
  Text* notificationText = nullptr;
  SceneObject* loadFailed = nullptr;
  Text* loadFailedReason = nullptr;
  PermissionsPopup* permissions = nullptr;

 private:
  // The child fills its parent, so it needs no size of its own and follows the parent's.
  RectTransform& Stretched(SceneObject& parent, const std::string& name) {
    RectTransform& rect = Create(name, &parent).GetOrAddComponent<RectTransform>();
    rect.StretchToParent();
    return rect;
  }

  void BuildScreenshotCanvas() {
    SceneObject& cameraObject = Create("screenshot_camera");
    Camera& camera = cameraObject.AddComponent<Camera>();
    SceneObject& canvasObject = Create("screenshot_canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    // With a factor of 2 the frame of 50 x 50 units covers 100 x 100 pixels, so mixing up units
    // and pixels shows in the results.
    canvas.constantScaleFactor = 2;
    SceneObject& frameObject = Create("screenshot_frame", &canvasObject);
    frameObject.GetOrAddComponent<RectTransform>().SetSizeDelta({50, 50});
    SceneObject& pictureObject = Create("screenshot_picture", &frameObject);
    pictureObject.GetOrAddComponent<RectTransform>();
    // The manager sits on an object of its own, outside the canvas it captures.
    screenshots = &Create("screenshots").AddComponent<ScreenshotManager>();
    screenshots->screenshotCamera = &camera;
    screenshots->screenshotCanvas = &canvas;
    screenshots->pictureCreator = &pictureObject.AddComponent<PictureCreator>();
  }

  // Builds the objects first and links them to the game screen at the end. The constructor's build
  // scope is still open, so the game screen's creation steps find every link set.
  void BuildGameCanvas() {
    SceneObject& canvasObject = Create("game_canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;

    SceneObject& mainObject = Stretched(canvasObject, "main_screen").Object();
    mainScreen = &mainObject.AddComponent<Screen>();
    // Tests and the screen manager refer to this screen by its id, so the text must stay "main".
    mainScreen->id = "main";

    SceneObject& screenObject = Stretched(canvasObject, "game_screen").Object();
    screen = &screenObject.AddComponent<GameScreen>();

    // The picture view: a viewport with its content.
    SceneObject& areaObject = Create("picture_area", &screenObject);
    RectTransform& areaRect = areaObject.GetOrAddComponent<RectTransform>();
    // The view is smaller than the 120 x 200 screen and moved off its centre, so a mistake in
    // converting between screen and view positions shows up.
    areaRect.SetSizeDelta({100, 100});
    areaRect.SetAnchoredPosition({0, 20});
    areaObject.AddComponent<Image>().SetColor({0.9f, 0.9f, 0.9f, 1});
    RectTransform& content = Stretched(areaObject, "content");
    scrollArea = &areaObject.AddComponent<PictureScrollArea>();
    // The scroll area and the picture area must share this content object: one moves it and the
    // other reaches it through the scroll area.
    scrollArea->content = &content;
    pictureArea = &areaObject.AddComponent<PictureArea>();
    pictureArea->pictureScrollArea = scrollArea;
    pictureArea->regionMaterial = MakeRegionMaterial();
    pictureArea->maxScale = 2;

    BuildPalette(screenObject);

    levelLoadingIndicator = &Create("loading", &screenObject);
    levelLoadingIndicator->GetOrAddComponent<RectTransform>();
    // Hidden before the counter is added, so the count starts at 0 and the first real showing
    // makes it 1.
    levelLoadingIndicator->SetActive(false);
    loadingShown = &levelLoadingIndicator->AddComponent<ShowCounter>();

    SceneObject& gameplay = Stretched(screenObject, "gameplay_ui").Object();
    gameplayUI = &gameplay.AddComponent<FadeGroup>();
    SceneObject& complete = Stretched(screenObject, "level_complete_ui").Object();
    levelCompleteUI = &complete.AddComponent<FadeGroup>();
    awardedHint = &Create("awarded_hint", &complete);
    awardedHint->GetOrAddComponent<RectTransform>();
    awardedCoins = &Create("awarded_coins", &complete);
    awardedCoins->GetOrAddComponent<RectTransform>();
    // A child of the coins container, so hiding the container hides the amount with it.
    awardedCoinsAmount = &Create("amount", awardedCoins).AddComponent<Text>();
    shareButtons = &Create("share_buttons", &complete);
    shareButtons->GetOrAddComponent<RectTransform>();

    SceneObject& banner = Create("notification", &screenObject);
    banner.GetOrAddComponent<RectTransform>().SetSizeDelta({100, 20});
    notification = &banner.AddComponent<FadeGroup>();
    // The banner stays active but fully transparent, so it can be faded in without being switched
    // on.
    notification->SetAlpha(0);
    notificationText = &Create("text", &banner).AddComponent<Text>();

    loadFailed = &Stretched(screenObject, "load_failed").Object();
    loadFailedReason = &Create("reason", loadFailed).AddComponent<Text>();
    // Inactive from the start, unlike the banner, so a test can read its active flag to see
    // whether a failure was shown.
    loadFailed->SetActive(false);

    SceneObject& popupObject = Stretched(canvasObject, "permissions_popup").Object();
    permissions = &popupObject.AddComponent<PermissionsPopup>();
    permissions->messageText = &Create("message", &popupObject).AddComponent<Text>();

    // The palette comes from BuildPalette, which has to run before this block or the link would be
    // null.
    screen->pictureArea = pictureArea;
    screen->colorList = palette;
    screen->levelLoadingIndicator = levelLoadingIndicator;
    screen->gameplayUI = gameplayUI;
    screen->levelCompleteUI = levelCompleteUI;
    screen->awardedHintTextContainer = awardedHint;
    screen->awardedCoinsTextContainer = awardedCoins;
    screen->awardedCoinsAmountText = awardedCoinsAmount;
    screen->shareButtonsContainer = shareButtons;
    screen->notificationContainer = notification;
    screen->notificationText = notificationText;
    screen->loadFailedUI = loadFailed;
    screen->loadFailedReasonText = loadFailedReason;
  }

  // The palette with a swatch template: a tinted image, its number and the two markers.
  void BuildPalette(SceneObject& screenObject) {
    // The function runs for each swatch made from the template and captures nothing, so every
    // swatch gets its own image, number and markers.
    engine.RegisterTemplate("color_list_item", [](SceneObject& root) {
      root.GetOrAddComponent<RectTransform>().SetSizeDelta({10, 10});
      Image& image = root.AddComponent<Image>();
      root.AddComponent<Button>();
      ColorListItem& item = root.AddComponent<ColorListItem>();
      item.colorImage = &image;
      SceneObject& number = root.CreateChild("number");
      item.numberText = &number.AddComponent<Text>();
      // The two markers are bare objects without a graphic; switching them on and off is all a
      // test needs to observe.
      item.completedObj = &root.CreateChild("completed");
      item.selectedObj = &root.CreateChild("selected");
    });
    SceneObject& paletteObject = Create("palette", &screenObject);
    paletteObject.GetOrAddComponent<RectTransform>().SetSizeDelta({100, 12});
    palette = &paletteObject.AddComponent<ColorList>();
    // Must match the name registered above, as the palette finds its template by that text.
    palette->colorListItemTemplate = "color_list_item";
    // The palette is its own container, so the swatches become its direct children.
    palette->colorListContainer = &paletteObject;
  }

  // Addresses of the sounds already reported. They are compared but never followed, so an entry
  // may outlive its object.
  std::set<SceneObject*> seenSounds_;
};

}  // namespace tintaro::testing
