/*
 * Builds the social sign-in popup, wires its widgets into a MainController and reports the panel's
 * state as JSON. BuildSocialLoginPanel stacks the card from top to bottom, then gives the
 * controller its own texts and images together with the inputs of an account panel, which must
 * therefore be built first. Button presses go straight to controller methods through callbacks
 * that check that the controller still exists. SocialLoginView works beside it, showing sign-out
 * while signed in and adding a point for a completed level. DescribeSocialLogin reads the same
 * widgets back, so it reports what the player sees.
 */
#include "screens/social_login_panel.h"

#include <cmath>

#include "foundation/confirmation_window.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup.h"
#include "foundation/popup_manager.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "screens/account_panel.h"
#include "social/account_controller.h"
#include "social/image_data.h"
#include "social/main_controller.h"
#include "social/universal_sdk.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// The row width leaves a margin of 60 on each side of the card: (900 - 780) / 2.
constexpr float kWidth = 900;
constexpr float kRowWidth = 780;
constexpr float kPicture = 170;

// The picture of a player without one: a head and shoulders in the soft ink on a light disc.
std::shared_ptr<Sprite> NoProfileSprite() {
  constexpr int kSize = 128;
  PixelBuffer pixels;
  pixels.width = pixels.height = kSize;
  // Starts fully transparent; pixels outside the disc are never written and stay so.
  pixels.rgba.assign(kSize * kSize * 4, 0);
  // Four bytes a pixel, row by row: x = 3, y = 2 starts at byte (2 * 128 + 3) * 4 = 1036. It
  // checks no bounds, so x and y must lie in 0..127, and the colour parts in 0..1.
  auto put = [&](int x, int y, Color c) {
    std::uint8_t* p = &pixels.rgba[(y * kSize + x) * 4];
    p[0] = static_cast<std::uint8_t>(c.r * 255);
    p[1] = static_cast<std::uint8_t>(c.g * 255);
    p[2] = static_cast<std::uint8_t>(c.b * 255);
    p[3] = 255;
  };
  const float c = kSize / 2.0f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Measured from the pixel's middle to keep the disc symmetric. The corner pixel has dx = dy
      // = -63.5, a squared distance of 8064.5 against 64 * 64 = 4096, so it is skipped.
      float dx = x + 0.5f - c, dy = y + 0.5f - c;
      if (dx * dx + dy * dy > c * c) continue;
      // The head is centred on row 51.2 with radius 23.04 and ends near row 74.2. The shoulders
      // are centred on row 125.44 with radius 46.08 and begin near row 79.4, which leaves a gap of
      // about five rows as the neck.
      float hy = y + 0.5f - 0.40f * kSize;  // the head
      float sy = y + 0.5f - 0.98f * kSize;  // the shoulders, a disc cut by the border
      bool person = dx * dx + hy * hy < 0.18f * 0.18f * kSize * kSize ||
                    dx * dx + sy * sy < 0.36f * 0.36f * kSize * kSize;
      put(x, y, person ? theme::kInkSoft : theme::kLine);
    }
  return Sprite::Whole(MakeTexture(pixels), "no_profile");
}

// Shows sign-out while the player is signed in, and keeps the points line in step with pictures
// completed while signed in.
class SocialLoginView : public Component {
 public:
  SceneObject* signOut = nullptr;
  Ref<MainController> controller;

 protected:
  // Without an event manager at this moment nothing is subscribed and no points are counted later.
  // The handler tests the sign-in at the time of the event, so levels completed while signed out
  // add nothing.
  void Start() override {
    if (GameEventManager* events = GameEventManager::Instance())
      subscriptions_.Add(*events, GameEventManager::LevelCompletedEvent,
                         [this](const std::string&, const Payload&) {
                           if (MainController::Login_Successful() && controller)
                             controller->AddAnotherScore(1);
                         });
  }
  // The handler captures this, so the subscription has to end before the component goes.
  void OnDestroy() override { subscriptions_.Clear(); }
  void LateUpdate() override {
    if (signOut) signOut->SetActive(MainController::Login_Successful());
  }

 private:
  GameEventSubscriptions subscriptions_;
};

