/*
 * Builds the share panel and runs its opening and closing. The builder creates a shade, a card and
 * the components that do the sharing, then wires the buttons to them; the panel itself handles
 * only visibility and leaves the work to those components. Positions are given twice, once for the
 * tall card at creation and once for the wide card through CardShape, so moving a control means
 * changing both. Button callbacks go through checked references, so a tap does nothing once its
 * target is gone.
 */
#include "screens/share_panel.h"

#include <vector>

#include "coloring/main_screen.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "social/click_handler.h"
#include "social/open_facebook_button.h"
#include "social/share_test.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr Vec2 kCardSize{900, 1480};
// In a window wider than tall the card puts the picture beside the buttons.
constexpr Vec2 kWideCardSize = CardShape::kWideCardSize;
// In the wide layout kColumn is the distance of each column's centre from the card's middle:
// negative for the picture side, positive for the buttons.
constexpr float kRow = CardShape::kColumnWidth;
constexpr float kColumn = CardShape::kColumnOffset;

}  // namespace

void SharePanel::Start() {
  if (ScreenManager* screens = ScreenManager::Instance()) {
    // The subscription is made only here, so the screen manager has to exist by the time Start
    // runs. The handler holds a checked reference because the manager may outlive the panel.
    Ref<SharePanel> self(this);
    screens->OnSwitchingScreens += [self](const std::string&, const std::string& toId) {
      // Leaving for any screen but the main one closes the panel; a switch to the main screen
      // leaves it open.
      if (self && self->IsOpen() && toId != MainScreen::kScreenId) self->Close();
    };
  }
}

void SharePanel::Open() {
  open_ = true;
  // The promotional picture is decoded for the preview only now that the panel shows.
  if (handler) handler->ShowPreview();
  // Above the panels that opened since (the task panel).
  Object().SetAsLastSibling();
  FadePanel(CG(), true);
}

void SharePanel::Close(bool immediate) {
  // Cleared before the fade begins, so IsOpen already reads false while the panel is still fading
  // out.
  open_ = false;
  FadePanel(CG(), false, immediate);
}

