// The account service against a real backend: every result handler, the two turns, the start-up
// paths, the name cut, sign-out, and what is kept where.
#include "social/account_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "account_fixture.h"

namespace tintaro::testing {
namespace {

const Color kGreen{0, 1, 0, 1};
// Also the text searched for in the log lines, so it has to be something no ordinary message
// contains.
constexpr const char* kPassword = "tulip-garden-42";

// Adds seeding of stored credentials to the account fixture. Tests that start signed in call
// StoreAccount before BuildAccount, because the start-up sign-in works from what is stored.
class AccountControllerTest : public AccountTest {
 protected:
  // A stored account the next start signs into.
  void StoreAccount(const std::string& email, const std::string& password) {
    // The email goes into the preferences and the password into the secure store, the same split
    // the tests expect after a successful sign-in.
    installation->prefs.SetString(AccountController::kEmailKey, email);
    installation->secureStore.Put(AccountController::kPasswordSecret, password);
  }
  // Gives false while there is no controller, so it can be polled without a null dereference.
  bool Connected() { return account && account->connectedToAnAccount; }
};

TEST_F(AccountControllerTest, FirstStartWithoutStoredEmailOrDeviceLoginSendsNothing) {
  BuildAccount();
  // Thirty frames and a settle give a stray request time to reach the server before the count is
  // checked.
  Step(30);
  Settle();
  EXPECT_EQ(ServerRequests(), 0);
  EXPECT_EQ(logText->GetText(), "Loading...");
  EXPECT_FALSE(loading->ActiveSelf());
  EXPECT_EQ(loadingImage->GetColor(), Color::Black());
}

TEST_F(AccountControllerTest, StoredEmailSignsInStoresCredentialsAndReadsStatsAndAccountInfo) {
  std::string token = Server().Register("ann@example.com", kPassword, "Ann");
  // Set on the server before the start, so the value can only reach playerData by being read back.
  Server().SetStatistic(token, "Level", 4);
  StoreAccount("ann@example.com", kPassword);
  BuildAccount();
  ASSERT_TRUE(Until([&] { return account->connectedToAnAccount; }));
  // Success shows at once; the indicator resets 5 seconds of game time later.
  const double shownAt = engine.Time().time;
  EXPECT_TRUE(loading->ActiveSelf());
  EXPECT_EQ(loadingImage->GetColor(), kGreen);
  // Statistics and account info are two separate results, so the wait asks for both before their
  // values are checked.
  ASSERT_TRUE(Until([&] { return account->getStatsFinished && !account->userID.empty(); }));
  EXPECT_EQ(log.Count(LogLevel::Info, "Congratulations, you're now connected!"), 1);
  EXPECT_EQ(logText->GetText(), "Login successful!");
  EXPECT_EQ(account->DebugMessage, "you're now connected!");
  EXPECT_TRUE(account->connectedToAnAccount);
  EXPECT_TRUE(account->Login_Successful);
  EXPECT_EQ(account->userName, "Ann");
  EXPECT_EQ(account->playerData, (std::map<std::string, int>{{"Level", 4}}));
  EXPECT_EQ(log.Count(LogLevel::Info, "Received the following Statistics:"), 1);
  EXPECT_EQ(log.Count(LogLevel::Info, "Level: 4"), 1);
  EXPECT_EQ(installation->prefs.GetString(AccountController::kEmailKey), "ann@example.com");
  EXPECT_EQ(installation->secureStore.Get(AccountController::kPasswordSecret), kPassword);
  // The password is never in the preferences.
  EXPECT_FALSE(installation->prefs.HasKey(AccountController::kLegacyPasswordKey));

  // The waits above also use up game time. The check just before the reset runs only if 4.9
  // seconds have not passed yet; shown at 2.0 and now at 2.5, it steps 4.4 seconds to 6.9.
  if (engine.Time().time < shownAt + 4.9) {
    StepSeconds(shownAt + 4.9 - engine.Time().time);
    EXPECT_TRUE(loading->ActiveSelf());
  }
  // Goes on to 0.1 seconds past the reset. The lower bound of zero keeps the step from being
  // negative when the waits already took longer.
  StepSeconds(std::max(0.0, shownAt + 5.1 - engine.Time().time));
  EXPECT_FALSE(loading->ActiveSelf());
  EXPECT_EQ(loadingImage->GetColor(), Color::Black());
  EXPECT_FALSE(loginSection->ActiveSelf());
}

// The failure rows of a sign-in with email, by code; none of them changes what is stored.
TEST_F(AccountControllerTest, SignInFailuresShowTheirTextAndKeepWhatIsStored) {
  Server().Register("ann@example.com", kPassword, "Ann");
  // Each row pairs stored credentials with the code and status text they must lead to. The
  // unreachable row has correct credentials, so only the connection can fail.
  struct Case {
    const char* email;
    const char* password;
    bool reachable;
    int code;
    const char* status;
  } cases[] = {
      {"ann@example.com", "wrong-password", true, 1008,
       "Login failed: Incorrect password. Please try again."},
      {"not an email", kPassword, true, 1000,
       "Login failed: Invalid parameters. Please check your input."},
      {"ann@example.com", kPassword, false, kBackendUnreachable,
       "Login failed: Unknown error occurred. Please try again later."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Restart();
    // A new installation for each row keeps the credentials of the previous one out of this start.
    installation = std::make_unique<Installation>();
    StoreAccount(c.email, c.password);
    BuildAccount();
    // Changed after the build but before the first frame, in time for the start-up sign-in to go
    // to a port where no server is expected.
    if (!c.reachable) client->SetServerUrl("http://127.0.0.1:1");
    // Start-up writes "Loading..." first, so an empty or loading text is not yet a result.
    ASSERT_TRUE(
        Until([&] { return !logText->GetText().empty() && logText->GetText() != "Loading..."; }));
    EXPECT_EQ(logText->GetText(), c.status);
    EXPECT_NE(account->DebugMessage.find("(code " + std::to_string(c.code) + ")"),
              std::string::npos)
        << account->DebugMessage;
    // Exactly one error line for each failure. The log is cleared at the end of the row, so
    // earlier lines cannot add to the count.
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "(code " + std::to_string(c.code) + ")"), 1);
    EXPECT_FALSE(account->connectedToAnAccount);
    EXPECT_FALSE(account->Login_Successful);
    EXPECT_EQ(installation->prefs.GetString(AccountController::kEmailKey), c.email);
    EXPECT_EQ(installation->secureStore.Get(AccountController::kPasswordSecret), c.password);
    log.Clear();
  }
}

TEST_F(AccountControllerTest, UnknownEmailTurnsIntoARegistrationWithTheSignUpInputs) {
  // The stored email is unknown to the server, so the sign-in fails with 1001 and the controller
  // goes on to register. The name comes from the input field, filled before the first frame runs.
  StoreAccount("new@example.com", kPassword);
  BuildAccount();
  emailInput->SetText("new@example.com");
  nameInput->SetText("Newcomer");
  // Registration has its own success text, different from the "Login successful!" of a sign-in, so
  // this wait cannot end on the wrong path.
  ASSERT_TRUE(Until([&] { return logText->GetText() == "Success successful!"; }));
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "(code 1001)"), 1);
  EXPECT_EQ(account->DebugMessage, "you're now connected!");
  EXPECT_TRUE(account->connectedToAnAccount);
  EXPECT_FALSE(loginSection->ActiveSelf());
  EXPECT_EQ(installation->prefs.GetString(AccountController::kUserNameKey), "Newcomer");
  ASSERT_TRUE(Until([&] { return account->userName == "Newcomer"; }));
  // Asks the server directly, which shows that the account was created with the stored password.
  EXPECT_FALSE(Server().SignIn("new@example.com", kPassword).empty());
}

