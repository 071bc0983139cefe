// The social login bridge: the request table with replies in any order, twice or unknown, the
// desktop's unsupported-platform answer, and the login screen against the real backend on
// 127.0.0.1 with a double of the native side that answers with signed identity tokens.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <set>

#include "account_fixture.h"
#include "economy/currency_manager.h"
#include "foundation/confirmation_window.h"
#include "foundation/save_manager.h"
#include "platform/analytics.h"
#include "platform/codec.h"
#include "platform/native_login.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "social/image_data.h"
#include "social/main_controller.h"
#include "social/universal_sdk.h"
#include "support/test_saves.h"

namespace tintaro::testing {
namespace {

// The native side: records the wrapper calls and answers when the test says so.
class NativeLoginDouble : public NativeLoginBridge {
 public:
  void SetupSDK() override { ++setups; }
  // Nothing is answered here: the request stays open until the test calls Succeed, Fail or Send,
  // which is what lets the tests choose the order of the replies. The login type arrives as a
  // plain number; the first test pins 0 for GOOGLE and 2 for APPLE.
  void Login(const std::string& identifier, int loginType) override {
    logins.emplace_back(identifier, loginType);
  }
  void Logout() override { ++logouts; }
  void OpenCustomTabView(const std::string& url) override { pages.push_back(url); }

  // JSON inside JSON: the result is dumped to text, and that text travels as a string in an
  // envelope that carries the identifier. ToJson(true) keeps the credentials in, so the identity
  // token can travel on to the backend in the sign-in tests.
  void Succeed(const std::string& identifier, const LoginResult& result) {
    Reply(true, CallbackMessageForApp{identifier, result.ToJson(true).Dump()}.ToJson());
  }
  // Same envelope as a success, with the error as its payload; the false flag tells the receiver
  // how to read it.
  void Fail(const std::string& identifier, const Error& error) {
    Reply(false, CallbackMessageForApp{identifier, error.ToJson().Dump()}.ToJson());
  }
  // Skips the envelope, so a test can deliver text that is no valid reply at all.
  void Send(bool ok, const std::string& text) { Reply(ok, text); }

