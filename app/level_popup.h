// The popup "level_selected": asks what to do with a picture that is locked or has progress. It
// shows the picture's name and offers continue, start again and delete for a started picture,
// start again and delete for a finished one, and unlock (with the price) for a locked one; each
// choice closes it with its action for the game manager. Main thread only.
#pragma once

#include "foundation/popup.h"

namespace tintaro {
class LevelData;
class Text;
}  // namespace tintaro

namespace tintaro::app {

class LevelPopup : public Popup {
 public:
  // Authored.
  Text* titleText = nullptr;
  Text* messageText = nullptr;
  SceneObject* continueButton = nullptr;
  SceneObject* restartButton = nullptr;
  SceneObject* deleteButton = nullptr;
  SceneObject* unlockButton = nullptr;
  Text* unlockAmountText = nullptr;

  LevelData* Level() const { return levelData_; }

 protected:
  void OnShowing(const Payload& inData) override;
  void OnHiding(bool cancelled) override;

 private:
  LevelData* levelData_ = nullptr;
};

}  // namespace tintaro::app
