#include "main_scene.h"

#include "app_settings.h"
#include "coloring/category_list_item.h"
#include "coloring/color_list.h"
#include "coloring/color_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/level_list_item.h"
#include "coloring/library_screen.h"
#include "coloring/load_manager.h"
#include "coloring/main_screen.h"
#include "coloring/my_works_screen.h"
#include "coloring/picture_area.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_scroll_area.h"
#include "coloring/screenshot_manager.h"
#include "coloring/select_level_popup.h"
#include "coloring/share_manager.h"
#include "economy/currency_manager.h"
#include "economy/currency_text.h"
#include "economy/hint_button.h"
#include "foundation/button_sound.h"
#include "foundation/confirmation_window.h"
#include "foundation/game_event_manager.h"
#include "foundation/permissions_popup.h"
#include "foundation/popup_manager.h"
#include "foundation/save_manager.h"
#include "foundation/screen_back_button.h"
#include "foundation/screen_manager.h"
#include "foundation/settings_popup.h"
#include "foundation/sound_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr Vec2 kReference{1080, 1920};
constexpr float kTopBar = 190;
constexpr float kPalette = 250;
constexpr float kToolRow = 150;  // between the picture and the palette: the hint button
constexpr const char* kSwatchTemplate = "color_list_item";
constexpr const char* kCategoryTemplate = "category_list_item";
constexpr const char* kLevelTemplate = "level_list_item";
constexpr const char* kClick = "button-click";

Canvas& MakeCanvas(SceneObject& object, int sortingOrder) {
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.referenceResolution = kReference;
  canvas.matchWidthOrHeight = 0.5f;
  canvas.sortingOrder = sortingOrder;
  return canvas;
}

Button& WithSound(Button& button) {
  button.Object().AddComponent<ButtonSound>().soundId = kClick;
  return button;
}

// Builds one scene; the parts are kept for the next steps and for the driver.
class MainSceneBuilder {
 public:
  MainSceneBuilder(Engine& engine, const MainSceneInputs& inputs)
      : engine_(engine), in_(inputs), look_(*inputs.look), texts_(*inputs.settings) {}

  MainSceneParts Build() {
    BuildManagers();
    BuildScreenshotCanvas();
    SceneObject& root = engine_.CreateObject("canvas");
    MakeCanvas(root, 0);
    AddImage(AddStretched(engine_, root, "background"), nullptr, theme::kBackground);
    // Screens fill the space below the top bar (each screen's rect follows the safe area inside
    // it).
    SceneObject& screens = AddStretched(engine_, root, "screens");
    screens.GetComponent<RectTransform>()->SetOffsetMax({0, -kTopBar});
    BuildHome(screens);
    BuildGame(screens);
    BuildTopBar(root);
    SceneObject& overlay = engine_.CreateObject("popup_canvas");
    MakeCanvas(overlay, 10);
    BuildLevelPopup(overlay);
    BuildSettingsPopup(overlay);
    BuildPermissionsPopup(overlay);
    BuildExitQuestion(overlay);

    screenManager_->screens = {home_, parts_.gameScreen};
    popupManager_->popupInfos = {{SelectLevelPopup::kPopupId, levelPopup_},
                                 {"permissions", permissionsPopup_},
                                 {"settings", settingsPopup_}};
    return parts_;
  }

 private:
  // Managers.

  void BuildManagers() {
    SceneObject& managers = engine_.CreateObject("managers");
    SaveManager& save = managers.AddComponent<SaveManager>();
    save.saveInterval = texts_.saveInterval;
    save.enableEncryption = texts_.enableEncryption;
    managers.AddComponent<GameEventManager>();
    CurrencyManager& currencies = managers.AddComponent<CurrencyManager>();
    currencies.currencyInfos = texts_.currencies;
    BuildSounds(managers.CreateChild("sound_manager").AddComponent<SoundManager>());
    managers.AddComponent<LoadManager>();
    GameManager& game = managers.AddComponent<GameManager>();
    game.categories = in_.categories;
    game.awardHints = texts_.awardHints;
    Ref<GameManager> self(&game);
    game.onSimulateLevelClick += [self](int category, int level) {
      if (self) self->SimulateLevelClick(category, level);
    };
    ShareManager& share = managers.AddComponent<ShareManager>();
    share.androidGallaryImageName = texts_.Text("galleryImageName");
    share.androidGallaryImageDescription = texts_.Text("galleryImageDescription");
    screenManager_ = &managers.AddComponent<ScreenManager>();
    popupManager_ = &managers.AddComponent<PopupManager>();
  }