  int setups = 0, logouts = 0;
  // Identifier and login type in call order. Tests take the identifier from here to address their
  // reply, with back() where earlier logins are already in the list.
  std::vector<std::pair<std::string, int>> logins;
  std::vector<std::string> pages;
};

// Keeps the name of an event and its "method" parameter; other parameters are dropped, and an
// event without a method is stored with an empty string.
class RecordingAnalytics : public AnalyticsLogger {
 public:
  void LogEvent(const std::string& name,
                const std::vector<AnalyticsParameter>& parameters) override {
    std::string method;
    // std::get throws if the method is not a string, so a parameter of the wrong type fails the
    // test rather than being recorded as empty.
    for (const AnalyticsParameter& p : parameters)
      if (p.name == "method") method = std::get<std::string>(p.value);
    events.emplace_back(name, method);
  }
  std::vector<std::pair<std::string, std::string>> events;
};

LoginResult Answer(const std::string& name) {
  return LoginResult{"id-" + name, "token-" + name, name, name + "@example.com", "", "code"};
}

class UniversalApiTest : public SceneTest {
 protected:
  // Installed while the fixture is constructed, so it is in place before a test body first asks
  // for the SDK and the set-up call is counted here. The reference is good for as long as the
  // service is not replaced.
  NativeLoginDouble& native = engine.Services().nativeLogin.Emplace<NativeLoginDouble>();
};

TEST_F(UniversalApiTest, RepliesInAnyOrderReachTheirOwnCallbackAtMostOnce) {
  UniversalSDK& sdk = UniversalSDK::Ins(engine);
  EXPECT_EQ(native.setups, 1);
  std::vector<std::string> got;
  // Builds a labelled callback. All outcomes go into one list, so it shows which callback ran,
  // with what, and in which order: "second:Bo" or "first:error cancelled".
  auto record = [&got](const char* who) {
    return [&got, who](const Result<LoginResult>& r) {
      got.push_back(std::string(who) +
                    (r.IsSuccess() ? ":" + r.Value().name : ":error " + r.GetError().message));
    };
  };
  // Both requests are open before the first reply, so the identifier is what must tell them apart.
  sdk.Login(LoginType::GOOGLE, record("first"));
  sdk.Login(LoginType::APPLE, record("second"));
  ASSERT_EQ(native.logins.size(), 2u);
  EXPECT_EQ(native.logins[0].second, 0);
  EXPECT_EQ(native.logins[1].second, 2);
  const std::string first = native.logins[0].first, second = native.logins[1].first;
  EXPECT_NE(first, second);
  EXPECT_EQ(sdk.API().PendingCount(), 2u);

  // The later request is answered first; matching replies to the oldest open request would hand Bo
  // to "first".
  native.Succeed(second, Answer("Bo"));
  native.Fail(first, {7001, "cancelled"});
  // Answered twice, unknown, without an identifier, not an envelope: nothing runs.
  native.Succeed(second, Answer("Bo again"));
  // The repeats carry other contents than the first answers, so a callback run twice would show up
  // in the list.
  native.Fail(first, {7003, "again"});
  // A well-formed identifier that was not handed out, as opposed to the empty one after it.
  native.Succeed("00000000-0000-4000-8000-000000000000", Answer("Nobody"));
  native.Succeed("", Answer("Nobody"));
  native.Send(true, "not json");
  // This one does parse as JSON, but it is an array and not an object.
  native.Send(false, "[1,2]");
  EXPECT_EQ(got, (std::vector<std::string>{"second:Bo", "first:error cancelled"}));
  EXPECT_EQ(sdk.API().PendingCount(), 0u);
}

TEST_F(UniversalApiTest, IdentifiersAreFreshLowerCaseVersion4Guids) {
  // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the variant.
  // regex_match needs the whole string to fit, so braces or capitals fail too.
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  UniversalAPI& api = UniversalSDK::Ins(engine).API();
  for (int i = 0; i < 200; ++i) {
    // An empty callback is enough to get an identifier. No reply ever comes, so all 200 requests
    // are still pending at the end.
    std::string id = api.AddAction({});
    EXPECT_TRUE(std::regex_match(id, guid)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a size of 200 means that no identifier came up twice.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(api.PendingCount(), 200u);
}

TEST_F(UniversalApiTest, AnUnreadablePayloadFailsTheRequestInsteadOfRunningNothing) {
  UniversalSDK& sdk = UniversalSDK::Ins(engine);
  // Empty until the callback runs, which tells "never called" from "called with a failure".
  std::optional<Result<LoginResult>> got;
  sdk.Login(LoginType::GOOGLE, [&got](const Result<LoginResult>& r) { got = r; });
  // The envelope is sound and its identifier known; what cannot be parsed is the payload. Although
  // the reply is flagged as a success, the waiting callback gets error 7003 and the request does
  // not hang.
  native.Send(true, CallbackMessageForApp{native.logins[0].first, "{broken"}.ToJson());
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->IsFailure());
  EXPECT_EQ(got->GetError().code, 7003);
}

TEST_F(UniversalApiTest, DevBuildLogsRepliesWithoutTheCredentialsAndTheSettingsAssetTurnsItOff) {
  UniversalSDK& sdk = UniversalSDK::Ins(engine);
  EXPECT_TRUE(sdk.Settings().DevBuild());
  sdk.Login(LoginType::GOOGLE, [](const Result<LoginResult>&) {});
  LoginResult secret = Answer("Ann");
  // Both values contain the word "secret", so one search finds either of them in the log; the
  // search for "idToken" also catches the field name.
  secret.idToken = "eyJ-secret-token";
  secret.authCode = "4/secret-code";
  native.Succeed(native.logins[0].first, secret);
  std::vector<std::string> lines = log.Texts(LogLevel::Info);
  // Makes sure that a reply was logged at all; without it the loop could pass on a log with
  // nothing relevant in it.
  ASSERT_EQ(log.CountContaining(LogLevel::Info, "[UniversalSDK] OnApiOk "), 1);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("idToken"), std::string::npos) << line;
  }
  // The rest of the reply is still logged, so the line stays useful for tracing a login.
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "Ann@example.com"), 1);

  // The settings belong to the SDK instance, so the old one must be gone before the next Ins call
  // can build one that reads the new asset. The reference sdk must not be used from here on.
  engine.Destroy(sdk.Object());
  Step();
  auto& resources = engine.Services().resources.Emplace<MemoryResources>();
  resources.AddText("UniversalSDKSettings",
                    R"({"devBuild": false, "iOSGoogleClientID": "client-7"})");
  UniversalSDK& quiet = UniversalSDK::Ins(engine);
  EXPECT_FALSE(quiet.Settings().DevBuild());
  EXPECT_EQ(quiet.Settings().GoogleClientID(), "client-7");
  EXPECT_EQ(std::string(UniversalSDKSettings::sdkVersion), "1.2.9");
  log.Clear();
  quiet.Login(LoginType::GOOGLE, [](const Result<LoginResult>&) {});
  // The double outlives the first SDK and still holds its request at index 0, so the new request
  // is the last one.
  native.Succeed(native.logins.back().first, secret);
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "[UniversalSDK]"), 0);
}