// y is measured from the parent's top edge. Callers step by 112, a height of 96 and a gap of 16;
// three buttons take 3 * 96 + 2 * 16 = 320, the height of their holder.
Button& ProviderButton(const Kit& kit, SceneObject& parent, const std::string& name, float y,
                       const std::string& label, Color fill, Color ink, std::function<void()> go) {
  return WithSound(AddButton(kit.engine, *kit.look, parent, name, {0.5f, 1}, {0, y},
                             {kRowWidth, 96}, label, fill, ink, std::move(go)));
}

// The sign-out question, over the panel's card.
ConfirmationWindow& AddLogoutQuestion(const Kit& kit, SceneObject& popupObject) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  // The window component lives on this outer object and the visible part on the inner panel, so
  // hiding the panel leaves the window itself active.
  SceneObject& object = AddStretched(engine, popupObject, "logout_question");
  ConfirmationWindow& window = object.AddComponent<ConfirmationWindow>();
  SceneObject& panel = AddStretched(engine, object, "panel");
  AddImage(panel, nullptr, theme::kShade);
  panel.AddComponent<Button>();  // the shade keeps taps from the card below
  SceneObject& frame = AddStretched(engine, panel, "frame");
  SceneObject& card = AddCard(kit, frame, "card", {0.5f, 0.5f}, {0, 0}, {820, 420});
  frame.AddComponent<FitToParent>().content = card.GetComponent<RectTransform>();
  SceneObject& message = AddAt(engine, card, "message", {0.5f, 1}, {0, -60}, {700, 160});
  window.messageText =
      &AddText(message, "", look.regular, theme::kBody, theme::kInk, TextAnchor::UpperCenter);
  // Both buttons are made without an action; the window receives them by pointer as its confirm
  // and cancel buttons. Two widths of 350 and margins of 40 leave 40 between them on the 820 card.
  window.confirmButton =
      &WithSound(AddButton(engine, look, card, "logout_yes", {1, 0}, {-40, 40}, {350, 120},
                           kit.Text("logout_yes"), theme::kAccentSoft, theme::kAccent, nullptr));
  window.cancelButton =
      &WithSound(AddButton(engine, look, card, "logout_no", {0, 0}, {40, 40}, {350, 120},
                           kit.Text("logout_no"), theme::kAccent, Color::White(), nullptr));
  window.confirmationPanel = &panel;
  panel.SetActive(false);
  return window;
}

}  // namespace

