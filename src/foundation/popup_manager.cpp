/*
 * Looks popups up by id and keeps the open ones in a list whose back is the back key's target.
 * Popups add themselves to nothing: Show appends them here, and their own closing step calls
 * OnPopupHiding to take them off.
 */
#include "foundation/popup_manager.h"

#include <algorithm>

#include "platform/log.h"

namespace tintaro {

void PopupManager::Awake() {
  SingletonComponent<PopupManager>::Awake();
  activePopups.clear();
  for (const PopupInfo& info : popupInfos)
    if (info.popup) info.popup->Initialize();
  Log::Info("Registered Popups:");
  for (const PopupInfo& info : popupInfos)
    Log::Info("Popup ID: " + info.popupId);
}

void PopupManager::Show(const std::string& id, const Payload& inData,
                        Popup::PopupClosed popupClosed) {
  auto info = std::find_if(popupInfos.begin(), popupInfos.end(),
                           [&](const PopupInfo& i) { return i.popupId == id; });
  if (info == popupInfos.end() || !info->popup) {
    Log::Error("[PopupController] Popup with id " + id + " does not exist");
    return;
  }
  // Listed only if the popup accepted, so asking for one that is already open adds no second
  // entry.
  if (info->popup->Show(inData, std::move(popupClosed))) activePopups.push_back(info->popup);
}

bool PopupManager::CloseActivePopup() {
  if (activePopups.empty()) return false;
  Popup* popup = activePopups.back();
  if (popup->CanAndroidBackClosePopup()) popup->Hide(true, {});
  return true;
}

void PopupManager::OnPopupHiding(Popup& popup) {
  auto last = std::find(activePopups.rbegin(), activePopups.rend(), &popup);
  // A reverse iterator's base() points one element further on, hence the std::next: with A, B open
  // and A closing, this yields begin(), which is A.
  if (last != activePopups.rend()) activePopups.erase(std::next(last).base());
}

}  // namespace tintaro
