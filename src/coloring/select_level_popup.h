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
  static void SetActive(SceneObject* object, bool active);
};

// Authored look of the popup, for building it in code.
struct SelectLevelPopupSettings {
  float containerSize = 600;
  float panelWidth = 840;
  float panelHeight = 1180;
  float buttonHeight = 120;
  int fontSize = 44;
  Color panelColor = Color::White();
  Color dimColor{0, 0, 0, 0.6f};
  Color buttonColor{183 / 255.0f, 59 / 255.0f, 173 / 255.0f, 1};
};

// The popup over the whole of `parent` (a dimmed backdrop that cancels it, a panel with the
// preview and the four choice buttons, each closing with its action). The caller registers it with
// the popup manager under kPopupId.
SelectLevelPopup& BuildSelectLevelPopup(SceneObject& parent,
                                        const SelectLevelPopupSettings& settings = {});

}  // namespace tintaro
