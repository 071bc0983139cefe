/*
 * Builds the account popup and connects it to two controllers: AccountController, the service on
 * an object of its own, and GameController, which sits in the card and receives the form edits and
 * button presses. The builder creates the widgets from top to bottom and hands both controllers
 * pointers to the ones they work with. AccountPanelView then picks the visible buttons and their
 * labels from the connection and the forms' state, so the button handlers need not do it.
 * AccountStatistics works apart from the popup, sending totals to the account when a picture is
 * completed.
 */
#include "screens/account_panel.h"

#include "coloring/game_manager.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup.h"
#include "foundation/popup_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/social_login_panel.h"
#include "social/account_controller.h"
#include "social/game_controller.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr float kWidth = 900;
// Rows are 780 wide in a card of 900, which leaves 60 on either side when they are centred.
constexpr float kRowWidth = 780;

// A rounded text entry with a placeholder; `changed` gets every edit.
InputField& AddInput(const Kit& kit, SceneObject& parent, const std::string& name, float y,
                     const std::string& placeholder, InputField::ContentType type,
                     std::function<void(const std::string&)> changed) {
  // The box carries the image and the field, while the typed text and the placeholder lie over it
  // in the same inset area. Both are closed to raycasts, so that a click on the words reaches the
  // box beneath.
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& box = AddAt(engine, parent, name, {0.5f, 1}, {0, y}, {kRowWidth, 96});
  AddImage(box, look.rounded, theme::kBackground);
  InputField& field = box.AddComponent<InputField>();
  field.contentType = type;
  // Passwords stop at 100 characters; the other types, the player name included, stop at 254.
  field.characterLimit = type == InputField::ContentType::Password ? 100 : 254;
  SceneObject& text = AddStretched(engine, box, "text");
  // Insets of 28 on both sides leave 724 of the 780 for the text. The placeholder below repeats
  // them so that it starts exactly where the typed text does.
  text.GetComponent<RectTransform>()->SetOffsetMin({28, 0});
  text.GetComponent<RectTransform>()->SetOffsetMax({-28, 0});
  field.textComponent =
      &AddText(text, "", look.regular, theme::kBody, theme::kInk, TextAnchor::MiddleLeft);
  field.textComponent->raycastTarget = false;
  SceneObject& hint = AddStretched(engine, box, "placeholder");
  hint.GetComponent<RectTransform>()->SetOffsetMin({28, 0});
  hint.GetComponent<RectTransform>()->SetOffsetMax({-28, 0});
  Text& hintText = AddText(hint, placeholder, look.regular, theme::kBody, theme::kInkSoft,
                           TextAnchor::MiddleLeft);
  hintText.raycastTarget = false;
  field.placeholder = &hintText;
  field.onValueChanged += std::move(changed);
  return field;
}

// The size also picks the font: body size is bold, other sizes are regular. The line starts empty
// and lets clicks through.
Text& AddLine(const Kit& kit, SceneObject& parent, const std::string& name, float y, int size,
              Color color) {
  SceneObject& line = AddAt(kit.engine, parent, name, {0.5f, 1}, {0, y}, {kRowWidth, 50});
  Text& text = AddText(line, "", size == theme::kBody ? kit.look->bold : kit.look->regular, size,
                       color, TextAnchor::MiddleLeft);
  text.raycastTarget = false;
  return text;
}

// Shows "sign out" to a connected player and "sign in or sign up" otherwise, and the form while
// the player asked for it.
class AccountPanelView : public Component {
 public:
  SceneObject* signOut = nullptr;
  SceneObject* openForms = nullptr;
  SceneObject* forms = nullptr;
  Text* submitLabel = nullptr;
  Text* switchLabel = nullptr;
  SceneObject* signInSection = nullptr;
  std::string signIn, signUp, toSignIn, toSignUp;