// Keeps raw pointers to the account panel's inputs and sections, so those objects must live as
// long as the controller uses them.
SocialLoginPanel BuildSocialLoginPanel(const Kit& kit, SceneObject& overlay,
                                       const AccountPanel& account) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SocialLoginPanel panel;

  // The run's profile picture holder (a later scene's copy gives way to the kept one).
  engine.CreateObject("ImageData").AddComponent<ImageData>();

  SceneObject& object = AddRect(engine, overlay, "social_login_popup");
  Popup& popup = object.AddComponent<Popup>();
  panel.popup = &popup;
  PopupCard body = AddPopupCard(kit, popup, {kWidth, 1230}, kit.Text("social_login"));
  SceneObject& card = *body.card;
  MainController& main = card.AddComponent<MainController>();
  panel.controller = &main;
  // A running offset, negative because it goes down from the card's top. Each block is placed at y
  // and then subtracts its height and a gap, so a block that grows must change its step too.
  float y = -body.contentTop;

  // Two lines tall, so a failure's whole reason shows.
  StatusLine statusLine = AddStatusLine(kit, card, y, 96);
  SceneObject& loading = *statusLine.loading;
  Text& logText = *statusLine.text;
  // The status line's 96 and a gap of 14.
  y -= 110;

  // The profile: picture, name and the points line.
  SceneObject& profile = AddAt(engine, card, "profile", {0.5f, 1}, {0, y}, {kRowWidth, kPicture});
  // One sprite is shared by the picture and the controller. DescribeSocialLogin compares the two
  // pointers, so a second, identical sprite would be reported as a real profile picture.
  std::shared_ptr<Sprite> noProfile = NoProfileSprite();
  SceneObject& picture =
      AddAt(engine, profile, "userImage", {0, 0.5f}, {0, 0}, {kPicture, kPicture});
  Image& userImage = AddImage(picture, noProfile, Color::White());
  userImage.raycastTarget = false;
  SceneObject& nameLine =
      AddAt(engine, profile, "displayNameText", {0, 1}, {kPicture + 40, -20}, {560, 70});
  Text& displayName = AddText(nameLine, "Click to log in", look.bold, theme::kButton, theme::kInk,
                              TextAnchor::MiddleLeft);
  displayName.raycastTarget = false;
  SceneObject& pointsLine =
      AddAt(engine, profile, "points", {0, 0}, {kPicture + 40, 20}, {560, 60});
  AddText(pointsLine, kit.Text("social_points"), look.regular, theme::kCaption, theme::kInkSoft,
          TextAnchor::MiddleLeft)
      .raycastTarget = false;
  SceneObject& pointsValue =
      AddAt(engine, pointsLine, "anotherScore", {1, 0.5f}, {0, 0}, {160, 60});
  Text& anotherScore =
      AddText(pointsValue, "0", look.bold, theme::kBody, theme::kAccent, TextAnchor::MiddleRight);
  anotherScore.raycastTarget = false;
  y -= kPicture + 30;

  // The provider buttons ("Login"), hidden once a sign-in has settled.
  SceneObject& buttons = AddAt(engine, card, "Login", {0.5f, 1}, {0, y}, {kRowWidth, 320});
  Ref<MainController> ref(&main);
  // Turns a controller method without arguments into a press callback. The Ref is looked up at
  // each press, so a button that outlives the controller does nothing.
  auto call = [ref](void (MainController::*operation)()) {
    return [ref, operation] {
      if (MainController* m = ref.Get()) (m->*operation)();
    };
  };
  ProviderButton(kit, buttons, "google_login", 0, kit.Text("google_login"), theme::kAccent,
                 Color::White(), call(&MainController::OnClickGoogleLogin));
  ProviderButton(kit, buttons, "facebook_login", -112, kit.Text("facebook_login"),
                 theme::kAccentSoft, theme::kAccent, call(&MainController::OnClickFacebookLogin));
  ProviderButton(kit, buttons, "apple_login", -224, kit.Text("apple_login"), theme::kAccentSoft,
                 theme::kAccent, call(&MainController::OnClickAppleLogin));
  // The raw box starts 110 + 200 + 340 = 650 below the content's top and ends at 840. Sign-out is
  // placed from the card's bottom instead and reaches up to 206, so taller blocks above eat into
  // the space between them.
  y -= 340;

  // The raw answers, newest first; the box shows as many as fit.
  SceneObject& rawBox = AddAt(engine, card, "raw", {0.5f, 1}, {0, y}, {kRowWidth, 190});
  AddImage(rawBox, look.rounded, theme::kBackground).raycastTarget = false;
  SceneObject& rawContent = AddStretched(engine, rawBox, "raw_content", 18);
  Text& raw = AddText(AddStretched(engine, rawContent, "rawJsonText"), "", look.regular, 26,
                      theme::kInkSoft, TextAnchor::UpperLeft);
  raw.raycastTarget = false;

  // Sign out, and the links.
  Button& signOut = WithSound(AddButton(engine, look, card, "social_sign_out", {0.5f, 0}, {0, 110},
                                        {kRowWidth, 96}, kit.Text("sign_out"), theme::kAccentSoft,
                                        theme::kAccent, call(&MainController::AskForConfirmation)));
  Ref<Popup> self(&popup);
  // Three links of 260 fill the 780 row, centred at -260, 0 and 260.
  const float linkWidth = kRowWidth / 3;
  AddButton(engine, look, card, "email_account", {0.5f, 0}, {-linkWidth, 24}, {linkWidth, 70},
            kit.Text("email_account"), theme::kCard, theme::kAccent, [self] {
              // This panel is hidden before the account panel is asked for, so the two do not
              // stack.
              if (Popup* p = self.Get()) p->Hide(true);
              if (PopupManager* popups = PopupManager::Instance()) popups->Show(kAccountPopupId);
            });
  AddButton(engine, look, card, "privacy_policy", {0.5f, 0}, {0, 24}, {linkWidth, 70},
            kit.Text("privacy_policy"), theme::kCard, theme::kAccent,
            call(&MainController::OnClickOpenCustompolicyUrl));
  AddButton(engine, look, card, "terms_of_use", {0.5f, 0}, {linkWidth, 24}, {linkWidth, 70},
            kit.Text("terms_of_use"), theme::kCard, theme::kAccent,
            call(&MainController::OnClickOpenCustomtermsofuse));
  // Finds the links by the object names given above. A name changed in one place is skipped here
  // without a sign and keeps the larger default label.
  for (const char* link : {"email_account", "privacy_policy", "terms_of_use"})
    if (SceneObject* o = card.Find(link))
      if (Text* label = o->GetComponentInChildren<Text>()) label->SetFontSize(theme::kCaption - 4);

  // The controller's parts.
  main.userImage = &userImage;
  main._noProfileSprite = noProfile;
  main.displayNameText = &displayName;
  main.rawJsonText = &raw;
  main.Logtext = &logText;
  main.SignUp_emailText = account.signUpEmail;
  main.SignIn_emailText = account.signInEmail;
  main.SignUp_password = account.signUpPassword;
  main.SignIn_password = account.signInPassword;
  main.playNameText = account.playName;
  main.SignInSection = account.signInSection;
  main.SignUpSection = account.signUpSection;
  main.loading = &loading;
  main.Login = &buttons;
  main._anotherScoreText = &anotherScore;
  // The question goes under the popup object, beside the card and not inside it, so its shade can
  // cover the whole popup.
  main.confirmationWindow = &AddLogoutQuestion(kit, object);
  // The page addresses are deployment settings (assets/social_login.json).
  if (Resources* resources = engine.Services().resources.get())
    if (std::optional<JsonValue> pages = resources->LoadJson("social_login")) {
      // Without the resources service or the settings file, both addresses keep whatever the
      // controller started with.
      main.policyUrl = (*pages)["policyUrl"].AsString();
      main.termsofuse = (*pages)["termsofuse"].AsString();
    }

  SocialLoginView& view = object.AddComponent<SocialLoginView>();
  view.signOut = &signOut.Object();
  view.controller = &main;
  return panel;
}

