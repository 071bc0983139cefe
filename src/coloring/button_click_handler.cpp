#include "coloring/button_click_handler.h"

#include "coloring/game_manager.h"
#include "platform/log.h"

namespace tintaro {

void ButtonClickHandler::OnButtonClick() {
  if (!gameManager) {
    Log::Error("GameManager reference is missing!");
    return;
  }
  std::vector<CategoryData>& categories = gameManager->Categories();
  if (categoryIndex < 0 || categoryIndex >= static_cast<int>(categories.size())) {
    Log::Error("Invalid category index!");
    return;
  }
  auto& levels = categories[static_cast<std::size_t>(categoryIndex)].levels;
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size())) {
    Log::Error("Invalid level index!");
    return;
  }
  gameManager->LevelSelected(levels[static_cast<std::size_t>(levelIndex)].get());
}

}  // namespace tintaro
