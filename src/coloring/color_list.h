// The palette under the game screen's picture: one swatch per colour of the active level, in
// palette order and numbered from 1, the selected colour, and a completed marker on colours whose
// regions are all filled. Swatches come from a pool and are reused between levels. Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/object_pool.h"
#include "platform/callback.h"
#include "platform/scene.h"

namespace tintaro {

class ColorListItem;

class ColorList : public Component {
 public:
  // Authored.
  std::string colorListItemTemplate;  // the engine template of a swatch (a ColorListItem)
  SceneObject* colorListContainer = nullptr;

  std::unique_ptr<ObjectPool> colorListItemPool;
  std::vector<ColorListItem*> colorListItems;  // position i shows palette index i
  int SelectedColorIndex = 0;
  // Told the palette index when the player selects another colour.
  CallbackList<void(int)> OnColorSelected;

  void Initialize();
  // Shows the palette of the game manager's active level with `selectedColorIndex` selected.
  void Setup(int selectedColorIndex);
  void Clear();
  // Marks the swatch completed when every region of the colour is filled.
  void CheckCompleted(int colorIndex);
  // Scrolls the row (the ScrollRect on this object, when there is one) just far enough that the
  // swatch of `colorIndex` is inside it.
  void ScrollIntoView(int colorIndex);

 private:
  void OnColorListItemClicked(int index);
};

}  // namespace tintaro
