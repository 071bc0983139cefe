// The popup "level_selected", opened by the game manager for a locked picture or one with
// progress: a preview of the picture and the choices that fit it (continue, restart, delete,
// unlock with its price). It holds one load reference on the level from opening until closing.
// Main thread only.
#pragma once

#include <string>

#include "foundation/popup.h"

namespace tintaro {

class LevelData;
class PictureCreator;

class SelectLevelPopup : public Popup {
 public:
  static constexpr const char* kPopupId = "level_selected";
  // The analytics logger's standard content selection event and its parameters.
  static constexpr const char* kSelectContentEvent = "select_content";
  static constexpr const char* kContentIdParameter = "content_id";
  static constexpr const char* kContentTypeParameter = "content_type";

  // Authored.
  Text* titleText = nullptr;  // shows the picture's category
  RectTransform* pictureContainer = nullptr;
  PictureCreator* pictureCreator = nullptr;
  SceneObject* loadingIndicator = nullptr;
  float containerSize = 600;  // the longer side of the preview frame, canvas units
  SceneObject* continueButton = nullptr;
  SceneObject* deleteButton = nullptr;
  SceneObject* restartButton = nullptr;
  SceneObject* unlockButton = nullptr;
  Text* unlockAmountText = nullptr;

  // The level shown, or null.
  LevelData* levelData = nullptr;

  void OnLoadManagerFinished(const std::string& levelId, bool success);

 protected:
  // inData: [LevelData*, bool locked and not unlocked].
  void OnShowing(const Payload& inData) override;
  void OnHiding(bool cancelled) override;
  void OnDestroy() override;

 private:
  void LoadPreview();
  void SetPictureImage();
  void ReleaseLevel();
  void ShowTitle();
  static void SetActive(SceneObject* object, bool active);
};

}  // namespace tintaro