SharePanel& BuildSharePanel(const Kit& kit, SceneObject& panels, const ShareSettings& settings) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& root = AddStretched(engine, panels, "share_panel");
  SharePanel& panel = root.AddComponent<SharePanel>();
  // Hidden without a fade, so the panel does not flash up while it is being built.
  FadePanel(panel.CG(), false, true);
  Ref<SharePanel> self(&panel);
  // Wraps an action on the panel as a callback without arguments that looks the panel up at each
  // tap. The `on` helper below does the same for operations of the click handler.
  auto act = [self](auto f) {
    return [self, f] {
      if (SharePanel* p = self.Get()) f(*p);
    };
  };
  Button& shade = root.AddComponent<Button>();
  AddImage(root, nullptr, theme::kShade);
  // One colour for both states keeps the whole backdrop from blinking when it is tapped.
  shade.normalColor = shade.pressedColor = theme::kShade;
  shade.onClick += act([](SharePanel& p) { p.Close(); });

  SceneObject& frame = AddStretched(engine, root, "frame");
  SceneObject& card = AddCard(kit, frame, "card", {0.5f, 0.5f}, {0, 0}, kCardSize);
  frame.AddComponent<FitToParent>().content = card.GetComponent<RectTransform>();
  // Holds both card sizes and, for each control added to it, the place in the wide layout. A
  // control that is not added has no wide position of its own, as with the title and the close
  // button, which hang on the card's edges.
  CardShape& shape = frame.AddComponent<CardShape>();
  shape.card = card.GetComponent<RectTransform>();
  shape.tallSize = kCardSize;
  shape.wideSize = kWideCardSize;
  card.AddComponent<Button>();  // taps on the card stay on it
  AddText(AddAt(engine, card, "title", {0.5f, 1}, {0, -40}, {640, 100}), kit.Text("shareTitle"),
          look.bold, theme::kTitle, theme::kInk);
  WithSound(AddButton(engine, look, card, "share_close_button", {1, 1}, {-24, -24}, {100, 100}, "",
                      theme::kAccentSoft, theme::kAccent, act([](SharePanel& p) { p.Close(); }),
                      look.Icon(Icon::Close)));

  // One handler on the card serves the preview, the retry button, the app buttons, the invitation,
  // the screenshot and the status line. The panel keeps a pointer to it for Open and the
  // screenshot button.
  ClickHandler& handler = card.AddComponent<ClickHandler>();
  handler.storeHost = settings.storeHost;
  handler.packageId = settings.packageId;
  handler.promoImageUrl = settings.promoImageUrl;
  panel.handler = &handler;
  Ref<ClickHandler> share(&handler);
  auto on = [share](void (ClickHandler::*operation)()) {
    return [share, operation] {
      if (ClickHandler* h = share.Get()) (h->*operation)();
    };
  };

  // The promotional picture, with the retry button in its place while it is missing.
  SceneObject& picture = AddAt(engine, card, "promo", {0.5f, 1}, {0, -160}, {kRow, 410});
  shape.Add(picture, {-kColumn, -160});
  AddImage(picture, look.rounded, theme::kAccentSoft).raycastTarget = false;
  SceneObject& preview = AddStretched(engine, picture, "picture", 8);
  // Fully transparent while there is no picture, so the rounded panel behind it shows instead of a
  // white box.
  Image& previewImage = AddImage(preview, nullptr, Color{1, 1, 1, 0});
  previewImage.SetPreserveAspect(true);
  previewImage.raycastTarget = false;
  handler.promoPreview = &previewImage;
  handler.NetretryButton =
      &WithSound(AddButton(engine, look, picture, "share_retry_button", {0.5f, 0.5f}, {0, 0},
                           {560, 120}, kit.Text("shareRetry"), theme::kAccent, Color::White(),
                           on(&ClickHandler::RetryDownload)))
           .Object();
  // The retry button starts hidden, and the handler gets the button's object so that it can switch
  // it.
  handler.NetretryButton->SetActive(false);

  // The reward: coins fly from its coin.
  SceneObject& reward = AddAt(engine, card, "reward", {0.5f, 1}, {0, -600}, {kRow, 80});
  shape.Add(reward, {-kColumn, -600});
  // Despite its name this receives the coin icon's object, not a button: it is the point the coins
  // start from.
  handler.rewardAdButton =
      &AddIcon(kit, reward, "coin", Icon::Coin, {0, 0.5f}, {0, 0}, 70).Object();
  SceneObject& rewardLabel = AddStretched(engine, reward, "label");
  // The label starts at 90, which clears the 70 wide coin and leaves a gap of 20.
  rewardLabel.GetComponent<RectTransform>()->SetOffsetMin({90, 0});
  AddText(rewardLabel, kit.Text("shareReward"), look.regular, theme::kBody, theme::kInk,
          TextAnchor::MiddleLeft)
      .raycastTarget = false;

  // The apps: three in the first row, two in the second.
  struct AppButton {
    const char* name;
    const char* label;
    void (ClickHandler::*share)();
  };
  // These labels are product names, so they are written here and do not come from the kit's texts.
  const AppButton apps[] = {
      {"share_whatsapp", "WhatsApp", &ClickHandler::ShareToWhatsApp},
      {"share_instagram", "Instagram", &ClickHandler::ShareToInstagram},
      {"share_twitter", "Twitter", &ClickHandler::ShareToTwitter},
      {"share_facebook", "Facebook", &ClickHandler::ShareToFacebookFeed},
      {"share_messenger", "Messenger", &ClickHandler::ShareToMessenger},
  };
  for (int i = 0; i < 5; ++i) {
    // The row and column follow from the index: 3 gives row 1, column 0. inRow must match the
    // number of buttons in that row, since the centring below depends on it.
    const int row = i / 3, column = i % 3, inRow = row == 0 ? 3 : 2;
    const float width = 245, gap = 22;
    // Centres each row on x = 0 with a step of 267: the first row lands at -267, 0 and 267, the
    // second at -133.5 and 133.5.
    const float x = (column - (inRow - 1) / 2.0f) * (width + gap);
    Button& button = WithSound(AddButton(engine, look, card, apps[i].name, {0.5f, 1},
                                         {x, -710.0f - row * 130}, {width, 110}, apps[i].label,
                                         theme::kAccentSoft, theme::kAccent, on(apps[i].share)));
    // The wide layout keeps the same grid, moved to the right column and 550 higher (-710 becomes
    // -160). The four buttons below move up by the same 550, so the spacing matches in both
    // layouts.
    shape.Add(button.Object(), {kColumn + x, -160.0f - row * 130});
    // The app names are long for a third of the card: one size smaller keeps them on one line.
    if (SceneObject* label = button.Object().Find("label"))
      if (Text* text = label->GetComponent<Text>()) text->SetFontSize(theme::kCaption + 2);
  }
  // The system's chooser, the screenshot, the fixed message and the social page.
  shape.Add(WithSound(AddButton(engine, look, card, "share_invite", {0.5f, 1}, {-200, -990},
                                {380, 120}, kit.Text("shareInvite"), theme::kAccent, Color::White(),
                                on(&ClickHandler::Invite), look.Icon(Icon::Share)))
                .Object(),
            {kColumn - 200, -440});
  // The panel steps aside at once, so the screenshot shows the screen beneath it.
  shape.Add(WithSound(AddButton(engine, look, card, "share_screenshot", {0.5f, 1}, {200, -990},
                                {380, 120}, kit.Text("shareScreenshot"), theme::kAccent,
                                Color::White(), act([](SharePanel& p) {
                                  p.Close(true);
                                  if (p.handler) p.handler->ShareSomething();
                                })))
                .Object(),
            {kColumn + 200, -440});
  ShareTest& tell = card.AddComponent<ShareTest>();
  // The path begins with a slash, so storeHost is expected without one at its end.
  tell.storeUrl = settings.storeHost + "/store/apps/details?id=" + settings.packageId;
  panel.tellAFriend = &tell;
  // At x = -200 and 200 with a width of 380, the pair leaves 20 between the buttons; rows 140
  // apart leave 20 as well.
  shape.Add(WithSound(AddButton(engine, look, card, "share_message", {0.5f, 1}, {-200, -1130},
                                {380, 120}, kit.Text("shareMessage"), theme::kAccentSoft,
                                theme::kAccent, act([](SharePanel& p) {
                                  if (p.tellAFriend) p.tellAFriend->ShareTestx();
                                })))
                .Object(),
            {kColumn - 200, -580});
  OpenFacebookButton& page = card.AddComponent<OpenFacebookButton>();
  page.facebookUrl = settings.facebookUrl;
  panel.socialPage = &page;
  shape.Add(WithSound(AddButton(engine, look, card, "share_follow", {0.5f, 1}, {200, -1130},
                                {380, 120}, kit.Text("shareFollow"), theme::kAccentSoft,
                                theme::kAccent, act([](SharePanel& p) {
                                  if (p.socialPage) p.socialPage->OpenFacebook();
                                })))
                .Object(),
            {kColumn + 200, -580});
  // How the last share went.
  SceneObject& status = AddAt(engine, card, "share_status", {0.5f, 0}, {0, 40}, {kRow, 210});
  // The status line sits under the picture in the wide layout and gets its own size there, 160
  // high in place of 210.
  shape.Add(status, {-kColumn, 20}, {kRow, 160});
  // Starts empty; the handler receives the text so that it can report there.
  handler.statusText = &AddText(status, "", look.regular, theme::kCaption, theme::kInkSoft);
  handler.statusText->raycastTarget = false;
  return panel;
}

}  // namespace tintaro::app
