#include "screens/game.h"

#include "coloring/color_list.h"
#include "coloring/color_list_item.h"
#include "coloring/game_screen.h"
#include "coloring/picture_area.h"
#include "coloring/picture_scroll_area.h"
#include "economy/hint_button.h"
#include "foundation/button_sound.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/completion_panel.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr float kPalette = 250;
constexpr float kToolRow = 150;  // between the picture and the palette: the hint button
constexpr const char* kSwatchTemplate = "color_list_item";
constexpr Vec2 kCompletionCard{1010, 560};
constexpr float kCardMargin = 30;
// Landscape: the column right of the picture that holds the palette, the hint button and, at the
// end, the completion panel.
constexpr float kSideColumn = kCompletionCard.x + 2 * kCardMargin;
// Wider than this many times its height, the screen is laid out as landscape.
constexpr float kLandscapeAspect = 1.2f;

// Lays the game screen out for the shape it has: portrait (the palette and hint button under the
// picture, the completion panel over the palette) or landscape (picture on the left, the rest in
// a column on the right). Looks again each frame, so a resized window relays out at once, and when
// the completion panel shows, the picture moves clear of it.
class GameScreenLayout : public Component {
 public:
  RectTransform* screen = nullptr;
  RectTransform* pictureArea = nullptr;
  RectTransform* palette = nullptr;
  // The palette's background carried over the whole side column (landscape only).
  SceneObject* sideColumn = nullptr;
  RectTransform* hintButton = nullptr;
  RectTransform* loading = nullptr;
  RectTransform* completionCard = nullptr;
  FadeGroup* completion = nullptr;
  PictureArea* picture = nullptr;

 protected:
  void LateUpdate() override {
    if (!screen) return;
    const Vec2 size = screen->GetRect().Size();
    const bool complete = completion && completion->Alpha() > 0;
    if (size.x <= 0 || size.y <= 0) return;
    if (size.x == size_.x && size.y == size_.y && complete == complete_) return;
    size_ = size;
    complete_ = complete;
    const bool landscape = size.x > size.y * kLandscapeAspect;
    if (sideColumn) sideColumn->SetActive(landscape);
    if (landscape) {
      pictureArea->SetOffsetMin({0, 0});
      pictureArea->SetOffsetMax({-kSideColumn, 0});
      // The palette and the hint button sit in the middle of the column, within the thumb's reach.
      palette->SetAnchors({1, 0.5f}, {1, 0.5f});
      palette->SetPivot({1, 0.5f});
      palette->SetAnchoredPosition({0, 0});
      palette->SetSizeDelta({kSideColumn, kPalette});
      hintButton->SetAnchors({1, 0.5f}, {1, 0.5f});
      hintButton->SetPivot({1, 0});
      hintButton->SetAnchoredPosition({-36, kPalette / 2 + 15});
      completionCard->SetAnchors({1, 0.5f}, {1, 0.5f});
      completionCard->SetPivot({1, 0.5f});
      completionCard->SetAnchoredPosition({-kCardMargin, 0});
      loading->SetAnchoredPosition({-kSideColumn / 2, 0});
    } else {
      // The finished picture keeps clear of the completion panel.
      const float bottom =
          complete ? kCardMargin + kCompletionCard.y + kCardMargin : kPalette + kToolRow;
      pictureArea->SetOffsetMin({0, bottom});
      pictureArea->SetOffsetMax({0, 0});
      palette->SetAnchors({0, 0}, {1, 0});
      palette->SetPivot({0.5f, 0});
      palette->SetAnchoredPosition({0, 0});
      palette->SetSizeDelta({0, kPalette});
      hintButton->SetAnchors({1, 0}, {1, 0});
      hintButton->SetPivot({1, 0});
      hintButton->SetAnchoredPosition({-36, kPalette + 15});
      completionCard->SetAnchors({0.5f, 0}, {0.5f, 0});
      completionCard->SetPivot({0.5f, 0});
      completionCard->SetAnchoredPosition({0, kCardMargin});
      loading->SetAnchoredPosition({0, kPalette / 2});
    }
    if (picture) picture->Refit();
  }