 protected:
  // The state is worked out afresh on each call instead of being stored, so a sign-in, a sign-out
  // or a closed form shows without a notification. At most one of the two buttons is visible: open
  // forms hide both, and otherwise the connection decides. With no account service the player
  // counts as not connected.
  void LateUpdate() override {
    AccountController* account = AccountController::controller;
    bool connected = account && account->connectedToAnAccount;
    bool formsShown = forms && forms->ActiveSelf();
    if (signOut) signOut->SetActive(connected && !formsShown);
    if (openForms) openForms->SetActive(!connected && !formsShown);
    // The submit button names the form in view, while the switch button offers the other one: with
    // the sign-in section active they read `signIn` and `toSignUp`.
    bool signingIn = signInSection && signInSection->ActiveSelf();
    if (submitLabel) submitLabel->SetText(signingIn ? signIn : signUp);
    if (switchLabel) switchLabel->SetText(signingIn ? toSignUp : toSignIn);
  }
};

// Writes the statistics a player expects when a picture is completed while signed in: "Level" =
// pictures completed, "Money" = the coins balance, and one point of the panel's score per picture
// completed in this run, which becomes "HightScore" when it passes the best so far.
class AccountStatistics : public Component {
 public:
  // The controller belongs to the popup's card and this component does not, so a Ref is held and
  // tested before use.
  Ref<GameController> game;

 protected:
  void Start() override {
    // Without an event manager at this point nothing is subscribed, so the managers have to be
    // built before this component starts.
    if (GameEventManager* events = GameEventManager::Instance())
      subscriptions_.Add(*events, GameEventManager::LevelCompletedEvent,
                         [this](const std::string&, const Payload&) { OnLevelCompleted(); });
  }
  // The handler captures `this`, so the subscription must end before the component does.
  void OnDestroy() override { subscriptions_.Clear(); }

 private:
  void OnLevelCompleted() {
    AccountController* account = AccountController::controller;
    if (!account || !account->connectedToAnAccount) return;
    if (GameManager* games = GameManager::Instance()) {
      // The sum over all categories is written as a total, not as an increment: 3 pictures in one
      // category and 4 in another give "Level" 7. Handling the same completion twice therefore
      // leaves this value correct.
      int completed = 0;
      for (const auto& [category, count] : games->GetCompletedLevelsPerCategory())
        completed += count;
      account->SetStat("Level", completed);
    }
    if (CurrencyManager* currencies = CurrencyManager::Instance())
      account->SetStat("Money", currencies->GetAmount("coins"));
    // The best score is known only once the statistics were read; before, it would be overwritten.
    if (game && account->getStatsFinished) {
      game->RefreshStatistics();
      game->UpdateScore(1);
    }
  }

  GameEventSubscriptions subscriptions_;
};

}  // namespace

// The row holds a busy mark at the left and a message beside it. The message starts at 56, which
// is the mark's width of 36 and a gap of 20. The mark comes first in the returned pair, and the
// caller passes both parts to its controllers.
StatusLine AddStatusLine(const Kit& kit, SceneObject& card, float y, float height) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& status = AddAt(engine, card, "status", {0.5f, 1}, {0, y}, {kRowWidth, height});
  SceneObject& loading = AddAt(engine, status, "loading", {0, 0.5f}, {0, 0}, {36, 36});
  AddImage(loading, look.circle, Color::Black()).raycastTarget = false;
  SceneObject& logLine = AddStretched(engine, status, "Logtext");
  logLine.GetComponent<RectTransform>()->SetOffsetMin({56, 0});
  Text& logText =
      AddText(logLine, "", look.regular, theme::kCaption, theme::kInkSoft, TextAnchor::MiddleLeft);
  logText.raycastTarget = false;
  return {&loading, &logText};
}