  void BuildSounds(SoundManager& sounds) {
    AudioDevice& device = AudioDevice::Current();
    for (const SoundEntry& entry : texts_.sounds) {
      std::string error;
      AudioClipPtr clip = device.Load(in_.assets / entry.file, &error);
      if (!clip) {
        Log::Warning("[App] Sound \"" + entry.id + "\" left out: " + error);
        continue;
      }
      SoundManager::SoundInfo info;
      info.id = entry.id;
      info.audioClip = std::move(clip);
      info.type =
          entry.music ? SoundManager::SoundType::Music : SoundManager::SoundType::SoundEffect;
      info.playAndLoopOnStart = entry.loop;
      info.clipVolume = entry.volume;
      sounds.soundInfos.push_back(std::move(info));
    }
  }

  // The off-screen picture of the share image: a square frame on a canvas that draws only into
  // the render target.
  void BuildScreenshotCanvas() {
    Camera& camera = engine_.CreateObject("screenshot_camera").AddComponent<Camera>();
    SceneObject& canvasObject = engine_.CreateObject("screenshot_canvas");
    Canvas& canvas = MakeCanvas(canvasObject, -10);
    SceneObject& frame =
        AddAt(engine_, canvasObject, "screenshot_frame", {0.5f, 0.5f}, {0, 0}, {1000, 1000});
    SceneObject& picture = AddRect(engine_, frame, "screenshot_picture");
    ScreenshotManager& screenshots =
        engine_.CreateObject("screenshots").AddComponent<ScreenshotManager>();
    screenshots.screenshotCamera = &camera;
    screenshots.screenshotCanvas = &canvas;
    screenshots.pictureCreator = &picture.AddComponent<PictureCreator>();
  }

  // Screens.

  void Fading(Screen& screen) {
    for (Screen::TransitionInfo* info : {&screen.showTransition, &screen.hideTransition}) {
      info->animate = true;
      info->animationType = Screen::TransitionInfo::Type::Fade;
      info->animationDuration = 0.25f;
    }
  }

  // The thumbnail cell and the category tab in the app's look, registered before the library
  // would register its plain ones.
  void RegisterLibraryCells() {
    std::shared_ptr<const Look> look = in_.look;
    engine_.RegisterTemplate(kCategoryTemplate, [look](SceneObject& root) {
      Engine& engine = root.GetEngine();
      root.GetOrAddComponent<RectTransform>().SetSizeDelta({250, 120});
      Image& hit = root.AddComponent<Image>();
      hit.SetColor(Color::Clear());
      root.AddComponent<Button>().targetGraphic = nullptr;
      root.AddComponent<ButtonSound>().soundId = kClick;
      SceneObject& label = AddStretched(engine, root, "label");
      Text& text = AddText(label, "", look->bold, theme::kBody, Color::White());
      SceneObject& underline = AddAt(engine, root, "underline", {0.5f, 0}, {0, 14}, {120, 10});
      Image& line = AddImage(underline, look->pill, theme::kAccent);
      line.raycastTarget = false;
      CategoryListItem& item = root.AddComponent<CategoryListItem>();
      item.categoryText = &text;
      item.underlineObject = &line;
      item.normalColor = theme::kInk;
      item.selectedColor = {0.95f, 0.55f, 0.90f, 1};
    });
    engine_.RegisterTemplate(kLevelTemplate, [look](SceneObject& root) {
      Engine& engine = root.GetEngine();
      RectTransform& rect = root.GetOrAddComponent<RectTransform>();
      rect.SetAnchors({0, 0}, {1, 1});
      rect.SetSizeDelta({0, 0});
      Image& card = AddImage(root, look->rounded, theme::kCard);
      Button& button = root.AddComponent<Button>();
      button.targetGraphic = &card;
      button.pressedColor = theme::kAccentSoft;
      root.AddComponent<ButtonSound>().soundId = kClick;
      SceneObject& frame = AddStretched(engine, root, "picture_frame");
      frame.GetComponent<RectTransform>()->SetOffsetMin({22, 22});
      frame.GetComponent<RectTransform>()->SetOffsetMax({-22, -22});
      SceneObject& picture = AddAt(engine, frame, "picture", {0.5f, 0.5f}, {0, 0}, {10, 10});
      PictureCreator& creator = picture.AddComponent<PictureCreator>();
      SceneObject& loading = AddStretched(engine, root, "loading");
      loading.GetComponent<RectTransform>()->SetOffsetMin({22, 22});
      loading.GetComponent<RectTransform>()->SetOffsetMax({-22, -22});
      AddImage(loading, look->rounded, theme::kBackground).raycastTarget = false;
      auto badge = [&](const char* name, Vec2 corner, Vec2 at, std::shared_ptr<Sprite> icon,
                       Color disc) -> SceneObject& {
        SceneObject& object = AddAt(engine, root, name, corner, at, {76, 76});
        if (disc.a > 0) AddImage(object, look->circle, disc).raycastTarget = false;
        AddImage(AddAt(engine, object, "icon", {0.5f, 0.5f}, {0, 0},
                       {disc.a > 0 ? 46.f : 76.f, disc.a > 0 ? 46.f : 76.f}),
                 icon, Color::White())
            .raycastTarget = false;
        object.SetActive(false);
        return object;
      };
      LevelListItem& item = root.AddComponent<LevelListItem>();
      item.pictureCreator = &creator;
      item.loadingIndicator = &loading;
      item.completedIndicator =
          &badge("completed", {1, 1}, {-14, -14}, look->Icon(Icon::Done), Color::Clear());
      item.playedIndicator =
          &badge("played", {1, 1}, {-14, -14}, look->Icon(Icon::MyWorks), theme::kAccent);
      item.lockedIndicator =
          &badge("locked", {1, 1}, {-14, -14}, look->Icon(Icon::Lock), theme::kInk);
      SceneObject& cost = AddAt(engine, root, "coin_cost", {0.5f, 0}, {0, 16}, {190, 72});
      AddImage(cost, look->pill, theme::kInk).raycastTarget = false;
      AddImage(AddAt(engine, cost, "coin", {0, 0.5f}, {6, 0}, {60, 60}), look->Icon(Icon::Coin),
               Color::White())
          .raycastTarget = false;
      SceneObject& amount = AddStretched(engine, cost, "amount");
      amount.GetComponent<RectTransform>()->SetOffsetMin({60, 0});
      item.coinCostText = &AddText(amount, "", look->bold, theme::kCaption, Color::White());
      item.coinCostContainer = &cost;
      cost.SetActive(false);
    });
  }

