// The notice shown when the app lacks a device permission (saving a picture to the gallery).
// Input: the permission's name; optionally also the platform's own message and title (a desktop
// names the folder it could not write and how to choose another, instead of the phone's text).
// Main thread only.
#pragma once

#include <string>

#include "foundation/popup.h"

namespace tintaro {

class PermissionsPopup : public Popup {
 public:
  static constexpr const char* kMessage =
      "The required permission has not been granted to this application.\n\nPlease open your "
      "device settings and give this application the required {0} permission. Thank you!";

  Text* messageText = nullptr;
  Text* titleText = nullptr;  // optional: shows the given title, else the authored one

  // The message with `permission` in place of {0}.
  static std::string Message(const std::string& permission);

 protected:
  void OnShowing(const Payload& inData) override;

 private:
  std::string authoredTitle_;
  bool titleRead_ = false;
};

}  // namespace tintaro
