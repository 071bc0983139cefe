// A button of the main screen's bottom navigation bar: its icon and label are tinted to show
// whether its sub-screen is the current one. Main thread only.
#pragma once

#include "platform/ui.h"

namespace tintaro {

class MainScreenSubNavButton : public UIBehaviour {
 public:
  // The label colour of the selected button; other buttons are opaque white.
  static constexpr Color kSelectedTextColor{230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1};

  // Authored.
  Image* buttonIcon = nullptr;
  Text* buttonText = nullptr;
  Color normalColor = Color::White();
  Color selectedColor{0, 0, 0, 0};

  void SetSelected(bool isSelected);
  bool IsSelected() const { return selected_; }

 private:
  bool selected_ = false;
};

}  // namespace tintaro