  void BuildHome(SceneObject& screens) {
    RegisterLibraryCells();
    LibraryScreenSettings library;
    library.categoryListItemTemplate = kCategoryTemplate;
    library.levelListItemTemplate = kLevelTemplate;
    library.tabHeight = 120;
    library.columns = 3;
    library.spacing = {28, 28};
    library.padding = 32;
    library.background = theme::kBackground;
    library.tabBackground = theme::kInk;
    LibraryScreen& libraryScreen = BuildLibraryScreen(screens, library);
    MyWorksScreenSettings works;
    works.listItemTemplate = kLevelTemplate;
    works.columns = 3;
    works.spacing = {28, 28};
    works.padding = 32;
    works.background = theme::kBackground;
    MyWorksScreen& myWorks = BuildMyWorksScreen(screens, works);
    MainScreenSettings main;
    main.navBarHeight = 170;
    main.navFontSize = theme::kBody;
    main.navBarColor = theme::kInk;
    main.navNormalColor = theme::kInk;
    main.navSelectedColor = theme::kAccent;
    home_ = &BuildMainScreen(screens,
                             {{&libraryScreen, texts_.Text("library"), ""},
                              {&myWorks, texts_.Text("myWorks"), ""},
                              {nullptr, texts_.Text("discover"), "discover"}},
                             main);
    Fading(*home_);
  }

