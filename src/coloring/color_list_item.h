// One swatch of the palette: the colour, its number, and markers for the selected and the
// completed colour. Made from an authored template by the palette's pool. Main thread only.
#pragma once

#include "foundation/clickable_list_item.h"
#include "platform/ui.h"

namespace tintaro {

class ColorListItem : public ClickableListItem {
 public:
  // Authored parts of the template.
  Image* colorImage = nullptr;
  Text* numberText = nullptr;
  SceneObject* completedObj = nullptr;
  SceneObject* selectedObj = nullptr;

  // Tints the swatch, shows `number`, hides both markers.
  void Setup(const Color& color, int number);
  void SetSelected(bool isSelected);
  // Hides the number and shows the completed marker.
  void SetCompleted();
};

}  // namespace tintaro