TEST_F(AccountControllerTest, ASixtyCharacterNameIsCutToFiftyAndDotsAndWrittenBack) {
  BuildAccount();
  Step();
  std::string name;
  // Sixty characters but 90 bytes, so counting bytes and counting characters give different cuts.
  for (int i = 0; i < 60; ++i)
    name += i < 30 ? "a" : "\xC3\xA9";  // 30 ASCII, 30 two-byte letters
  emailInput->SetText("long@example.com");
  nameInput->SetText(name);
  account->userPassword = kPassword;
  account->ON_CLIC_CREATE_ACCOUNT();
  // Fifty characters are the 30 ASCII letters and 20 of the two-byte ones, 70 bytes in all. A cut
  // after 50 bytes would keep only 10 of the latter.
  std::string expected = name.substr(0, 30 + 20 * 2) + "...";
  // Checked without stepping a frame: the shortened name is back in the input by the time the call
  // returns.
  EXPECT_EQ(nameInput->GetText(), expected);
  EXPECT_EQ(account->username, expected);
  EXPECT_EQ(emailInput->GetText(), "long@example.com");
  // The server's account info returns the cut name, so that is the one that was registered.
  ASSERT_TRUE(Until([&] { return account->userName == expected; }));
}

TEST_F(AccountControllerTest, RegistrationFailuresAllSayTheEmailIsInUse) {
  Server().Register("ann@example.com", kPassword, "Ann");
  BuildAccount();
  Step();
  account->userPassword = kPassword;
  emailInput->SetText("ann@example.com");
  nameInput->SetText("Ann");
  account->ON_CLIC_CREATE_ACCOUNT();
  ASSERT_TRUE(Until([&] { return logText->GetText() == "Email address is already in use."; }));
  EXPECT_EQ(account->DebugMessage, "Email address is already in use.");
  EXPECT_FALSE(account->connectedToAnAccount);

  // Both failures show the same text, so it is cleared first; otherwise the second wait would end
  // at once on the first result.
  logText->SetText("");
  emailInput->SetText("no-at-sign");
  account->ON_CLIC_CREATE_ACCOUNT();
  ASSERT_TRUE(Until([&] { return logText->GetText() == "Email address is already in use."; }));
  // The screen shows the same text for a malformed address, and only the debug message tells the
  // cause by its code.
  EXPECT_NE(account->DebugMessage.find("(code 1000)"), std::string::npos);
  // Neither failed attempt may leave an email behind, or the next start would try to sign in with
  // it.
  EXPECT_FALSE(installation->prefs.HasKey(AccountController::kEmailKey));
}

