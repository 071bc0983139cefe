/*
 * Copies the sound manager's switches into the toggles, then forwards each toggle change back to
 * it.
 */
#include "foundation/settings_popup.h"

#include "foundation/sound_manager.h"

namespace tintaro {

void SettingsPopup::Start() {
  SoundManager* sound = SoundManager::Instance();
  if (!sound) return;
  if (musicToggle) musicToggle->SetToggle(sound->IsMusicOn(), false);
  if (soundToggle) soundToggle->SetToggle(sound->IsSoundEffectsOn(), false);
  if (musicToggle)
    musicToggle->OnValueChanged += [](bool isOn) {
      // The manager is looked up at each change instead of captured, so a toggle that outlives it
      // does nothing.
      if (SoundManager::Exists())
        SoundManager::Instance()->SetSoundTypeOnOff(SoundManager::SoundType::Music, isOn);
    };
  if (soundToggle)
    soundToggle->OnValueChanged += [](bool isOn) {
      if (SoundManager::Exists())
        SoundManager::Instance()->SetSoundTypeOnOff(SoundManager::SoundType::SoundEffect, isOn);
    };
}

}  // namespace tintaro
