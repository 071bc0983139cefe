// The account panel's controller: shows the signed-in player's statistics (refreshed every
// second), switches between the sign-in and sign-up sections and forwards the panel's buttons and
// inputs to the account service. Main thread only.
#pragma once

#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class Text;

class GameController : public Component {
 public:
  // No component registers itself here, so requests addressed to it are not carried out.
  static GameController* gameController;

  // Authored fields.
  Text* userIdText = nullptr;
  Text* hightScoreText = nullptr;
  Text* scoreText = nullptr;
  Text* levelText = nullptr;
  Text* moneyText = nullptr;
  Text* Logtext = nullptr;
  SceneObject* SignInSection = nullptr;
  SceneObject* SignUpSection = nullptr;
  SceneObject* PanelsScreen = nullptr;
  SceneObject* ConnectionPanel = nullptr;
  SceneObject* LoginedSection = nullptr;
  SceneObject* LoginSection = nullptr;
  SceneObject* LoadingScreen = nullptr;

  // Runtime: the displayed values; currentScore counts from 0 while the panel lives.
  int hightScore = 0;
  int currentScore = 0;
  int level = 0;
  int money = 0;

  // Operations for the panel's controls.
  void SignInOrUp();
  void ActivateSignInOrOutPanel();
  void SetActiveScreen();
  void PanelsSetActive();
  void SignOut();
  void CreateRecoveryAccount();
  void GetUserEmail(const std::string& value);
  void GetUserName(const std::string& value);
  void GetUserPassword(const std::string& value);
  void UpdateScore(int value);
  void UpdateLevel(int value);
  void UpdateMoney(int value);
  void Updatelogin();

  // One pass of the statistics refresh (the routine runs it every second).
  void RefreshStatistics();

 protected:
  void Start() override;

 private:
  Routine StatisticsRefresh();
};

}  // namespace tintaro