AccountPanel BuildAccountPanel(const Kit& kit, SceneObject& overlay,
                               const AccountServices& services) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  AccountPanel panel;

  // The service, kept for the whole run.
  SceneObject& serviceObject = engine.CreateObject("AccountController");
  // The service sits on an object created directly by the engine, not under the overlay, so it
  // does not depend on the popup's objects.
  AccountController& account = serviceObject.AddComponent<AccountController>();
  account.titleId = services.titleId;
  account.AnonymeLogin = services.anonymousLogin;
  panel.account = &account;

  SceneObject& object = AddRect(engine, overlay, "account_popup");
  Popup& popup = object.AddComponent<Popup>();
  popup.canAndroidBackClosePopup = true;
  panel.popup = &popup;
  // Short enough for a landscape window: the forms and the sign-out button share the bottom, as
  // they are never shown together.
  PopupCard body = AddPopupCard(kit, popup, {kWidth, 1250}, kit.Text("account"));
  SceneObject& card = *body.card;
  // Offsets from the card's top edge are negative downwards, so `y` starts below the header and
  // shrinks with each block.
  float y = -body.contentTop;

  StatusLine statusLine = AddStatusLine(kit, card, y, 60);
  SceneObject& loading = *statusLine.loading;
  Text& logText = *statusLine.text;
  // The status row's height of 60 and a gap of 10.
  y -= 70;

  // Statistics.
  SceneObject& game = AddStretched(engine, card, "GameController");
  GameController& controller = game.AddComponent<GameController>();
  panel.game = &controller;
  // Part of the scene (its event manager goes with it), unlike the kept service.
  AddRect(engine, overlay, "account_statistics").AddComponent<AccountStatistics>().game =
      &controller;
  // The five lines stand 50 apart, which is also their height, so they follow one another without
  // a gap.
  controller.userIdText = &AddLine(kit, card, "userIdText", y, theme::kCaption, theme::kInkSoft);
  controller.hightScoreText =
      &AddLine(kit, card, "hightScoreText", y - 50, theme::kBody, theme::kInk);
  controller.scoreText = &AddLine(kit, card, "scoreText", y - 100, theme::kBody, theme::kInk);
  controller.levelText = &AddLine(kit, card, "levelText", y - 150, theme::kBody, theme::kInk);
  controller.moneyText = &AddLine(kit, card, "moneyText", y - 200, theme::kBody, theme::kAccent);
  controller.Logtext = &logText;
  SceneObject& busy = AddAt(engine, card, "LoadingScreen", {1, 1}, {-60, y - 10}, {36, 36});
  AddImage(busy, look.circle, Color::Black()).raycastTarget = false;
  busy.SetActive(false);  // shown by the statistics refresh while the statistics are read
  controller.LoadingScreen = &busy;
  // Five lines of 50 and a gap of 20. With the status row, the forms begin 340 below the top of
  // the card's content; another statistics line would need this step raised by 50.
  y -= 270;

  // The sign-up and sign-in forms.
  SceneObject& forms = AddStretched(engine, card, "LoginSection");
  // Lowers only the top edge of the stretched area, so the positions inside the forms count from
  // just below the statistics.
  forms.GetComponent<RectTransform>()->SetOffsetMax({0, y});
  SceneObject& signUp = AddStretched(engine, forms, "SignUpSection");
  SceneObject& signIn = AddStretched(engine, forms, "SignInSection");
  // The callbacks share this Ref, so an edit or press that arrives after the controller is gone
  // does nothing.
  Ref<GameController> ref(&controller);
  // The same email and password callbacks serve both forms. The controller is passed each edit as
  // it happens, whichever form it came from, and is not told which form that was.
  auto email = [ref](const std::string& v) {
    if (GameController* c = ref.Get()) c->GetUserEmail(v);
  };
  auto password = [ref](const std::string& v) {
    if (GameController* c = ref.Get()) c->GetUserPassword(v);
  };
  auto name = [ref](const std::string& v) {
    if (GameController* c = ref.Get()) c->GetUserName(v);
  };
  using Type = InputField::ContentType;
  // One field is known to both the account service and the returned panel. Only the sign-up form's
  // email and name go to the service this way; the sign-in fields are reachable through the panel
  // alone.
  account.emailValueEdit = panel.signUpEmail =
      &AddInput(kit, signUp, "emailValueEdit", 0, kit.Text("email"), Type::Email, email);
  panel.signUpPassword = &AddInput(kit, signUp, "signUpPassword", -110, kit.Text("password"),
                                   Type::Password, password);
  account.playNameEdit = panel.playName =
      &AddInput(kit, signUp, "playNameEdit", -220, kit.Text("player_name"), Type::Standard, name);
  panel.signInEmail =
      &AddInput(kit, signIn, "signInEmail", 0, kit.Text("email"), Type::Email, email);
  panel.signInPassword = &AddInput(kit, signIn, "signInPassword", -110, kit.Text("password"),
                                   Type::Password, password);
  panel.signUpSection = &signUp;
  panel.signInSection = &signIn;
  // Submit and switch belong to the forms area, not to either section, so they stay in place when
  // the sections change. Their offsets leave room for three inputs at steps of 110 (0, -110,
  // -220); the sign-in form has two and leaves the third place empty.
  Button& submit =
      WithSound(AddButton(engine, look, forms, "submit", {0.5f, 1}, {0, -330}, {kRowWidth, 100},
                          kit.Text("sign_up"), theme::kAccent, Color::White(), [ref] {
                            if (GameController* c = ref.Get()) c->SignInOrUp();
                          }));
  Button& other = AddButton(engine, look, forms, "switch", {0.5f, 1}, {0, -440}, {kRowWidth, 70},
                            kit.Text("have_account"), theme::kCard, theme::kAccent, [ref] {
                              if (GameController* c = ref.Get()) c->ActivateSignInOrOutPanel();
                            });
  // The controller gets the two sections and the area around them. The account service gets that
  // same area, so both act on the object whose active state the view reads.
  controller.SignInSection = &signIn;
  controller.SignUpSection = &signUp;
  controller.LoginSection = &forms;
  account.LoginSection = &forms;

  // Sign out, or open the forms again.
  Button& signOut =
      WithSound(AddButton(engine, look, card, "sign_out", {0.5f, 0}, {0, 40}, {kRowWidth, 100},
                          kit.Text("sign_out"), theme::kAccentSoft, theme::kAccent, [ref] {
                            if (GameController* c = ref.Get()) c->SignOut();
                          }));
  Ref<SceneObject> formsRef(&forms);
  // Pressing this only activates the forms; the view sees that on its next pass and hides the
  // button.
  Button& open = WithSound(AddButton(engine, look, card, "open_forms", {0.5f, 0}, {0, 40},
                                     {kRowWidth, 100}, kit.Text("sign_in_or_up"),
                                     theme::kAccentSoft, theme::kAccent, [formsRef] {
                                       if (SceneObject* f = formsRef.Get()) f->SetActive(true);
                                     }));

  // The other way in: the social sign-in panel.
  Button& socialLink = WithSound(AddButton(
      engine, look, card, "social_login_link", {0.5f, 0}, {0, 140}, {kRowWidth, 80},
      kit.Text("social_login_link"), theme::kCard, theme::kAccent, [self = Ref<Popup>(&popup)] {
        // This popup is told to hide before the social one is requested. The manager is looked up
        // at the time of the press, and if there is none, the account popup still closes.
        if (Popup* p = self.Get()) p->Hide(true);
        if (PopupManager* popups = PopupManager::Instance()) popups->Show(kSocialLoginPopupId);
      }));
  if (Text* label = socialLink.Object().GetComponentInChildren<Text>())
    label->SetFontSize(theme::kCaption);

  // The service writes to the same message line that GameController was given above, so a later
  // message from either replaces the earlier one.
  account.Logtext = &logText;
  account.loading = &loading;

  // Added once the buttons and forms exist, because it needs pointers to them.
  AccountPanelView& view = object.AddComponent<AccountPanelView>();
  view.signOut = &signOut.Object();
  view.openForms = &open.Object();
  view.forms = &forms;
  view.signInSection = &signIn;
  view.submitLabel = submit.Object().GetComponentInChildren<Text>();
  view.switchLabel = other.Object().GetComponentInChildren<Text>();
  // The texts are looked up once here, and the view switches between these copies. The labels
  // given to the submit and switch buttons at creation are only their first values.
  view.signIn = kit.Text("sign_in");
  view.signUp = kit.Text("sign_up");
  view.toSignIn = kit.Text("have_account");
  view.toSignUp = kit.Text("new_account");
  return panel;
}

}  // namespace tintaro::app
