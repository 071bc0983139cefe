/*
 * Builds the palette row from the active level's colours and keeps its selection. Initialize must
 * run first, since Setup makes no swatches without a pool. Setup empties the row and refills it
 * from the pool; a swatch's click then comes back here with its palette index, which moves the
 * selection and tells the listeners.
 */
#include "coloring/color_list.h"

#include "coloring/color_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "platform/ui.h"

namespace tintaro {

void ColorList::Initialize() {
  colorListItemPool =
      std::make_unique<ObjectPool>(GetEngine(), colorListItemTemplate, 1, colorListContainer,
                                   ObjectPool::PoolBehaviour::SceneObject);
  colorListItems.clear();
}

void ColorList::Setup(int selectedColorIndex) {
  Clear();
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
  const LevelFileData* file = level ? level->LevelFileData() : nullptr;
  if (file && colorListItemPool) {
    for (std::size_t i = 0; i < file->colors.size(); ++i) {
      ColorListItem* item = colorListItemPool->GetObject<ColorListItem>();
      if (!item) break;  // the template is missing or is not a swatch
      // Palette order is display order, whichever copies the pool hands out.
      item->Object().SetAsLastSibling();
      colorListItems.push_back(item);
      const int index = static_cast<int>(i);
      const LevelColor& c = file->colors[i];
      item->Setup(Color{c.r, c.g, c.b, c.a}, index + 1);
      item->SetSelected(index == selectedColorIndex);
      // Needs the swatch already in colorListItems, and has to follow item->Setup, which hides the
      // completed marker.
      CheckCompleted(index);
      item->SetIndex(index);
      item->OnListItemClicked = [this](int clicked, const std::any&) {
        OnColorListItemClicked(clicked);
      };
    }
  }
  // Stored without calling OnColorSelected, so listeners hear of clicks, not of the row being
  // refilled.
  SelectedColorIndex = selectedColorIndex;
}

void ColorList::Clear() {
  if (colorListItemPool) colorListItemPool->ReturnAllObjectsToPool();
  colorListItems.clear();
}

void ColorList::CheckCompleted(int colorIndex) {
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
  // The row is shorter than the palette when the pool gave no swatch, and empty after Clear.
  if (!level || colorIndex >= static_cast<int>(colorListItems.size())) return;
  if (level->IsColorComplete(colorIndex))
    colorListItems[static_cast<std::size_t>(colorIndex)]->SetCompleted();
}

void ColorList::OnColorListItemClicked(int index) {
  if (index == SelectedColorIndex) return;
  const int count = static_cast<int>(colorListItems.size());
  if (SelectedColorIndex >= 0 && SelectedColorIndex < count)
    colorListItems[static_cast<std::size_t>(SelectedColorIndex)]->SetSelected(false);
  if (index >= 0 && index < count)
    colorListItems[static_cast<std::size_t>(index)]->SetSelected(true);
  // Updated before the callback, so a listener that reads SelectedColorIndex sees the new colour.
  SelectedColorIndex = index;
  OnColorSelected(index);
}

void ColorList::ScrollIntoView(int colorIndex) {
  if (colorIndex < 0 || colorIndex >= static_cast<int>(colorListItems.size())) return;
  ColorListItem* item = colorListItems[static_cast<std::size_t>(colorIndex)];
  ScrollRect* scroll = Object().GetComponent<ScrollRect>();
  if (!item || !scroll || !scroll->content) return;
  RectTransform& view = scroll->ViewRect();
  const Rect viewRect = view.WorldRect();
  const Rect itemRect = item->RectT().WorldRect();
  // In world units: for a view from 0 to 300 and a swatch from 320 to 380, the shift is 300 - 380
  // = -80. If a swatch overhangs both sides, the second test wins and its right edge is aligned.
  float shift = 0;
  if (itemRect.x < viewRect.x) shift = viewRect.x - itemRect.x;
  if (itemRect.x + itemRect.width > viewRect.x + viewRect.width)
    shift = (viewRect.x + viewRect.width) - (itemRect.x + itemRect.width);
  if (shift == 0) return;
  // World length of one local unit along x: at scale 2, a shift of -80 moves the content by -40.
  const float scale = view.LocalToWorld().Apply({1, 0}).x - view.LocalToWorld().Apply({0, 0}).x;
  Vec2 position = scroll->content->AnchoredPosition();
  position.x += shift / (scale != 0 ? scale : 1);
  scroll->StopMovement();
  scroll->SetContentAnchoredPosition(position);
}

}  // namespace tintaro
