// The popup manager: popups registered under string ids, opened by id with input data and a
// closing callback; several may be open at once, kept in opening order. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/popup.h"
#include "foundation/singleton_component.h"

namespace tintaro {

class PopupManager : public SingletonComponent<PopupManager> {
 public:
  struct PopupInfo {
    std::string popupId;
    Popup* popup = nullptr;
  };

  // Authored popups; set before the manager's creation step.
  std::vector<PopupInfo> popupInfos;
  // Opened and not yet closing, oldest first.
  std::vector<Popup*> activePopups;

  void Show(const std::string& id) { Show(id, {}, nullptr); }
  void Show(const std::string& id, const Payload& inData) { Show(id, inData, nullptr); }
  void Show(const std::string& id, const Payload& inData, Popup::PopupClosed popupClosed);
  // The back key's close: false when no popup is open; otherwise cancels the newest one if it
  // allows that, and answers true either way.
  bool CloseActivePopup();
  // Called by a popup when it starts closing.
  void OnPopupHiding(Popup& popup);

 protected:
  void Awake() override;
};

}  // namespace tintaro