 private:
  Vec2 size_{0, 0};
  bool complete_ = false;
};

void BuildSwatch(const Look& look, SceneObject& root) {
  Engine& engine = root.GetEngine();
  root.GetOrAddComponent<RectTransform>().SetSizeDelta({170, 200});
  Image& hit = root.AddComponent<Image>();
  hit.SetColor(Color::Clear());
  Button& button = root.AddComponent<Button>();
  ColorListItem& item = root.AddComponent<ColorListItem>();
  root.AddComponent<ButtonSound>().soundId = kClickSound;
  SceneObject& selected = AddAt(engine, root, "selected", {0.5f, 0.5f}, {0, 12}, {172, 172});
  AddImage(selected, look.circle, theme::kAccent).raycastTarget = false;
  SceneObject& ring = AddAt(engine, root, "ring", {0.5f, 0.5f}, {0, 12}, {148, 148});
  AddImage(ring, look.circle, theme::kLine).raycastTarget = false;
  SceneObject& swatch = AddAt(engine, root, "color", {0.5f, 0.5f}, {0, 12}, {136, 136});
  Image& colour = AddImage(swatch, look.circle, Color::White());
  colour.raycastTarget = false;
  button.targetGraphic = &hit;
  SceneObject& number = AddStretched(engine, swatch, "number");
  Text& numberText = AddText(number, "", look.bold, theme::kBody, theme::kInk);
  // The number's ink and halo follow the swatch's brightness (set with the colour).
  Outline& outline = number.AddComponent<Outline>();
  outline.effectColor = {1, 1, 1, 0.9f};
  outline.effectDistance = {2, 2};
  item.darkInk = theme::kInk;
  item.lightInk = Color::White();
  SceneObject& completed = AddAt(engine, root, "completed", {1, 1}, {-2, -6}, {64, 64});
  AddImage(completed, look.Icon(Icon::Done), Color::White()).raycastTarget = false;
  item.colorImage = &colour;
  item.numberText = &numberText;
  item.completedObj = &completed;
  item.selectedObj = &selected;
}

// The palette: numbered swatches in a row that scrolls sideways.
ColorList& BuildPalette(const Kit& kit, SceneObject& parent) {
  Engine& engine = kit.engine;
  std::shared_ptr<const Look> look = kit.look;
  if (!engine.HasTemplate(kSwatchTemplate))
    engine.RegisterTemplate(kSwatchTemplate,
                            [look](SceneObject& root) { BuildSwatch(*look, root); });
  SceneObject& palette = AddBand(engine, parent, "palette", Edge::Bottom, kPalette);
  AddImage(palette, nullptr, Color::White());
  palette.AddComponent<Mask>();
  SceneObject& content = AddBand(engine, palette, "content", Edge::Left, 0);
  auto& row = content.AddComponent<HorizontalLayoutGroup>();
  row.spacing = 8;
  row.padding = {24, 24, 10, 10};
  row.childAlignment = TextAnchor::MiddleLeft;
  row.childForceExpandWidth = false;
  row.childForceExpandHeight = false;
  content.AddComponent<ContentSizeFitter>().horizontalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  ScrollRect& scroll = palette.AddComponent<ScrollRect>();
  scroll.content = content.GetComponent<RectTransform>();
  scroll.vertical = false;
  SceneObject& fade = AddBand(engine, palette, "scroll_fade", Edge::Right, 120);
  AddImage(fade, look->fadeRight, Color::White()).raycastTarget = false;
  fade.AddComponent<ScrollFade>().scroll = &scroll;
  ColorList& list = palette.AddComponent<ColorList>();
  list.colorListItemTemplate = kSwatchTemplate;
  list.colorListContainer = &content;
  return list;
}

