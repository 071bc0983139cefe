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
  // The number's two inks: the one that reads on the swatch is used, the other is its halo (an
  // Outline on the number, when there is one).
  Color darkInk{0.196f, 0.176f, 0.259f, 1};
  Color lightInk = Color::White();

  // Tints the swatch, shows `number` in the ink that reads on it, hides both markers.
  void Setup(const Color& color, int number);
  void SetSelected(bool isSelected);
  // Hides the number and shows the completed marker.
  void SetCompleted();
  // A short pulse that points the player at this swatch (a tap on a region of its colour while
  // another was selected). Changes nothing else.
  void Flash();
};

}  // namespace tintaro
