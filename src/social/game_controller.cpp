/*
 * Copies the account service's player data into the panel's texts once a second and passes button
 * presses and typed inputs back to that service. Start launches the refresh routine; each pass
 * overwrites hightScore, level and money, and the Update methods work from those copies rather
 * than from the service's data. Authored references may be null and are checked before use.
 */
#include "social/game_controller.h"

#include "platform/log.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "social/account_controller.h"

namespace tintaro {
namespace {

void SetShown(SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void Show(Text* text, const std::string& value) {
  if (text) text->SetText(value);
}

// Logs an error when there is no service, so callers only need to return. RefreshStatistics reads
// the pointer directly instead, which keeps a missing service from logging every second.
AccountController* Account() {
  if (!AccountController::controller) Log::Error("[GameController] There is no account service.");
  return AccountController::controller;
}

}  // namespace

GameController* GameController::gameController = nullptr;

void GameController::Start() {
  if (LoadingScreen)
    if (Image* image = LoadingScreen->GetComponent<Image>()) image->SetColor(Color::Black());
  Show(Logtext, "Loading...");
  SetShown(SignInSection, false);
  SetShown(SignUpSection, true);
  StartRoutine(StatisticsRefresh());
  if (ConnectionPanel && !ConnectionPanel->ActiveSelf()) SetShown(PanelsScreen, false);
}

// The wait comes first, so the first pass runs about a second after Start.
Routine GameController::StatisticsRefresh() {
  while (true) {
    co_await WaitForSeconds(1);
    RefreshStatistics();
  }
}

void GameController::RefreshStatistics() {
  AccountController* account = AccountController::controller;
  // The loading screen stays up only while an account is connected and getStatsFinished is still
  // false; without a service it is hidden.
  if (!account || !account->connectedToAnAccount || account->getStatsFinished) {
    SetShown(LoadingScreen, false);
    if (account && account->Login_Successful) SetShown(LoginSection, false);
  } else {
    SetShown(LoadingScreen, true);
    SetShown(PanelsScreen, false);
  }
  // A missing service or statistic reads as 0, and find adds no entry for an absent name.
  auto read = [account](const char* name) {
    if (!account) return 0;
    auto found = account->playerData.find(name);
    return found == account->playerData.end() ? 0 : found->second;
  };
  hightScore = read("HightScore");
  level = read("Level");
  money = read("Money");
  Show(userIdText, account && !account->userID.empty() ? "" : "Connected anonymously...");
  Show(hightScoreText, "Hight Score: " + std::to_string(hightScore));
  Show(scoreText, std::to_string(currentScore) + " points");
  Show(levelText, "Level " + std::to_string(level));
  Show(moneyText, std::to_string(money) + " credits");
}

void GameController::SignInOrUp() {
  AccountController* account = Account();
  if (!account) return;
  if (SignInSection && SignInSection->ActiveSelf())
    account->LOGIN_ACTION();
  else
    account->ON_CLIC_CREATE_ACCOUNT();
}

void GameController::ActivateSignInOrOutPanel() {
  // Each section flips its own state, so the two alternate only when they begin opposite, as Start
  // and SetActiveScreen leave them.
  if (SignInSection) SignInSection->SetActive(!SignInSection->ActiveSelf());
  if (SignUpSection) SignUpSection->SetActive(!SignUpSection->ActiveSelf());
}

void GameController::SetActiveScreen() {
  SetShown(SignInSection, false);
  SetShown(SignUpSection, true);
}

void GameController::PanelsSetActive() {
  SetShown(PanelsScreen, false);
  SetShown(LoginedSection, true);
  SetShown(LoginSection, false);
}

void GameController::SignOut() {
  AccountController* account = Account();
  if (!account) return;
  account->LOG_OUT();
  account->Login_Successful = false;
  SetShown(LoginSection, false);
}

void GameController::CreateRecoveryAccount() {
  if (AccountController* account = Account()) account->ON_CLIC_ADD_RECOVERY();
}

void GameController::GetUserEmail(const std::string& value) {
  if (AccountController* account = Account()) account->userEmail = value;
}

void GameController::GetUserName(const std::string& value) {
  if (AccountController* account = Account()) account->username = value;
}

void GameController::GetUserPassword(const std::string& value) {
  if (AccountController* account = Account()) account->userPassword = value;
}

void GameController::UpdateScore(int value) {
  currentScore += value;
  // With hightScore 100 and currentScore 90, a value of 20 sends 110; a value of 10 only ties and
  // sends nothing. The hightScore field itself changes at the next refresh.
  if (hightScore < currentScore)
    if (AccountController* account = Account()) account->SetStat("HightScore", currentScore);
}

// The value is an increment, not the new level: 1 at level 4 sends 5.
void GameController::UpdateLevel(int value) {
  if (AccountController* account = Account()) account->SetStat("Level", value + level);
}

void GameController::UpdateMoney(int value) {
  if (AccountController* account = Account()) account->SetStat("Money", value + money);
}

void GameController::Updatelogin() {
  if (AccountController* account = Account()) account->Login_Successful = false;
}

}  // namespace tintaro
