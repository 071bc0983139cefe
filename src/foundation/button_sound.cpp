#include "foundation/button_sound.h"

#include "foundation/sound_manager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

void ButtonSound::Awake() {
  Button* button = GetComponent<Button>();
  if (!button) {
    Log::Warning("[ButtonSound] There is no button on " + Object().Name());
    return;
  }
  Ref<ButtonSound> self(this);
  button->onClick += [self] {
    // The sound manager may be gone while the app shuts down.
    if (self && SoundManager::Exists()) SoundManager::Instance()->Play(self->soundId, false, 0);
  };
}

}  // namespace tintaro
