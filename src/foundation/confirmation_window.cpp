/*
 * Shows a panel with a message and, on a press, runs that button's action before hiding the panel.
 * Show keeps the actions in members, and the click handlers read them when pressed.
 */
#include "foundation/confirmation_window.h"

namespace tintaro {

void ConfirmationWindow::Show(const std::string& message, Action confirmAction,
                              Action cancelAction) {
  if (confirmationPanel) confirmationPanel->SetActive(true);
  if (messageText) messageText->SetText(message);
  onConfirm = std::move(confirmAction);
  onCancel = std::move(cancelAction);
  // Assigning replaces every earlier click handler.
  Ref<ConfirmationWindow> self(this);
  if (confirmButton)
    confirmButton->onClick = [self] {
      if (!self) return;
      Action action = self->onConfirm;  // the action may show the window again
      if (action) action();
      // Tested a second time because the action may have destroyed this window.
      if (self) self->Hide();
    };
  if (cancelButton)
    cancelButton->onClick = [self] {
      if (!self) return;
      Action action = self->onCancel;
      if (action) action();
      if (self) self->Hide();
    };
}

void ConfirmationWindow::Hide() {
  if (confirmationPanel) confirmationPanel->SetActive(false);
}

}  // namespace tintaro
