// The quit question on the back key, and the return to the app after a full-screen overlay
// closed. On the phone the back key arrives as a message from the platform; on the desktop the
// component listens to the back key (Escape) itself while `listenToBackKey` is set. Quitting is the
// engine's orderly stop, which writes the saves. Main thread only.
#pragma once

#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class ConfirmationWindow;

class AdExitHandler : public Component {
 public:
  static constexpr const char* kQuitQuestion = "Are you sure you want to quit?";

  // Authored.
  ConfirmationWindow* confirmationWindow = nullptr;
  bool listenToBackKey = true;

  // The back key's message (its text is not used).
  void OnBackPressed(const std::string& message);
  // The two answers.
  void OnClickLogout();
  void OnCancelExit();
  // A full-screen overlay closed.
  void OnAdClosed();
  static void HandleAdExit();

 protected:
  void Update() override;

 private:
  Routine ResumeAfterAd();
};

}  // namespace tintaro
