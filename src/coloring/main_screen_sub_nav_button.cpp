/*
 * Records whether the button is selected and tints its icon and label to match, skipping either if
 * unset.
 */
#include "coloring/main_screen_sub_nav_button.h"

namespace tintaro {

void MainScreenSubNavButton::SetSelected(bool isSelected) {
  selected_ = isSelected;
  if (buttonIcon) buttonIcon->SetColor(isSelected ? selectedColor : normalColor);
  if (buttonText) buttonText->SetColor(isSelected ? kSelectedTextColor : Color::White());
}

}  // namespace tintaro
