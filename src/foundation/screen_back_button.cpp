/*
 * Links a button to the back stack and fades it by listening for screen switches. Start hooks both
 * events; OnDestroy unhooks the switch listener through its stored handle.
 */
#include "foundation/screen_back_button.h"

#include "foundation/screen_manager.h"
#include "foundation/ui_animation.h"
#include "platform/log.h"

namespace tintaro {

void ScreenBackButton::Start() {
  if (Button* button = GetComponent<Button>())
    button->onClick += [] {
      if (ScreenManager* manager = ScreenManager::Instance()) manager->Back();
    };
  else
    Log::Error("[ScreenBackButton] There is no button on " + Object().Name());
  // The start-up switch to home has no screen to leave, so it raises no switching event; the
  // hidden state has to be set here.
  CG().SetAlpha(0);
  if (ScreenManager* manager = ScreenManager::Instance()) {
    Ref<ScreenBackButton> self(this);
    switchHandle_ =
        manager->OnSwitchingScreens.Add([self](const std::string& fromId, const std::string& toId) {
          if (self) self->OnSwitchingScreens(fromId, toId);
        });
  }
}

void ScreenBackButton::OnDestroy() {
  // Exists() is asked first because Instance() would search for a manager or log a warning.
  if (switchHandle_ && ScreenManager::Exists())
    ScreenManager::Instance()->OnSwitchingScreens.Remove(switchHandle_);
}

void ScreenBackButton::OnSwitchingScreens(const std::string& fromId, const std::string& toId) {
  const std::string& home = ScreenManager::Instance()->HomeScreenId();
  float from, to;
  if (toId == home) {
    from = 1, to = 0;
  } else if (fromId == home) {
    from = 0, to = 1;
  } else {
    return;
  }
  UIAnimation& fade = UIAnimation::Alpha(CG(), from, to, fadeDuration);
  fade.style = UIAnimation::Style::EaseOut;
  fade.Play();
}

}  // namespace tintaro