TEST_F(AccountControllerTest, DeviceLoginMakesOneSecretPerInstallationAndShowsTheLoginedSection) {
  BuildAccount(/*anonymeLogin=*/true);
  ASSERT_TRUE(Until([&] { return account->getStatsFinished; }));
  EXPECT_EQ(log.Count(LogLevel::Info, "Congratulations, you're now connected with mobile ID!"), 1);
  EXPECT_EQ(logText->GetText(), "Login successful!");
  EXPECT_EQ(account->DebugMessage, "you're now connected with mobile ID!");
  EXPECT_TRUE(loginedSection->ActiveSelf());
  EXPECT_TRUE(account->Login_Successful);
  std::optional<std::string> secret =
      installation->secureStore.Get(AccountController::kDeviceSecret);
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->size(), 32u);
  // The next start signs into the same account with the same secret.
  std::string firstPlayer;
  // The player id is empty until account info has been read, so the test asks for it and waits.
  account->GetAccountInfo();
  ASSERT_TRUE(Until([&] { return !account->userID.empty(); }));
  firstPlayer = account->userID;
  // The installation outlives the restart, and with it the device secret. An equal player id then
  // shows that the second start found the first account instead of making another.
  Restart();
  BuildAccount(true);
  ASSERT_TRUE(Until([&] { return Connected(); }));
  account->GetAccountInfo();
  ASSERT_TRUE(Until([&] { return !account->userID.empty(); }));
  EXPECT_EQ(account->userID, firstPlayer);
  EXPECT_EQ(installation->secureStore.Get(AccountController::kDeviceSecret), secret);
}

TEST_F(AccountControllerTest, DeviceLoginFailureShowsTheInvalidParametersText) {
  BuildAccount(true);
  client->SetServerUrl("http://127.0.0.1:1");
  ASSERT_TRUE(
      Until([&] { return !logText->GetText().empty() && logText->GetText() != "Loading..."; }));
  // Unlike the sign-in with email, an unreachable server gives the invalid parameters text and
  // code 1501 here.
  EXPECT_EQ(logText->GetText(), "Login failed: Invalid parameters. Please check your input.");
  EXPECT_NE(account->DebugMessage.find("(code 1501)"), std::string::npos);
  EXPECT_FALSE(account->connectedToAnAccount);
}

