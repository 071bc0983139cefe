// The settings dialog: two switches bound to the sound manager's music and sound-effect switches.
// Main thread only.
#pragma once

#include "foundation/popup.h"

namespace tintaro {

class SettingsPopup : public Popup {
 public:
  ToggleSwitch* musicToggle = nullptr;
  ToggleSwitch* soundToggle = nullptr;

 protected:
  // Shows the current switches first and only then listens, so setting up switches nothing.
  void Start() override;
};

}  // namespace tintaro
