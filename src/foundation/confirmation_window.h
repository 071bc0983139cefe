// A two-button panel with a message for yes/no questions (the exit question). Not a popup: it is
// shown and hidden at once, and each opening keeps only its own pair of actions. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui.h"

namespace tintaro {

class ConfirmationWindow : public Component {
 public:
  using Action = std::function<void()>;

  // Authored parts.
  SceneObject* confirmationPanel = nullptr;
  Text* messageText = nullptr;
  Button* confirmButton = nullptr;
  Button* cancelButton = nullptr;

  // Shows the panel with `message`; each button runs its action (if any), then hides the panel.
  void Show(const std::string& message, Action confirmAction, Action cancelAction);
  void Hide();
  bool IsShown() const { return confirmationPanel && confirmationPanel->ActiveSelf(); }

 private:
  Action onConfirm;
  Action onCancel;
};

}  // namespace tintaro
