#include "coloring/color_list.h"

#include "coloring/color_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"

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
      CheckCompleted(index);
      item->SetIndex(index);
      item->OnListItemClicked = [this](int clicked, const std::any&) {
        OnColorListItemClicked(clicked);
      };
    }
  }
  SelectedColorIndex = selectedColorIndex;
}

void ColorList::Clear() {
  if (colorListItemPool) colorListItemPool->ReturnAllObjectsToPool();
  colorListItems.clear();
}

void ColorList::CheckCompleted(int colorIndex) {
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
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
  SelectedColorIndex = index;
  OnColorSelected(index);
}

}  // namespace tintaro
