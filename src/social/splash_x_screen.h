// The splash panel's leaderboard button: open to signed-in players only; others are asked to sign
// in first. Its panels may be popups (opened through the popup manager) or plain objects.
// Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class ConfirmationWindow;

class SplashXScreen : public Component {
 public:
  static constexpr const char* kLoginQuestion = "Please log in to view the leaderboard.";

  // Authored.
  SceneObject* Login = nullptr;
  SceneObject* Leaderboard = nullptr;
  ConfirmationWindow* confirmationWindow = nullptr;

  // The leaderboard button.
  void AskForConfirmation();

  // Whether the player is signed in (the account service's flag).
  static bool SignedIn();
  // Opens or closes a panel: a popup through the popup manager, another object by activating it.
  static void ShowPanel(SceneObject* panel);
  static void HidePanel(SceneObject* panel);
};

}  // namespace tintaro