// The message of a level that did not load: what happened, the reason, Retry and Back.
void BuildLoadFailedPanel(const Kit& kit, SceneObject& object, GameScreen& screen, float y) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& card = AddCard(kit, object, "load_failed", {0.5f, 0.5f}, {0, y}, {900, 600});
  SceneObject& title = AddAt(engine, card, "title", {0.5f, 1}, {0, -50}, {820, 90});
  AddText(title, kit.Text("loadFailedTitle"), look.bold, theme::kButton, theme::kInk);
  // Room for four lines: the longest reason the screen shows.
  SceneObject& reason = AddAt(engine, card, "reason", {0.5f, 1}, {0, -160}, {820, 190});
  Text& reasonText = AddText(reason, "", look.regular, theme::kCaption, theme::kInkSoft);
  WithSound(AddButton(engine, look, card, "load_retry", {0.5f, 0}, {-200, 60}, {360, 120},
                      kit.Text("retry"), theme::kAccent, Color::White(),
                      [&screen] { screen.OnRetryLoadClicked(); }));
  WithSound(AddButton(engine, look, card, "load_back", {0.5f, 0}, {200, 60}, {360, 120},
                      kit.Text("back"), theme::kAccentSoft, theme::kAccent,
                      [&screen] { screen.OnLoadFailedBackClicked(); }));
  card.SetActive(false);
  screen.loadFailedUI = &card;
  screen.loadFailedReasonText = &reasonText;
}

}  // namespace