  void BuildGame(SceneObject& screens) {
    SceneObject& object = AddStretched(engine_, screens, "game_screen");
    GameScreen& screen = object.AddComponent<GameScreen>();
    Fading(screen);
    parts_.gameScreen = &screen;

    // The picture view: a clipped viewport whose content the gestures move and scale.
    SceneObject& area = AddStretched(engine_, object, "picture_area");
    area.GetComponent<RectTransform>()->SetOffsetMin({0, kPalette + kToolRow});
    AddImage(area, nullptr, theme::kBackground);
    area.AddComponent<Mask>();
    SceneObject& content = AddStretched(engine_, area, "content");
    PictureScrollArea& scroll = area.AddComponent<PictureScrollArea>();
    scroll.content = content.GetComponent<RectTransform>();
    PictureArea& picture = area.AddComponent<PictureArea>();
    picture.pictureScrollArea = &scroll;
    picture.regionMaterial = MakeRegionMaterial();
    picture.edgePadding = 40;
    picture.maxScale = 2;
    picture.borderSize = 3;
    picture.borderColor = theme::kLine;
    picture.numberTextFont = look_.regular;
    picture.numberTextColor = {0.45f, 0.43f, 0.50f, 1};
    // Numbers of big regions show at once; smaller ones join as the player zooms in, all of them
    // from 60 % of the zoom range on.
    picture.maxNumberSize = 60;
    picture.minNumberSize = 8;
    picture.numberStartAppearing = 1;
    picture.numberEndAppearing = 0.4f;
    parts_.pictureArea = &picture;

    SceneObject& loading =
        AddAt(engine_, object, "loading", {0.5f, 0.5f}, {0, kPalette / 2}, {600, 120});
    AddText(loading, texts_.Text("loading"), look_.regular, theme::kTitle, theme::kInkSoft);
    loading.SetActive(false);
    parts_.levelLoadingIndicator = &loading;

    // The playing UI: the palette and the hint button between it and the picture.
    SceneObject& gameplay = AddStretched(engine_, object, "gameplay_ui");
    FadeGroup& gameplayGroup = gameplay.AddComponent<FadeGroup>();
    // The palette fades out with the rest of the playing UI when the picture is finished.
    BuildPalette(gameplay);
    Button& hint = WithSound(AddButton(
        engine_, look_, gameplay, "hint_button", {1, 0}, {-36, kPalette + 15}, {230, 120}, "",
        theme::kAccent, Color::White(), [&screen] { screen.OnHintButtonClicked(); },
        look_.Icon(Icon::Hint)));
    hint.Object().Find("icon")->GetComponent<RectTransform>()->SetAnchoredPosition({-40, 0});
    SceneObject& hintCount = AddAt(engine_, hint.Object(), "count", {1, 0.5f}, {-30, 0}, {90, 90});
    HintButton& hintLabel = hint.Object().AddComponent<HintButton>();
    hintLabel.hintAmountText = &AddText(hintCount, "0", look_.bold, theme::kButton, Color::White());

    BuildCompletionPanel(object, screen);

    // The banner for short messages, under the top bar.
    SceneObject& banner = AddAt(engine_, object, "notification", {0.5f, 1}, {0, -30}, {940, 130});
    AddImage(banner, look_.pill, theme::kInk).raycastTarget = false;
    FadeGroup& bannerGroup = banner.AddComponent<FadeGroup>();
    bannerGroup.SetAlpha(0);
    bannerGroup.SetBlocksRaycasts(false);
    SceneObject& bannerText = AddStretched(engine_, banner, "text");
    Text& notificationText = AddText(bannerText, "", look_.regular, theme::kBody, Color::White());
    parts_.notification = &bannerGroup;
    parts_.notificationText = &notificationText;

    screen.pictureArea = &picture;
    screen.colorList = parts_.colorList;
    screen.levelLoadingIndicator = &loading;
    screen.gameplayUI = &gameplayGroup;
    screen.notificationContainer = &bannerGroup;
    screen.notificationText = &notificationText;
  }

