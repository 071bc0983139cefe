// Insets a full-screen UI rectangle into the device's safe area (notch, home bar) when it is
// first activated: the top edge moves down by the top margin and the bottom edge up by the bottom
// margin, in canvas units. Base of every screen. Main thread only.
#pragma once

#include "foundation/ui_component.h"

namespace tintaro {

class SafeAreaAdjuster : public UIComponent {
 protected:
  // The safe-area step. Overrides call the base first.
  void Start() override;
};

}  // namespace tintaro
