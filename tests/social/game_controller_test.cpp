// The account panel's statistics lines and score, against a real backend.
#include "social/game_controller.h"

#include <gtest/gtest.h>

#include "account_fixture.h"

namespace tintaro::testing {
namespace {

// Used for registering on the server and for the stored secret. The two must match, or the
// automatic sign-in is refused.
constexpr const char* kPassword = "tulip-garden-42";

class GameControllerTest : public AccountTest {
 protected:
  // Signs in as a registered player with these statistics and waits for the panel to show them.
  void SignInWith(const std::vector<std::pair<std::string, int>>& statistics) {
    // The player and the statistics are created on the server before the panel exists, so the
    // panel's first read already finds them.
    std::string token = Server().Register("ann@example.com", kPassword, "Ann");
    for (const auto& [name, value] : statistics)
      Server().SetStatistic(token, name, value);
    // Address and password must be stored before BuildAccount, because the account signs in from
    // them without further input.
    installation->prefs.SetString(AccountController::kEmailKey, "ann@example.com");
    installation->secureStore.Put(AccountController::kPasswordSecret, kPassword);
    BuildAccount();
    BuildGameController();
    ASSERT_TRUE(Until([&] { return account->getStatsFinished && !account->userID.empty(); }));
    // The panel's lines follow the fetched values with a delay. Tests that change a value step the
    // same 1.1 seconds before reading the texts.
    StepSeconds(1.1);
  }
};

// Level is never stored for this player, so the panel must fall back to 0 rather than leave the
// line blank.
TEST_F(GameControllerTest, ReadStatisticsShowAMissingLevelAsZero) {
  SignInWith({{"HightScore", 120}, {"Money", 7}});
  EXPECT_EQ(hightScoreText->GetText(), "Hight Score: 120");
  EXPECT_EQ(levelText->GetText(), "Level 0");
  EXPECT_EQ(moneyText->GetText(), "7 credits");
  EXPECT_EQ(scoreText->GetText(), "0 points");
  EXPECT_EQ(userIdText->GetText(), "");
  EXPECT_FALSE(game->LoadingScreen->ActiveSelf());
}

// With a high score of 15, the first 10 points stay below it and send nothing. The second 10 make
// 20, which exceeds 15 and is posted once.
TEST_F(GameControllerTest, ScoreAboveTheHighScoreIsWrittenOnceOnTheSecondUpdate) {
  SignInWith({{"HightScore", 15}});
  ASSERT_EQ(game->hightScore, 15);
  // Requests are counted from here, so those logged during sign-in do not matter.
  int before = log.CountContaining(LogLevel::Info, "[Backend] POST /v1/statistics");
  game->UpdateScore(10);
  Settle();
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "[Backend] POST /v1/statistics"), before);
  game->UpdateScore(10);
  Settle();
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "[Backend] POST /v1/statistics"), before + 1);
  StepSeconds(1.1);
  EXPECT_EQ(scoreText->GetText(), "20 points");
  EXPECT_EQ(hightScoreText->GetText(), "Hight Score: 20");
  // Reads the value back through a fresh sign-in, so it checks what the server stored and not what
  // the panel shows.
  Reply stored = Server().Get("/v1/statistics", Server().SignIn("ann@example.com", kPassword));
  EXPECT_EQ(stored.body["statistics"][0]["value"], 20);
}

// The arguments are changes, not new values, and may be negative: 3 + 1 gives 4 and 40 - 15 gives
// 25.
TEST_F(GameControllerTest, LevelAndMoneyUpdatesAddToTheShownValues) {
  SignInWith({{"Level", 3}, {"Money", 40}});
  game->UpdateLevel(1);
  game->UpdateMoney(-15);
  Settle();
  StepSeconds(1.1);
  EXPECT_EQ(levelText->GetText(), "Level 4");
  EXPECT_EQ(moneyText->GetText(), "25 credits");
}

// No address or password is stored here, so the account stays anonymous.
TEST_F(GameControllerTest, AnonymousPanelSaysSoAndSectionsSwitch) {
  BuildAccount();
  BuildGameController();
  Step();
  EXPECT_FALSE(game->SignInSection->ActiveSelf());
  EXPECT_TRUE(game->SignUpSection->ActiveSelf());
  StepSeconds(1.1);
  EXPECT_EQ(userIdText->GetText(), "Connected anonymously...");
  game->ActivateSignInOrOutPanel();
  EXPECT_TRUE(game->SignInSection->ActiveSelf());
  EXPECT_FALSE(game->SignUpSection->ActiveSelf());
  game->SetActiveScreen();
  EXPECT_FALSE(game->SignInSection->ActiveSelf());
  EXPECT_TRUE(game->SignUpSection->ActiveSelf());
  // Nobody registers as the shared GameController.
  EXPECT_EQ(GameController::gameController, nullptr);
}

TEST_F(GameControllerTest, SignOutClearsTheSignedInFlag) {
  SignInWith({});
  game->LoginSection = loginSection;
  // Made visible first, so that finding it hidden afterwards is the work of SignOut.
  loginSection->SetActive(true);
  game->SignOut();
  EXPECT_FALSE(account->Login_Successful);
  EXPECT_FALSE(account->connectedToAnAccount);
  EXPECT_FALSE(loginSection->ActiveSelf());
  EXPECT_EQ(logText->GetText(), "Now Disconnected.");
}

}  // namespace
}  // namespace tintaro::testing