  // The palette: numbered swatches in a row that scrolls sideways.
  void BuildPalette(SceneObject& screenObject) {
    std::shared_ptr<const Look> look = in_.look;
    engine_.RegisterTemplate(kSwatchTemplate, [look](SceneObject& root) {
      Engine& engine = root.GetEngine();
      root.GetOrAddComponent<RectTransform>().SetSizeDelta({170, 200});
      Image& hit = root.AddComponent<Image>();
      hit.SetColor(Color::Clear());
      Button& button = root.AddComponent<Button>();
      ColorListItem& item = root.AddComponent<ColorListItem>();
      root.AddComponent<ButtonSound>().soundId = kClick;
      SceneObject& selected = AddAt(engine, root, "selected", {0.5f, 0.5f}, {0, 12}, {172, 172});
      AddImage(selected, look->circle, theme::kAccent).raycastTarget = false;
      SceneObject& ring = AddAt(engine, root, "ring", {0.5f, 0.5f}, {0, 12}, {148, 148});
      AddImage(ring, look->circle, theme::kLine).raycastTarget = false;
      SceneObject& swatch = AddAt(engine, root, "color", {0.5f, 0.5f}, {0, 12}, {136, 136});
      Image& colour = AddImage(swatch, look->circle, Color::White());
      colour.raycastTarget = false;
      button.targetGraphic = &hit;
      SceneObject& number = AddStretched(engine, swatch, "number");
      Text& numberText = AddText(number, "", look->bold, theme::kBody, theme::kInk);
      Outline& outline = number.AddComponent<Outline>();
      outline.effectColor = {1, 1, 1, 0.9f};
      outline.effectDistance = {2, 2};
      SceneObject& completed = AddAt(engine, root, "completed", {1, 1}, {-2, -6}, {64, 64});
      AddImage(completed, look->Icon(Icon::Done), Color::White()).raycastTarget = false;
      item.colorImage = &colour;
      item.numberText = &numberText;
      item.completedObj = &completed;
      item.selectedObj = &selected;
    });
    SceneObject& palette = AddRect(engine_, screenObject, "palette");
    RectTransform& rect = *palette.GetComponent<RectTransform>();
    rect.SetAnchors({0, 0}, {1, 0});
    rect.SetPivot({0.5f, 0});
    rect.SetSizeDelta({0, kPalette});
    AddImage(palette, nullptr, Color::White());
    palette.AddComponent<Mask>();
    SceneObject& content = AddRect(engine_, palette, "content");
    RectTransform& contentRect = *content.GetComponent<RectTransform>();
    contentRect.SetAnchors({0, 0}, {0, 1});
    contentRect.SetPivot({0, 0.5f});
    contentRect.SetSizeDelta({0, 0});
    auto& row = content.AddComponent<HorizontalLayoutGroup>();
    row.spacing = 8;
    row.padding = {24, 24, 10, 10};
    row.childAlignment = TextAnchor::MiddleLeft;
    row.childForceExpandWidth = false;
    row.childForceExpandHeight = false;
    content.AddComponent<ContentSizeFitter>().horizontalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    ScrollRect& scroll = palette.AddComponent<ScrollRect>();
    scroll.content = &contentRect;
    scroll.vertical = false;
    ColorList& list = palette.AddComponent<ColorList>();
    list.colorListItemTemplate = kSwatchTemplate;
    list.colorListContainer = &content;
    parts_.colorList = &list;
  }

  // The completion panel: a card over the palette with the awards and the share and save buttons.
  void BuildCompletionPanel(SceneObject& screenObject, GameScreen& screen) {
    SceneObject& complete = AddStretched(engine_, screenObject, "level_complete_ui");
    FadeGroup& group = complete.AddComponent<FadeGroup>();
    group.SetAlpha(0);
    group.SetInteractable(false);
    group.SetBlocksRaycasts(false);
    parts_.levelCompleteUI = &group;
    SceneObject& card = AddAt(engine_, complete, "panel", {0.5f, 0}, {0, 30}, {1010, 560});
    AddImage(card, look_.rounded, theme::kCard);
    SceneObject& title = AddAt(engine_, card, "title", {0.5f, 1}, {0, -40}, {900, 90});
    AddText(title, texts_.Text("completedTitle"), look_.bold, theme::kTitle, theme::kAccent);
    SceneObject& message = AddAt(engine_, card, "message", {0.5f, 1}, {0, -130}, {900, 60});
    AddText(message, texts_.Text("completedMessage"), look_.regular, theme::kBody, theme::kInkSoft);

    SceneObject& awards = AddAt(engine_, card, "awards", {0.5f, 1}, {0, -210}, {900, 100});
    SceneObject& coins = AddAt(engine_, awards, "awarded_coins", {0, 0.5f}, {40, 0}, {380, 100});
    AddImage(coins, look_.pill, theme::kAccentSoft);
    AddImage(AddAt(engine_, coins, "icon", {0, 0.5f}, {18, 0}, {70, 70}), look_.Icon(Icon::Coin),
             Color::White());
    SceneObject& amount = AddStretched(engine_, coins, "amount");
    amount.GetComponent<RectTransform>()->SetOffsetMin({80, 0});
    Text& amountText = AddText(amount, "+0", look_.bold, theme::kButton, theme::kInk);
    SceneObject& hint = AddAt(engine_, awards, "awarded_hint", {1, 0.5f}, {-40, 0}, {380, 100});
    AddImage(hint, look_.pill, theme::kAccentSoft);
    AddImage(AddAt(engine_, hint, "icon", {0, 0.5f}, {22, 0}, {64, 64}), look_.Icon(Icon::Hint),
             theme::kAccent);
    SceneObject& hintText = AddStretched(engine_, hint, "text");
    hintText.GetComponent<RectTransform>()->SetOffsetMin({80, 0});
    AddText(hintText, texts_.Text("awardedHint"), look_.bold, theme::kButton, theme::kInk);

    SceneObject& shareButtons =
        AddAt(engine_, card, "share_buttons", {0.5f, 0}, {0, 40}, {940, 130});
    WithSound(AddButton(
        engine_, look_, shareButtons, "share_button", {0, 0.5f}, {0, 0}, {300, 120},
        texts_.Text("share"), theme::kAccentSoft, theme::kAccent,
        [&screen] { screen.OnShareOtherButtonClicked(); }, look_.Icon(Icon::Share)));
    WithSound(AddButton(
        engine_, look_, shareButtons, "save_button", {0.5f, 0.5f}, {0, 0}, {300, 120},
        texts_.Text("save"), theme::kAccentSoft, theme::kAccent,
        [&screen] { screen.OnSaveToDevice(); }, look_.Icon(Icon::Save)));
    WithSound(AddButton(
        engine_, look_, card, "done_button", {1, 0}, {-35, 45}, {300, 120}, texts_.Text("done"),
        theme::kAccent, Color::White(),
        [] {
          if (ScreenManager* screens = ScreenManager::Instance()) screens->Home();
        },
        look_.Icon(Icon::Done)));
    screen.levelCompleteUI = &group;
    screen.awardedCoinsTextContainer = &coins;
    screen.awardedCoinsAmountText = &amountText;
    screen.awardedHintTextContainer = &hint;
    screen.shareButtonsContainer = &shareButtons;
  }