TEST(LoginResultTest, MatchRunsTheRightCallbackAndANullOneIsReported) {
  LogCapture log;
  std::vector<std::string> ran;
  auto ok = [&ran](const LoginResult& r) { ran.push_back("ok " + r.name); };
  auto error = [&ran](const Error& e) { ran.push_back("error " + e.message); };
  Result<LoginResult>::Ok(Answer("Ann")).Match(ok, error);
  Result<LoginResult>::Fail({7002, "agent"}).Match(ok, error);
  Result<LoginResult>::Ok(Answer("Ann")).MatchError(error);
  // A success with no error callback: the null is reported although this result would not need it,
  // and ok does not run, which is why "ok Ann" is expected once. This call and the next make up
  // the two reports; MatchError on a success with a valid callback does nothing.
  Result<LoginResult>::Ok(Answer("Ann")).Match(ok, nullptr);
  Result<LoginResult>::Fail({7002, "agent"}).MatchError(nullptr);
  EXPECT_EQ(ran, (std::vector<std::string>{"ok Ann", "error agent"}));
  EXPECT_EQ(log.Count(LogLevel::Error, "Match callback is null!"), 2);
}

// The login screen with its panel parts, over the account service's real backend.
class MainControllerTest : public AccountTest {
 protected:
  MainControllerTest() {
    // The service takes ownership; the raw pointer stays behind for the assertions.
    engine.Services().analytics.Set(std::unique_ptr<AnalyticsLogger>(analytics));
    engine.Services().http.Set(CreateCurlHttpClient());
  }

  // Builds the account first, then the managers and the screen with its parts wired by hand. The
  // build scope covers all of the wiring and closes on return. The coins argument is the starting
  // balance that the sign-out test spends from.
  MainController& BuildScreen(int coins = 100) {
    BuildAccount();
    Engine::BuildScope build(engine);
    SceneObject& managers = Create("managers");
    testing::AddTestSaveManager(managers);
    currencies = &managers.AddComponent<CurrencyManager>();
    currencies->currencyInfos = {{"coins", coins, {}}};
    Create("ImageData").AddComponent<ImageData>();
    SceneObject& screen = Create("login_screen");
    MainController& main = screen.AddComponent<MainController>();
    auto text = [&](const char* name) { return &Create(name, &screen).AddComponent<Text>(); };
    auto input = [&](const char* name) {
      SceneObject& object = Create(name, &screen);
      InputField& field = object.AddComponent<InputField>();
      field.textComponent = &Create("Text", &object).AddComponent<Text>();
      return &field;
    };
    main.userImage = &Create("userImage", &screen).AddComponent<Image>();
    main.displayNameText = text("displayNameText");
    SceneObject& rawBox = Create("raw", &screen);
    // Starts away from the origin on purpose: the desktop test expects the box at {0, 0}
    // afterwards, which would prove nothing if it had begun there.
    rawBox.GetOrAddComponent<RectTransform>().SetAnchoredPosition({0, 300});
    main.rawJsonText = &Create("rawJsonText", &rawBox).AddComponent<Text>();
    main.Logtext = text("Logtext");
    main.SignUp_emailText = input("SignUp_emailText");
    main.SignIn_emailText = input("SignIn_emailText");
    main.SignUp_password = input("SignUp_password");
    main.SignIn_password = input("SignIn_password");
    main.playNameText = input("playNameText");
    main.SignInSection = &Create("SignInSection", &screen);
    main.SignUpSection = &Create("SignUpSection", &screen);
    main.loading = &Create("loading", &screen);
    main.loading->AddComponent<Image>();
    main.Login = &Create("Login", &screen);
    main._anotherScoreText = text("anotherScore");
    // A score of zero spends nothing at sign-out, so a test that wants coins spent has to set its
    // own.
    main._anotherScoreText->SetText("0");
    SceneObject& confirm = Create("confirmation", &screen);
    ConfirmationWindow& window = confirm.AddComponent<ConfirmationWindow>();
    window.confirmationPanel = &Create("panel", &confirm);
    // Hidden at the start, so a window that is shown later was opened by the screen.
    window.confirmationPanel->SetActive(false);
    main.confirmationWindow = &window;
    main.policyUrl = "https://example.com/policy";
    main.termsofuse = "https://example.com/terms";
    screen_ = &main;
    return main;
  }
  // Null until BuildScreen has run, and not checked; LogText and ProfileSettled go through here as
  // well.
  MainController& Screen() { return *screen_; }
  std::string LogText() { return Screen().Logtext->GetText(); }
  // The picture comes over HTTP after the login has been answered, so a test waits here before it
  // looks at the sprite or the final status text.
  bool ProfileSettled() {
    return Until([this] { return !Screen().ProfileLoading(); });
  }