TEST_F(AccountControllerTest, RecoveryLoginIsAddedToTheDeviceAccount) {
  BuildAccount(true);
  ASSERT_TRUE(Until([&] { return Connected(); }));
  // The fields are set directly, without the inputs, because recovery takes its credentials from
  // them.
  account->userEmail = "ann@example.com";
  account->userPassword = kPassword;
  account->username = "Ann";
  // Removes the text left by the device login, so the wait below sees only what the recovery
  // writes.
  logText->SetText("");
  account->ON_CLIC_ADD_RECOVERY();
  ASSERT_TRUE(
      Until([&] { return logText->GetText() == "Congratulations, you're now connected!"; }));
  // The device login logs a different sentence, ending in "with mobile ID!", so this count covers
  // the recovery alone.
  EXPECT_EQ(log.Count(LogLevel::Info, "Congratulations, you're now connected!"), 1);
  EXPECT_EQ(account->DebugMessage, "you're now connected!");
  EXPECT_EQ(installation->prefs.GetString(AccountController::kEmailKey), "ann@example.com");
  EXPECT_EQ(installation->secureStore.Get(AccountController::kPasswordSecret), kPassword);
  EXPECT_FALSE(Server().SignIn("ann@example.com", kPassword).empty());
}

TEST_F(AccountControllerTest, AFailedRecoveryLoginTurnsIntoASignInWithTheSameCredentials) {
  // The email is already taken, so adding it to the device account has to fail with 1006 and lead
  // to the sign-in.
  Server().Register("ann@example.com", kPassword, "Ann");
  BuildAccount(true);
  ASSERT_TRUE(Until([&] { return Connected(); }));
  account->userEmail = "ann@example.com";
  account->userPassword = kPassword;
  account->username = "Ann";
  account->ON_CLIC_ADD_RECOVERY();
  // The device login has already left "Login successful!" on screen, so the text alone would end
  // the wait at once. The logged 1006 shows that the recovery was tried and refused.
  ASSERT_TRUE(Until([&] {
    return logText->GetText() == "Login successful!" &&
           log.CountContaining(LogLevel::Error, "(code 1006)") == 1;
  }));
  EXPECT_EQ(log.Count(LogLevel::Info, "Congratulations, you're now connected!"), 1);
  // The name belongs to the account registered on the server, so the player has moved from the
  // device account to that one.
  ASSERT_TRUE(Until([&] { return account->userName == "Ann"; }));
}

TEST_F(AccountControllerTest, AfterSignOutTheNextStartDoesNotSignIn) {
  Server().Register("ann@example.com", kPassword, "Ann");
  StoreAccount("ann@example.com", kPassword);
  BuildAccount();
  // Waits for both reads to finish, so none is still running when the sign-out comes and the
  // player id has a value to compare.
  ASSERT_TRUE(Until([&] { return account->getStatsFinished && !account->userID.empty(); }));
  std::string player = account->userID;
  account->LOG_OUT();
  EXPECT_EQ(log.Count(LogLevel::Info, "Now Disconnected."), 1);
  EXPECT_EQ(logText->GetText(), "Now Disconnected.");
  EXPECT_FALSE(account->connectedToAnAccount);
  EXPECT_FALSE(account->Login_Successful);
  EXPECT_FALSE(loginSection->ActiveSelf());
  EXPECT_EQ(account->userID, player);  // kept until the next read
  // Both halves of the stored login have to go, since the next start signs in from them.
  EXPECT_FALSE(installation->prefs.HasKey(AccountController::kEmailKey));
  EXPECT_FALSE(installation->secureStore.Get(AccountController::kPasswordSecret));
  Settle();

  Restart();
  // Counted after the restart, so requests of the first session stay out of it. The account still
  // exists on the server; only the missing credentials keep the start quiet.
  int before = ServerRequests();
  BuildAccount();
  Step(30);
  Settle();
  EXPECT_EQ(ServerRequests(), before);
  EXPECT_EQ(logText->GetText(), "Loading...");
}