  // The bar over every screen: back, title, coins and settings.
  void BuildTopBar(SceneObject& root) {
    SceneObject& bar = AddRect(engine_, root, "top_bar");
    RectTransform& rect = *bar.GetComponent<RectTransform>();
    rect.SetAnchors({0, 1}, {1, 1});
    rect.SetPivot({0.5f, 1});
    rect.SetSizeDelta({0, kTopBar});
    AddImage(bar, nullptr, theme::kCard);
    SceneObject& line = AddRect(engine_, bar, "line");
    RectTransform& lineRect = *line.GetComponent<RectTransform>();
    lineRect.SetAnchors({0, 0}, {1, 0});
    lineRect.SetPivot({0.5f, 0});
    lineRect.SetSizeDelta({0, 3});
    AddImage(line, nullptr, theme::kLine);

    SceneObject& title = AddStretched(engine_, bar, "title");
    title.GetComponent<RectTransform>()->SetOffsetMin({190, 0});
    AddText(title, texts_.Text("title"), look_.bold, theme::kTitle, theme::kAccent,
            TextAnchor::MiddleLeft);

    Button& back =
        WithSound(AddButton(engine_, look_, bar, "back_button", {0, 0.5f}, {30, 0}, {130, 130}, "",
                            theme::kAccentSoft, theme::kAccent, nullptr, look_.Icon(Icon::Back)));
    back.Object().AddComponent<ScreenBackButton>();

    SceneObject& coins = AddAt(engine_, bar, "coins", {1, 0.5f}, {-180, 0}, {250, 110});
    AddImage(coins, look_.pill, theme::kAccentSoft);
    AddImage(AddAt(engine_, coins, "icon", {0, 0.5f}, {12, 0}, {84, 84}), look_.Icon(Icon::Coin),
             Color::White());
    SceneObject& amount = AddStretched(engine_, coins, "amount");
    amount.GetComponent<RectTransform>()->SetOffsetMin({90, 0});
    AddText(amount, "0", look_.bold, theme::kButton, theme::kInk);
    amount.AddComponent<CurrencyText>().currencyId = "coins";

    WithSound(AddButton(
        engine_, look_, bar, "settings_button", {1, 0.5f}, {-30, 0}, {130, 130}, "",
        theme::kAccentSoft, theme::kAccent,
        [] {
          if (PopupManager* popups = PopupManager::Instance()) popups->Show("settings");
        },
        look_.Icon(Icon::Settings)));
  }

  // Popups.

  // A full-screen shade with a card in the middle that zooms in.
  SceneObject& PopupFrame(Popup& popup, float height) {
    SceneObject& object = popup.Object();
    object.GetOrAddComponent<RectTransform>().StretchToParent();
    AddImage(object, nullptr, theme::kShade);
    SceneObject& card = AddAt(engine_, object, "card", {0.5f, 0.5f}, {0, 0}, {900, height});
    AddImage(card, look_.rounded, theme::kCard);
    popup.animType = Popup::AnimType::Zoom;
    popup.animContainer = card.GetComponent<RectTransform>();
    popup.canAndroidBackClosePopup = true;
    return card;
  }

  template <typename T>
  T& NewPopup(SceneObject& overlay, const std::string& name) {
    SceneObject& object = AddRect(engine_, overlay, name);
    return object.AddComponent<T>();
  }