  RecordingAnalytics* analytics = new RecordingAnalytics;
  CurrencyManager* currencies = nullptr;
  MainController* screen_ = nullptr;
};

TEST_F(MainControllerTest, OnTheDesktopEveryLoginButtonFailsWithPlatformNotSupported) {
  MainController& main = BuildScreen();
  Step(2);
  EXPECT_EQ(LogText(), "Loading...");
  EXPECT_FALSE(main.loading->ActiveSelf());
  UniversalSDK::Ins(engine);  // its set-up call is refused too
  struct Case {
    void (MainController::*click)();
    const char* status;
  } cases[] = {
      {&MainController::OnClickGoogleLogin, "Google Login Failed: Platform not supported."},
      {&MainController::OnClickFacebookLogin, "Facebook Login Failed: Platform not supported."},
      {&MainController::OnClickAppleLogin, "Apple Login Failed: Platform not supported."},
  };
  for (const Case& c : cases) {
    // Drops the warnings of the set-up call and of the previous button, so the count of one
    // belongs to this click.
    log.Clear();
    (main.*c.click)();
    EXPECT_EQ(LogText(), c.status);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "not supported"), 1);
    EXPECT_FALSE(MainController::Login_Successful());
  }
  // rfind with position 0 asks whether the text starts with this. Equality would not do, as the
  // errors of the earlier clicks follow below the newest.
  EXPECT_EQ(
      main.rawJsonText->GetText().rfind(R"({"code":-1,"message":"Platform not supported."})", 0),
      0u);
  // Newest first, and the container back at its origin so the newest is in view.
  EXPECT_EQ(main.rawJsonText->Object().Parent()->GetComponent<RectTransform>()->AnchoredPosition(),
            (Vec2{0, 0}));
  // A refused request is answered and removed from the table within the click.
  EXPECT_EQ(UniversalSDK::Ins(engine).API().PendingCount(), 0u);
  EXPECT_TRUE(main.SignInSection->ActiveSelf());
  EXPECT_FALSE(main.SignUpSection->ActiveSelf());
  EXPECT_TRUE(analytics->events.empty());
}

