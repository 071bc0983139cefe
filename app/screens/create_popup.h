// "create": the player's own picture from a file. A text field for the file's path (prefilled
// with the pictures folder; a desktop file chooser is not used, so that it works the same in a
// window and headless), the Create button, and while the picture is made a progress bar with its
// stage and a Cancel button; a refused file says why in the card and the player can try another.
// Closing the card stops a running import. When the picture is made the card closes and
// `onCreated` runs. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "foundation/popup.h"

namespace tintaro {
class Button;
class Image;
class InputField;
class SceneObject;
class Text;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;
class PictureImport;

class CreatePicturePopup : public Popup {
 public:
  static constexpr const char* kPopupId = "create";

  // Authored.
  PictureImport* import = nullptr;
  InputField* pathField = nullptr;
  Text* statusText = nullptr;
  SceneObject* progress = nullptr;
  Image* progressFill = nullptr;
  Text* percentText = nullptr;
  Button* createButton = nullptr;
  Button* cancelButton = nullptr;
  // The folder the path field starts in.
  std::string startFolder;
  // After a picture was made and the card closed; gets the new level's id.
  std::function<void(const std::string& levelId)> onCreated;

  // Starts making a picture from the path in the field.
  void CreateFromField();

 protected:
  // Input: nothing, or [std::string path] to start with that file at once.
  void OnShowing(const Payload& inData) override;
  void OnHiding(bool cancelled) override;
  void Update() override;

 private:
  void Refresh();
  bool shownDone_ = false;
};

// The popup, on `overlay`.
CreatePicturePopup& BuildCreatePopup(const Kit& kit, SceneObject& overlay, PictureImport& import,
                                     const std::string& startFolder);

}  // namespace tintaro::app
