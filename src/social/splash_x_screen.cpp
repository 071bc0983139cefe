/*
 * Decides what the leaderboard button opens: the leaderboard when signed in, otherwise a question
 * whose acceptance opens the login panel. Panels with a Popup component are shown and hidden as
 * popups, others by their active flag.
 */
#include "social/splash_x_screen.h"

#include "foundation/confirmation_window.h"
#include "foundation/popup_manager.h"
#include "platform/log.h"
#include "social/account_controller.h"

namespace tintaro {

bool SplashXScreen::SignedIn() {
  return AccountController::controller && AccountController::controller->Login_Successful;
}

void SplashXScreen::ShowPanel(SceneObject* panel) {
  if (!panel) return;
  Popup* popup = panel->GetComponent<Popup>();
  if (!popup) {
    panel->SetActive(true);
    return;
  }
  // The manager shows popups by id, so the id is looked up by pointer; a popup it does not list is
  // shown directly.
  if (PopupManager::Exists())
    for (const PopupManager::PopupInfo& info : PopupManager::Instance()->popupInfos)
      if (info.popup == popup) {
        PopupManager::Instance()->Show(info.popupId);
        return;
      }
  popup->Show();
}

void SplashXScreen::HidePanel(SceneObject* panel) {
  if (!panel) return;
  if (Popup* popup = panel->GetComponent<Popup>())
    popup->Hide(true);
  else
    panel->SetActive(false);
}

void SplashXScreen::AskForConfirmation() {
  if (SignedIn()) {
    ShowPanel(Leaderboard);
    return;
  }
  HidePanel(Leaderboard);
  if (!confirmationWindow) return;
  // The answer may come after this component is gone, so both callbacks test the reference before
  // using it.
  Ref<SplashXScreen> self(this);
  confirmationWindow->Show(
      kLoginQuestion,
      [self] {
        if (self) ShowPanel(self->Login);
      },
      [self] {
        Log::Info("用户取消退出！");
        if (self && self->confirmationWindow) self->confirmationWindow->Hide();
      });
}

}  // namespace tintaro
