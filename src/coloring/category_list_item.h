// A category tab of the library screen: its label and the underline that marks the selected tab.
// Main thread only.
#pragma once

#include <string>

#include "foundation/clickable_list_item.h"

namespace tintaro {

class CategoryListItem : public ClickableListItem {
 public:
  // The label colour of the selected tab; other tabs are opaque white.
  static constexpr Color kSelectedTextColor{230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1};

  // Authored.
  Text* categoryText = nullptr;
  Image* underlineObject = nullptr;
  Color normalColor = Color::White();
  Color selectedColor{183 / 255.0f, 59 / 255.0f, 173 / 255.0f, 1};

  void Setup(const std::string& displayText);
  void SetSelected(bool isSelected);
};

}  // namespace tintaro
