#include "coloring/button_click_handler.h"

#include "coloring/game_manager.h"
#include "platform/log.h"

namespace tintaro {

void ButtonClickHandler::OnButtonClick() {
  if (!gameManager) {
    Log::Error("GameManager reference is missing!");
    return;
  }
  // Same checks and errors as a simulated click.
  gameManager->SimulateLevelClick(categoryIndex, levelIndex);
}

}  // namespace tintaro
