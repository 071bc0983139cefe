/*
 * Builds the popup that shows one picture and the choices for it: continue, unlock, restart and
 * delete. A vertical layout stacks the title space, the framed preview and the buttons, and a size
 * fitter gives the card its height. The popup component receives pointers to the parts it works
 * with, and each button closes it with its own action string.
 */
#include "coloring/picture_creator.h"
#include "coloring/select_level_popup.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr float kWidth = 900;
constexpr float kPreview = 640;  // the longer side of the picture
// Leaves 30 units on each side of the 640 preview: (700 - 640) / 2.
constexpr float kFrame = 700;    // the framed square around it
// As wide as the card between its side paddings: 900 - 2 x 60 = 780.
constexpr Vec2 kChoice{780, 130};

}  // namespace

SelectLevelPopup& BuildLevelSelectedPopup(const Kit& kit, SceneObject& overlay) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  Engine::BuildScope build(engine);
  SceneObject& root = AddRect(engine, overlay, "SelectLevelPopup");
  SelectLevelPopup& popup = root.AddComponent<SelectLevelPopup>();
  popup.containerSize = kPreview;
  // The height of 1200 is only a start; the size fitter below replaces it. The title is empty here
  // and its text object goes to the popup.
  PopupCard body = AddPopupCard(kit, popup, {kWidth, 1200}, "");
  SceneObject& card = *body.card;
  popup.titleText = body.title;
  // The card is as tall as what it shows: the title, the preview and the choices of this picture.
  auto& column = card.AddComponent<VerticalLayoutGroup>();
  column.padding = {60, 60, body.contentTop, 56};
  column.spacing = 26;
  column.childAlignment = TextAnchor::UpperCenter;
  // Without forced expansion the frame and the buttons keep their own sizes instead of being
  // stretched over the card.
  column.childForceExpandWidth = false;
  column.childForceExpandHeight = false;
  card.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;

  // The frame: an outlined card around the picture, drawn whole whatever the picture's shape.
  SceneObject& frame = AddAt(engine, card, "preview", {0.5f, 1}, {0, 0}, {kFrame, kFrame});
  // The outline is this image showing around the next one, which is inset by 4 units on each side.
  AddImage(frame, look.rounded, theme::kLine).raycastTarget = false;
  AddImage(AddStretched(engine, frame, "inside", 4), look.rounded, theme::kCard).raycastTarget =
      false;
  SceneObject& container =
      AddAt(engine, frame, "picture_container", {0.5f, 0.5f}, {0, 0}, {kPreview, kPreview});
  container.GetComponent<RectTransform>()->SetPivot({0.5f, 0.5f});
  SceneObject& picture = AddAt(engine, container, "picture", {0.5f, 0.5f}, {0, 0}, {0, 0});
  popup.pictureContainer = container.GetComponent<RectTransform>();
  popup.pictureCreator = &picture.AddComponent<PictureCreator>();
  SceneObject& loading = AddStretched(engine, frame, "loading", 4);
  AddImage(loading, look.rounded, theme::kBackground).raycastTarget = false;
  popup.loadingIndicator = &loading;

  Ref<SelectLevelPopup> self(&popup);
  // Makes one choice button. The action string is both the object's name and what HideWithAction
  // receives, so renaming one changes the other. The zero position is a placeholder, since the
  // layout group places the buttons in the order they are created. The click handler runs after
  // this function has returned, so it keeps its own copy of the string and a Ref to the popup.
  auto choice = [&](const char* action, const std::string& label, Color fill, Color ink,
                    std::shared_ptr<Sprite> icon = {}) -> Button& {
    const std::string act = action;
    return WithSound(AddButton(
        engine, look, card, action, {0.5f, 1}, {0, 0}, kChoice, label, fill, ink,
        [self, act] {
          if (SelectLevelPopup* p = self.Get()) p->HideWithAction(act);
        },
        std::move(icon)));
  };
  popup.continueButton = &choice("continue", kit.Text("continue"), theme::kAccent, Color::White(),
                                 look.Icon(Icon::MyWorks))
                              .Object();
  // The unlock choice: "Unlock" on the left, the coin and the price on the right.
  Button& unlock =
      choice("unlock", kit.Text("unlock"), theme::kAccent, Color::White(), look.Icon(Icon::Lock));
  SceneObject& price = AddAt(engine, unlock.Object(), "price", {1, 0.5f}, {-20, 0}, {230, 96});
  // Keeps the label clear of the price: 230 units of pill plus its 20 unit margin make 250.
  unlock.Object().Find("label")->GetComponent<RectTransform>()->SetOffsetMax({-250, 0});
  AddImage(price, look.pill, Color::White()).raycastTarget = false;
  AddIcon(kit, price, "coin", Icon::Coin, {0, 0.5f}, {8, 0}, 78);
  SceneObject& amount = AddStretched(engine, price, "amount");
  // The amount starts where the coin ends: 8 + 78 = 86.
  amount.GetComponent<RectTransform>()->SetOffsetMin({86, 0});
  popup.unlockAmountText = &AddText(amount, "", look.bold, theme::kButton, theme::kInk);
  popup.unlockButton = &unlock.Object();
  popup.restartButton =
      &choice("restart", kit.Text("restart"), theme::kAccentSoft, theme::kAccent).Object();
  popup.deleteButton = &choice("delete", kit.Text("delete"), theme::kLine, theme::kInk).Object();
  return popup;
}

}  // namespace tintaro::app