  SceneObject& CloseButton(SceneObject& card, Popup& popup) {
    Button& close = WithSound(AddButton(
        engine_, look_, card, "close_button", {1, 1}, {-24, -24}, {100, 100}, "",
        theme::kAccentSoft, theme::kAccent, [&popup] { popup.Hide(true); },
        look_.Icon(Icon::Close)));
    return close.Object();
  }

  void BuildLevelPopup(SceneObject& overlay) {
    SelectLevelPopupSettings settings;
    settings.containerSize = 640;
    settings.panelWidth = 900;
    settings.panelHeight = 1240;
    settings.buttonHeight = 130;
    settings.fontSize = theme::kButton;
    settings.dimColor = theme::kShade;
    settings.buttonColor = theme::kAccent;
    SelectLevelPopup& popup = BuildSelectLevelPopup(overlay, settings);
    levelPopup_ = &popup;
    // The app's look on the popup's parts: a rounded panel and buttons, the lesser choices soft.
    SceneObject* panel = popup.Object().Find("panel");
    if (!panel) return;
    auto restyle = [&](const char* name, const std::shared_ptr<Sprite>& sprite, Color fill,
                       Color ink) {
      SceneObject* part = panel->Find(name);
      Image* image = part ? part->GetComponent<Image>() : nullptr;
      if (!image) return;
      image->SetSprite(sprite);
      image->SetType(Image::Type::Sliced);
      image->SetColor(fill);
      if (SceneObject* label = part->Find("label"))
        if (Text* text = label->GetComponent<Text>()) {
          text->SetColor(ink);
          text->SetFont(look_.bold);
        }
    };
    if (Image* image = panel->GetComponent<Image>()) {
      image->SetSprite(look_.rounded);
      image->SetType(Image::Type::Sliced);
    }
    restyle("continue", look_.pill, theme::kAccent, Color::White());
    restyle("unlock", look_.pill, theme::kAccent, Color::White());
    restyle("restart", look_.pill, theme::kAccentSoft, theme::kAccent);
    restyle("delete", look_.pill, theme::kLine, theme::kInk);
    if (SceneObject* container = panel->Find("picture_container"))
      if (SceneObject* loading = container->Find("loading"))
        if (Image* image = loading->GetComponent<Image>()) {
          image->SetSprite(look_.rounded);
          image->SetType(Image::Type::Sliced);
          image->SetColor(theme::kBackground);
        }
  }

  SceneObject& SwitchRow(SceneObject& card, const std::string& name, const std::string& label,
                         float y, ToggleSwitch*& out) {
    SceneObject& row = AddAt(engine_, card, name, {0.5f, 1}, {0, y}, {780, 130});
    SceneObject& text = AddStretched(engine_, row, "label");
    AddText(text, label, look_.regular, theme::kButton, theme::kInk, TextAnchor::MiddleLeft);
    SceneObject& toggleObject = AddAt(engine_, row, "switch", {1, 0.5f}, {0, 0}, {190, 100});
    Image& track = AddImage(toggleObject, look_.pill, theme::kLine);
    ToggleSwitch& toggle = toggleObject.AddComponent<ToggleSwitch>();
    toggle.targetGraphic = &track;
    SceneObject& area = AddStretched(engine_, toggleObject, "area");
    area.GetComponent<RectTransform>()->SetOffsetMin({8, 8});
    area.GetComponent<RectTransform>()->SetOffsetMax({-8, -8});
    SceneObject& handle = AddAt(engine_, area, "handle", {0, 0.5f}, {0, 0}, {84, 84});
    AddImage(handle, look_.circle, theme::kAccent).raycastTarget = false;
    toggle.slideArea = area.GetComponent<RectTransform>();
    toggle.handle = handle.GetComponent<RectTransform>();
    // The track shows the state: accent-tinted when on.
    Ref<Image> trackRef(&track);
    toggle.OnValueChanged += [trackRef](bool on) {
      if (trackRef) trackRef->SetColor(on ? theme::kAccentSoft : theme::kLine);
    };
    out = &toggle;
    return row;
  }

  void BuildSettingsPopup(SceneObject& overlay) {
    SettingsPopup& popup = NewPopup<SettingsPopup>(overlay, "settings_popup");
    SceneObject& card = PopupFrame(popup, 620);
    CloseButton(card, popup);
    SceneObject& title = AddAt(engine_, card, "title", {0.5f, 1}, {0, -60}, {700, 90});
    AddText(title, texts_.Text("settings"), look_.bold, theme::kTitle, theme::kInk);
    SwitchRow(card, "music", texts_.Text("music"), -230, popup.musicToggle);
    SwitchRow(card, "sound", texts_.Text("sound"), -390, popup.soundToggle);
    settingsPopup_ = &popup;
  }

