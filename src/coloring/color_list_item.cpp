#include "coloring/color_list_item.h"

#include <string>

namespace tintaro {

void ColorListItem::Setup(const Color& color, int number) {
  if (colorImage) colorImage->SetColor(color);
  if (numberText) {
    numberText->SetText(std::to_string(number));
    numberText->SetEnabled(true);
  }
  if (selectedObj) selectedObj->SetActive(false);
  if (completedObj) completedObj->SetActive(false);
}

void ColorListItem::SetSelected(bool isSelected) {
  if (selectedObj) selectedObj->SetActive(isSelected);
}

void ColorListItem::SetCompleted() {
  if (numberText) numberText->SetEnabled(false);
  if (completedObj) completedObj->SetActive(true);
}

}  // namespace tintaro