TEST_F(AccountControllerTest, APasswordLeftInThePreferencesMovesOnceIntoTheSecureStore) {
  Server().Register("ann@example.com", kPassword, "Ann");
  // Email and password both start in the preferences and the secure store holds no password, so
  // the sign-in depends on the move happening first.
  installation->prefs.SetString(AccountController::kEmailKey, "ann@example.com");
  installation->prefs.SetString(AccountController::kLegacyPasswordKey, kPassword);
  BuildAccount();
  ASSERT_TRUE(Until([&] { return Connected(); }));
  EXPECT_FALSE(installation->prefs.HasKey(AccountController::kLegacyPasswordKey));
  EXPECT_EQ(installation->secureStore.Get(AccountController::kPasswordSecret), kPassword);
  // The preferences have to be saved at least once after the move.
  EXPECT_GE(installation->prefs.SaveCount(), 1);
}

TEST_F(AccountControllerTest, OnlyOneControllerIsKeptAndTheTitleIdIsSetWhenEmpty) {
  AccountController& first = BuildAccount();
  Step();
  EXPECT_EQ(AccountController::controller, &first);
  EXPECT_EQ(client->Settings().titleId, "tintaro");
  {
    // The second controller is built in a scope of its own, closed before the frames that follow.
    Engine::BuildScope build(engine);
    Create("Second").AddComponent<AccountController>();
  }
  Step(2);
  EXPECT_EQ(AccountController::controller, &first);
  // The shared pointer still names the first controller and the second is gone from the engine, so
  // which one stays depends on the order of creation.
  EXPECT_EQ(engine.FindAll<AccountController>().size(), 1u);
}

TEST_F(AccountControllerTest, NextReportsAMissingTargetOrComponent) {
  BuildAccount();
  Step();
  account->Next();
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[AccountController] No object is assigned to the NextScreen field."),
            1);
  // An object without the component takes the other failing branch. Each call logs its own message
  // once and returns.
  account->NextScreen = &Create("next");
  account->Next();
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[AccountController] The object assigned to NextScreen has "
                      "no NextScreen component."),
            1);
}

TEST_F(AccountControllerTest, NoPasswordTokenOrDeviceSecretAppearsInAnyLogLine) {
  // Stored email credentials and device login are both turned on, so one run has both the password
  // and the device secret to look for.
  StoreAccount("ann@example.com", kPassword);
  BuildAccount(true);
  emailInput->SetText("ann@example.com");
  nameInput->SetText("Ann");
  ASSERT_TRUE(Until([&] { return account->getStatsFinished; }));  // 1001, then registered
  // The statistic and the sign-out give more code paths a chance to log before the messages are
  // searched.
  account->SetStat("Level", 2);
  account->LOG_OUT();
  Settle();
  std::string secret = installation->secureStore.Get(AccountController::kDeviceSecret).value_or("");
  for (const LoggedMessage& message : log.Messages()) {
    EXPECT_EQ(message.text.find(kPassword), std::string::npos) << message.text;
    // An empty string is found in any text, so without a device secret this check is skipped
    // instead of failing on each message.
    if (!secret.empty()) {
      EXPECT_EQ(message.text.find(secret), std::string::npos) << message.text;
    }
  }
  // Makes sure the server was really used; a run without requests would have little to log and
  // prove nothing.
  EXPECT_GT(ServerRequests(), 3);
}

}  // namespace
}  // namespace tintaro::testing

namespace tintaro::testing {
namespace {

TEST_F(AccountControllerTest, AReloadedSceneHandsItsPanelToTheKeptService) {
  // Each load runs BuildAccount again, which makes a new panel and points the fixture's logText at
  // the new status line.
  engine.RegisterScene("account", [this](Engine&) { BuildAccount(); });
  engine.LoadScene("account");
  Step(2);
  AccountController* kept = AccountController::controller;
  ASSERT_NE(kept, nullptr);
  // Kept only to compare addresses; the object itself is not used after the second load.
  Text* firstStatusLine = logText;
  engine.LoadScene("account");
  Step(2);
  EXPECT_EQ(AccountController::controller, kept);
  EXPECT_EQ(engine.FindAll<AccountController>().size(), 1u);
  EXPECT_NE(logText, firstStatusLine);
  // The surviving controller must point at the new panel's text, because the one it was built with
  // belongs to the earlier load.
  EXPECT_EQ(kept->Logtext.Get(), logText);
  EXPECT_EQ(logText->GetText(), "Loading...");
  // A message written now has to appear on the new line, which shows that the reference is in use
  // and not just stored.
  kept->LOG_OUT();
  EXPECT_EQ(logText->GetText(), "Now Disconnected.");
}

}  // namespace
}  // namespace tintaro::testing
