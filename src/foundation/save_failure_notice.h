// Tells the player when saving stops working: a banner with the reason, shown once per run of
// failed saves (the save manager keeps trying on its interval) and faded out after a while. Play
// goes on meanwhile. Main thread only.
#pragma once

#include <string>

#include "foundation/ui_component.h"
#include "platform/callback.h"
#include "platform/routine.h"

namespace tintaro {

class SaveFailureNotice : public UIComponent {
 public:
  // Authored.
  FadeGroup* container = nullptr;
  Text* messageText = nullptr;
  // "{0}" becomes the short reason (the system's words, e.g. "No space left on device").
  std::string messageFormat = "Your progress is not being saved ({0}). Trying again…";
  double showSeconds = 6;
  float fadeSeconds = 0.35f;

  // Shows the banner for a save failure with the save manager's full reason.
  void Show(const std::string& reason);
  bool Shown() const;
  // The last part of a save failure's reason: what the system said.
  static std::string ShortReason(const std::string& reason);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Reveal();
  Routine HideLater();

  CallbackList<void(const std::string&)>::Handle subscription_ = 0;
  bool subscribed_ = false;
  int shows_ = 0;
  bool pending_ = false;
};

}  // namespace tintaro