TEST_F(MainControllerTest, ASocialSignInReachesTheBackendThroughTheVerifiedIdentity) {
  auto& native = engine.Services().nativeLogin.Emplace<NativeLoginDouble>();
  MainController& main = BuildScreen();
  Step(2);
  main.OnClickGoogleLogin();
  ASSERT_EQ(native.logins.size(), 1u);
  LoginResult result{"g-1", IdentityToken("g-1"), "Ann Lee", " ann lee@example.com ",
                     "",    "auth-code-secret"};
  native.Succeed(native.logins[0].first, result);
  EXPECT_EQ(main.displayNameText->GetText(), "Ann Lee");
  EXPECT_TRUE(MainController::Login_Successful());
  // Spaces removed; no password anywhere.
  EXPECT_EQ(main.SignUp_emailText->GetText(), "annlee@example.com");
  EXPECT_EQ(main.SignIn_emailText->GetText(), "annlee@example.com");
  EXPECT_EQ(main.playNameText->GetText(), "AnnLee");
  EXPECT_EQ(main.SignUp_password->GetText(), "");
  EXPECT_EQ(main.SignIn_password->GetText(), "");
  // The empty picture address fails like an unreachable one; the sign-in goes on.
  EXPECT_EQ(LogText(), "Error loading profile image");
  // No frame has run since Succeed: an empty address is turned down while the reply is still being
  // handled, so no wait is needed.
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[MainController] The profile image address"), 1);
  std::string raw = main.rawJsonText->GetText();
  EXPECT_NE(raw.find(R"("name":"Ann Lee")"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("idToken"), std::string::npos);
  EXPECT_EQ(raw.find("authCode"), std::string::npos);
  EXPECT_EQ(analytics->events,
            (std::vector<std::pair<std::string, std::string>>{{"login", "google"}}));

  // The backend answers over real HTTP, so the account state is polled, unlike the texts above,
  // which the reply itself set.
  ASSERT_TRUE(Until([&] { return account->connectedToAnAccount && !account->userID.empty(); }));
  EXPECT_EQ(account->userName, "AnnLee");
  EXPECT_EQ(logText->GetText(), "Login successful!");
  // Nothing of the sign-in is stored: no email, no password, no token.
  EXPECT_FALSE(installation->prefs.HasKey(AccountController::kEmailKey));
  EXPECT_FALSE(installation->secureStore.Get(AccountController::kPasswordSecret));
  for (const LoggedMessage& message : log.Messages()) {
    // Looks for the first 30 characters, which also finds a token that was logged cut short.
    EXPECT_EQ(message.text.find(result.idToken.substr(0, 30)), std::string::npos) << message.text;
    EXPECT_EQ(message.text.find("auth-code-secret"), std::string::npos) << message.text;
  }

  // Five seconds later the indicator settles and the login buttons go.
  StepSeconds(5.2);
  EXPECT_FALSE(main.Login->ActiveSelf());
}

TEST_F(MainControllerTest, AForgedIdentityIsRefusedByTheBackend) {
  auto& native = engine.Services().nativeLogin.Emplace<NativeLoginDouble>();
  MainController& main = BuildScreen();
  Step(2);
  main.OnClickAppleLogin();
  TestIdentityProvider forger;
  // The claims are made for the current test clock, so what sets this token apart is who signed
  // it.
  std::string forged = forger.Sign(TestIdentityProvider::Claims("a-1", clock.load()));
  native.Succeed(native.logins[0].first, {"a-1", forged, "Eve", "eve@example.com", "", ""});
  // The screen accepts the reply and gets as far as the picture. The refusal comes later from the
  // backend and appears in logText, the account's own text, not in the screen's status.
  EXPECT_EQ(LogText(), "Error loading profile image");
  ASSERT_TRUE(Until([&] { return logText->GetText().rfind("Login failed", 0) == 0; }));
  EXPECT_EQ(logText->GetText(),
            "Login failed: The sign-in could not be verified. Please try again.");
  EXPECT_FALSE(account->connectedToAnAccount);
}

TEST_F(MainControllerTest, TheProfilePictureComesThroughTheHttpClientAndIsKeptForTheRun) {
  PixelBuffer picture;
  picture.width = 3;
  picture.height = 2;
  // Four bytes a pixel, 24 in all. Width and height differ, so the width of 3 checked below tells
  // that this picture was decoded.
  picture.rgba.assign(3 * 2 * 4, 200);
  std::string png = *codec::EncodePng(picture);
  httplib::Server pictures;
  // One request for each connection, so no idle connection is left open when the server is
  // stopped.
  pictures.set_keep_alive_max_count(1);
  pictures.Get("/me.png", [&png](const httplib::Request&, httplib::Response& response) {
    response.set_content(png, "image/png");
  });
  // Binding before the thread starts gives the port number needed for the addresses below.
  int port = pictures.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { pictures.listen_after_bind(); });
  // Runs on an early return from a failed ASSERT too. Destroying a thread that is still joinable
  // ends the whole program, so the guard is declared after the server and the thread and is
  // destroyed before them.
  struct Stop {
    httplib::Server& server;
    std::thread& thread;
    ~Stop() {
      server.stop();
      thread.join();
    }
  } stop{pictures, serving};
  auto& native = engine.Services().nativeLogin.Emplace<NativeLoginDouble>();
  MainController& main = BuildScreen();
  Step(2);
  struct Case {
    std::string address;
    bool shown;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/me.png", true},
      {"http://127.0.0.1:" + std::to_string(port) + "/missing.png", false},
  };
  for (const Case& c : cases) {
    // Otherwise the missing picture would leave the sprite of the first case in place and the
    // check for no sprite would fail.
    main.userImage->SetSprite(nullptr);
    main.OnClickFacebookLogin();
    LoginResult result{"f-1", IdentityToken("f-1"), "Bo", "bo@example.com", c.address, ""};
    native.Succeed(native.logins.back().first, result);
    // Still the login's own status, as the picture is on its way; it is replaced if the download
    // fails, as the second case shows.
    EXPECT_EQ(LogText(), "Facebook Login Successful");
    // Facebook leaves the display name alone.
    EXPECT_EQ(main.displayNameText->GetText(), "");
    ASSERT_TRUE(ProfileSettled());
    if (c.shown) {
      ASSERT_TRUE(main.userImage->GetSprite());
      EXPECT_EQ(main.userImage->GetSprite()->Size().x, 3);
      EXPECT_EQ(main.userImage->GetColor(), Color::White());
      // The same sprite is shared through ImageData, which is how it is kept beyond this screen's
      // own image.
      EXPECT_EQ(ImageData::Instance()->userImageSprite, main.userImage->GetSprite());
      EXPECT_EQ(LogText(), "Facebook Login Successful");
    } else {
      EXPECT_FALSE(main.userImage->GetSprite());
      EXPECT_EQ(LogText(), "Error loading profile image");
      EXPECT_EQ(log.CountContaining(LogLevel::Error, "HTTP status 404"), 1);
    }
  }
}