  void BuildPermissionsPopup(SceneObject& overlay) {
    PermissionsPopup& popup = NewPopup<PermissionsPopup>(overlay, "permissions_popup");
    SceneObject& card = PopupFrame(popup, 760);
    CloseButton(card, popup);
    SceneObject& title = AddAt(engine_, card, "title", {0.5f, 1}, {0, -60}, {700, 90});
    AddText(title, texts_.Text("permissionTitle"), look_.bold, theme::kTitle, theme::kInk);
    SceneObject& message = AddAt(engine_, card, "message", {0.5f, 1}, {0, -170}, {780, 420});
    popup.messageText = &AddText(message, "", look_.regular, theme::kBody, theme::kInkSoft,
                                 TextAnchor::UpperCenter);
    permissionsPopup_ = &popup;
  }

  // The exit question on the home screen's back key.
  void BuildExitQuestion(SceneObject& overlay) {
    SceneObject& object = AddStretched(engine_, overlay, "exit_question");
    ConfirmationWindow& window = object.AddComponent<ConfirmationWindow>();
    SceneObject& panel = AddStretched(engine_, object, "panel");
    AddImage(panel, nullptr, theme::kShade);
    SceneObject& card = AddAt(engine_, panel, "card", {0.5f, 0.5f}, {0, 0}, {900, 470});
    AddImage(card, look_.rounded, theme::kCard);
    SceneObject& message = AddAt(engine_, card, "message", {0.5f, 1}, {0, -60}, {780, 200});
    window.messageText =
        &AddText(message, "", look_.regular, theme::kBody, theme::kInk, TextAnchor::UpperCenter);
    window.confirmButton =
        &WithSound(AddButton(engine_, look_, card, "confirm_button", {1, 0}, {-50, 50}, {370, 130},
                             texts_.Text("exitYes"), theme::kAccentSoft, theme::kAccent, nullptr));
    window.cancelButton =
        &WithSound(AddButton(engine_, look_, card, "cancel_button", {0, 0}, {50, 50}, {370, 130},
                             texts_.Text("exitNo"), theme::kAccent, Color::White(), nullptr));
    window.confirmationPanel = &panel;
    panel.SetActive(false);
    screenManager_->confirmationWindow = &window;
  }

  Engine& engine_;
  const MainSceneInputs& in_;
  const Look& look_;
  const AppSettings& texts_;
  MainSceneParts parts_;
  ScreenManager* screenManager_ = nullptr;
  PopupManager* popupManager_ = nullptr;
  Screen* home_ = nullptr;
  Popup* levelPopup_ = nullptr;
  Popup* settingsPopup_ = nullptr;
  Popup* permissionsPopup_ = nullptr;
};

// Hands over to the main scene once its time is up.
class SplashTimer : public Component {
 public:
  double seconds = 1;

 protected:
  void Update() override {
    elapsed_ += GetEngine().Time().unscaledDeltaTime;
    if (elapsed_ >= seconds && !done_) {
      done_ = true;
      GetEngine().LoadScene("main");
    }
  }

 private:
  double elapsed_ = 0;
  bool done_ = false;
};

}  // namespace

MainSceneParts BuildMainScene(Engine& engine, const MainSceneInputs& inputs) {
  return MainSceneBuilder(engine, inputs).Build();
}

void BuildSplashScene(Engine& engine, const Look& look, const AppSettings& settings,
                      double seconds) {
  SceneObject& root = engine.CreateObject("splash_canvas");
  MakeCanvas(root, 0);
  AddImage(AddStretched(engine, root, "background"), nullptr, theme::kAccent);
  SceneObject& badge = AddAt(engine, root, "logo", {0.5f, 0.5f}, {0, 180}, {260, 260});
  AddImage(badge, look.circle, Color::White());
  AddImage(AddAt(engine, badge, "icon", {0.5f, 0.5f}, {0, 0}, {150, 150}), look.Icon(Icon::MyWorks),
           theme::kAccent);
  SceneObject& title = AddAt(engine, root, "title", {0.5f, 0.5f}, {0, -60}, {900, 140});
  AddText(title, settings.Text("title"), look.bold, 120, Color::White());
  SceneObject& tagline = AddAt(engine, root, "tagline", {0.5f, 0.5f}, {0, -170}, {900, 80});
  AddText(tagline, settings.Text("tagline"), look.regular, theme::kTitle, Color{1, 1, 1, 0.85f});
  root.AddComponent<SplashTimer>().seconds = seconds;
}

}  // namespace tintaro::app
