/*
 * Switches a library tab between its selected and plain look, and sets its label; a label or
 * underline left null is simply skipped.
 */
#include "coloring/category_list_item.h"

namespace tintaro {

void CategoryListItem::Setup(const std::string& displayText) {
  if (categoryText) categoryText->SetText(displayText);
}

void CategoryListItem::SetSelected(bool isSelected) {
  if (underlineObject) {
    underlineObject->SetColor(isSelected ? selectedColor : normalColor);
    underlineObject->Object().SetActive(isSelected);
  }
  if (categoryText) categoryText->SetColor(isSelected ? kSelectedTextColor : Color::White());
}

}  // namespace tintaro
