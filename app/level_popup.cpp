/*
 * Sets up the popup for one level from the payload it is shown with: the level pointer at index 0
 * and the locked flag at index 1. The flag and the level's saved progress decide which buttons and
 * message appear. The level stays available through Level() until the popup hides.
 */
#include "level_popup.h"

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_save_data.h"
#include "home_screen.h"
#include "platform/ui.h"

namespace tintaro::app {

void LevelPopup::OnShowing(const Payload& inData) {
  LevelData* const* level = PayloadGet<LevelData*>(inData, 0);
  const bool* locked = PayloadGet<bool>(inData, 1);
  levelData_ = level ? *level : nullptr;
  const bool isLocked = locked && *locked;
  bool completed = false, started = false;
  // Progress is not consulted for a locked level, so completed and started both stay false and
  // only the unlock button is shown.
  if (levelData_ && !isLocked) {
    LevelSaveData* progress = levelData_->LevelSaveData();
    completed = progress && progress->isCompleted;
    GameManager* game = GameManager::Instance();
    started = !completed && game && game->IsLevelPlaying(levelData_->Id());
  }
  if (continueButton) continueButton->SetActive(started);
  // A completed level shows restart and delete without continue, because started is false whenever
  // completed is true.
  if (restartButton) restartButton->SetActive(completed || started);
  if (deleteButton) deleteButton->SetActive(completed || started);
  if (unlockButton) unlockButton->SetActive(isLocked);
  if (levelData_) {
    if (titleText) titleText->SetText(HomeScreen::DisplayName(levelData_->Id()));
    if (unlockAmountText) unlockAmountText->SetText(std::to_string(levelData_->coinsToUnlock));
  }
  if (messageText)
    messageText->SetText(isLocked    ? "Unlock this picture with coins."
                         : completed ? "You finished this picture."
                                     : "You have started this picture.");
}

void LevelPopup::OnHiding(bool cancelled) {
  // The base class runs first, so Level() still answers while it handles the hiding.
  Popup::OnHiding(cancelled);
  levelData_ = nullptr;
}

}  // namespace tintaro::app