GameScreenParts BuildGameScreen(const Kit& kit, SceneObject& parent) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  GameScreenParts parts;
  SceneObject& object = AddStretched(engine, parent, "game_screen");
  GameScreen& screen = object.AddComponent<GameScreen>();
  for (Screen::TransitionInfo* info : {&screen.showTransition, &screen.hideTransition}) {
    info->animate = true;
    info->animationType = Screen::TransitionInfo::Type::Fade;
    info->animationDuration = 0.25f;
  }
  parts.screen = &screen;

  // The picture view: a clipped viewport whose content the gestures move and scale.
  SceneObject& area = AddStretched(engine, object, "picture_area");
  area.GetComponent<RectTransform>()->SetOffsetMin({0, kPalette + kToolRow});
  AddImage(area, nullptr, theme::kBackground);
  area.AddComponent<Mask>();
  SceneObject& content = AddStretched(engine, area, "content");
  PictureScrollArea& scroll = area.AddComponent<PictureScrollArea>();
  scroll.content = content.GetComponent<RectTransform>();
  PictureArea& picture = area.AddComponent<PictureArea>();
  picture.pictureScrollArea = &scroll;
  picture.regionMaterial = MakeRegionMaterial();
  picture.edgePadding = 40;
  picture.maxScale = 2;
  picture.borderSize = 3;
  picture.borderColor = theme::kLine;
  picture.numberTextFont = look.regular;
  // Dark numbers with a light halo: they lie on unfilled (white) regions and on the highlight's
  // dark stripes alike.
  picture.numberTextColor = theme::kInk;
  // A rim of 1.75 picture pixels: about the weight of the earlier four shifted copies at 0.85.
  picture.numberHaloColor = {1, 1, 1, 0.95f};
  picture.numberHaloWidth = 1.75f;
  picture.wrongTapColor = theme::kAccent;
  // Numbers of big regions show at once; smaller ones join as the player zooms in, all of them
  // from 60 % of the zoom range on.
  picture.maxNumberSize = 60;
  picture.minNumberSize = 8;
  picture.numberStartAppearing = 1;
  picture.numberEndAppearing = 0.4f;
  parts.pictureArea = &picture;

  SceneObject& loading =
      AddAt(engine, object, "loading", {0.5f, 0.5f}, {0, kPalette / 2}, {600, 120});
  AddText(loading, kit.Text("loading"), look.regular, theme::kTitle, theme::kInkSoft);
  loading.SetActive(false);
  parts.loadingIndicator = &loading;
  BuildLoadFailedPanel(kit, object, screen, kPalette / 2);

  // The playing UI: the palette and the hint button between it and the picture; it fades out when
  // the picture is finished.
  SceneObject& gameplay = AddStretched(engine, object, "gameplay_ui");
  FadeGroup& gameplayGroup = gameplay.AddComponent<FadeGroup>();
  // In landscape the column right of the picture is one surface: the palette row's white from
  // the top bar to the bottom, a line where the picture ends.
  SceneObject& sideColumn = AddBand(engine, gameplay, "side_column", Edge::Right, kSideColumn);
  AddImage(sideColumn, nullptr, Color::White()).raycastTarget = false;
  // Just outside the column, so that the palette row does not cover it.
  SceneObject& edge = AddBand(engine, sideColumn, "edge", Edge::Left, 3);
  edge.GetComponent<RectTransform>()->SetAnchoredPosition({-3, 0});
  AddImage(edge, nullptr, theme::kLine).raycastTarget = false;
  sideColumn.SetActive(false);
  parts.colorList = &BuildPalette(kit, gameplay);
  Button& hint = WithSound(AddButton(
      engine, look, gameplay, "hint_button", {1, 0}, {-36, kPalette + 15}, {230, 120}, "",
      theme::kAccent, Color::White(), [&screen] { screen.OnHintButtonClicked(); },
      look.Icon(Icon::Hint)));
  hint.Object().Find("icon")->GetComponent<RectTransform>()->SetAnchoredPosition({-40, 0});
  SceneObject& hintCount = AddAt(engine, hint.Object(), "count", {1, 0.5f}, {-30, 0}, {90, 90});
  HintButton& hintLabel = hint.Object().AddComponent<HintButton>();
  hintLabel.hintAmountText = &AddText(hintCount, "0", look.bold, theme::kButton, Color::White());

  CompletionPanel completion = BuildCompletionPanel(kit, object, screen, area);
  parts.completionPanel = completion.group;
  parts.replayPlayer = completion.replayPlayer;
  parts.replayExporter = completion.replayExporter;
  GameScreenLayout& layout = object.AddComponent<GameScreenLayout>();
  layout.screen = object.GetComponent<RectTransform>();
  layout.pictureArea = area.GetComponent<RectTransform>();
  layout.palette = parts.colorList->Object().GetComponent<RectTransform>();
  layout.sideColumn = &sideColumn;
  layout.hintButton = hint.Object().GetComponent<RectTransform>();
  layout.loading = loading.GetComponent<RectTransform>();
  layout.completionCard =
      parts.completionPanel->Object().Find("panel")->GetComponent<RectTransform>();
  layout.completion = parts.completionPanel;
  layout.picture = &picture;

  // The banner for short messages, under the top bar.
  SceneObject& banner = AddAt(engine, object, "notification", {0.5f, 1}, {0, -30}, {940, 130});
  AddImage(banner, look.pill, theme::kInk).raycastTarget = false;
  FadeGroup& bannerGroup = banner.AddComponent<FadeGroup>();
  bannerGroup.SetAlpha(0);
  bannerGroup.SetBlocksRaycasts(false);
  SceneObject& bannerText = AddStretched(engine, banner, "text");
  Text& notificationText = AddText(bannerText, "", look.regular, theme::kBody, Color::White());
  parts.notification = &bannerGroup;
  parts.notificationText = &notificationText;

  screen.pictureArea = &picture;
  screen.colorList = parts.colorList;
  screen.levelLoadingIndicator = &loading;
  screen.gameplayUI = &gameplayGroup;
  screen.notificationContainer = &bannerGroup;
  screen.notificationText = &notificationText;
  return parts;
}

}  // namespace tintaro::app