TEST_F(MainControllerTest, SignOutAsksFirstThenSpendsTheShownScoreWhenTheCoinsAllowIt) {
  // Shown score, coins owned, coins left: 25 of 100 leaves 75; 25 of 10 cannot be paid and takes
  // nothing, not even the 10; text that is no number and a plain zero take nothing either.
  struct Case {
    const char* shown;
    int coins;
    int left;
  } cases[] = {{"25", 100, 75}, {"25", 10, 10}, {"not a number", 10, 10}, {"0", 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + std::string(" with ") + std::to_string(c.coins));
    // The saves are removed after the restart and before the screen is built, so the 75 coins left
    // by the first case cannot turn up in the second.
    Restart();
    std::filesystem::remove_all(dataFolder.Path() / "SaveFiles");  // each case starts afresh
    MainController& main = BuildScreen(c.coins);
    Step(2);
    // Set by hand in place of a real sign-in, so that the false expected at the end shows that
    // signing out cleared it.
    account->Login_Successful = true;
    main._anotherScoreText->SetText(c.shown);
    main.AskForConfirmation();
    ASSERT_TRUE(main.confirmationWindow->IsShown());
    EXPECT_EQ(main.confirmationWindow->confirmationPanel->ActiveSelf(), true);
    // Cancelling first shows that asking and backing out cost nothing; the window is then opened
    // again for the real sign-out.
    main.OnCancelExit();
    EXPECT_EQ(log.Count(LogLevel::Info, "用户取消退出！"), 1);
    EXPECT_FALSE(main.confirmationWindow->IsShown());
    EXPECT_EQ(currencies->GetAmount("coins"), c.coins);
    log.Clear();

    main.AskForConfirmation();
    main.Login->SetActive(false);  // as a settled sign-in leaves it
    main.OnClickLogout();
    EXPECT_EQ(currencies->GetAmount("coins"), c.left);
    // Reset in all four cases, also when the coins did not suffice, so the same score is not
    // charged at a later sign-out.
    EXPECT_EQ(main._anotherScoreText->GetText(), "0");
    EXPECT_EQ(LogText(), "Logout Successful");
    EXPECT_EQ(main.displayNameText->GetText(), "Click to log in");
    EXPECT_TRUE(main.Login->ActiveSelf());
    EXPECT_FALSE(MainController::Login_Successful());
    EXPECT_FALSE(main.confirmationWindow->IsShown());
    EXPECT_EQ(log.Count(LogLevel::Info, "Now Disconnected."), 1);
  }
}

TEST_F(MainControllerTest, PolicyPagesOpenInTheNativeTabOrElseTheSystemBrowser) {
  std::vector<std::string> opened;
  // Returning true reports the page as opened. The lambda refers to the local list, so it must not
  // be called after this test ends.
  engine.Services().urlOpener = [&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  MainController& main = BuildScreen();
  Step(2);
  main.OnClickOpenCustompolicyUrl();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/policy"}));
  // Installed after the screen was built and used once, and still the next click reaches it: the
  // screen looks up the bridge at the click and does not keep an earlier one.
  auto& native = engine.Services().nativeLogin.Emplace<NativeLoginDouble>();
  main.OnClickOpenCustomtermsofuse();
  EXPECT_EQ(native.pages, (std::vector<std::string>{"https://example.com/terms"}));
}

}  // namespace
}  // namespace tintaro::testing