// Copes with missing parts: absent texts and inputs give a default JsonValue, absent flags give
// false. The one key that can be left out is "indicator", when there is no loading object.
JsonValue DescribeSocialLogin(const SocialLoginPanel& panel) {
  JsonValue state = JsonValue::MakeObject();
  const MainController* main = panel.controller;
  auto text = [](const Text* t) { return t ? JsonValue(t->GetText()) : JsonValue(); };
  auto input = [](const InputField* f) { return f ? JsonValue(f->GetText()) : JsonValue(); };
  state.Set("loginSuccessful", MainController::Login_Successful());
  state.Set("status", main ? text(main->Logtext) : JsonValue());
  state.Set("displayName", main ? text(main->displayNameText) : JsonValue());
  state.Set("points", main ? text(main->_anotherScoreText) : JsonValue());
  const bool picture = main && main->userImage && main->userImage->GetSprite() &&
                       main->userImage->GetSprite() != main->_noProfileSprite;
  state.Set("profilePicture", picture);
  state.Set("loginButtonsShown", main && main->Login && main->Login->ActiveSelf());
  if (main && main->loading) {
    const Image* dot = main->loading->GetComponent<Image>();
    // Hidden wins over colour. An exact opaque green is "green"; any other colour, or an indicator
    // without an image, is reported as "black".
    state.Set("indicator", !main->loading->ActiveSelf()                  ? "hidden"
                           : dot && dot->GetColor() == Color{0, 1, 0, 1} ? "green"
                                                                         : "black");
  }
  UniversalSDK* sdk = UniversalSDK::Find();
  state.Set("pendingRequests", sdk ? static_cast<std::int64_t>(sdk->API().PendingCount()) : 0);
  // The newest raw answer (credentials are never in it).
  std::string raw = main && main->rawJsonText ? main->rawJsonText->GetText() : std::string();
  // Answers are separated by a blank line, so "B\n\nA" gives "B". With a single answer find
  // returns npos and substr keeps the whole text.
  state.Set("rawNewest", raw.substr(0, raw.find("\n\n")));
  // What the sign-in entered into the account panel (never a password).
  state.Set("accountEmail", main ? input(main->SignUp_emailText) : JsonValue());
  state.Set("accountSignInEmail", main ? input(main->SignIn_emailText) : JsonValue());
  state.Set("accountName", main ? input(main->playNameText) : JsonValue());
  return state;
}

}  // namespace tintaro::app
