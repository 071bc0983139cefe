// Sound effects and music from an authored table of clips by id, with two switches (music, sound
// effects) kept in the save section "sound_manager". Each playback is a child object "sound_<id>"
// with an audio player; finished one-shots are removed each frame. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/save_manager.h"
#include "platform/audio.h"

namespace tintaro {

class SoundManager : public SaveableManager<SoundManager> {
 public:
  enum class SoundType { SoundEffect = 0, Music = 1 };

  struct SoundInfo {
    std::string id;
    AudioClipPtr audioClip;
    SoundType type = SoundType::SoundEffect;
    // Loop it from the start and whenever its type is switched on.
    bool playAndLoopOnStart = false;
    float clipVolume = 1;
  };

  struct PlayingSound {
    SoundInfo soundInfo;
    Ref<AudioPlayer> audioSource;
  };

  // Authored sound table.
  std::vector<SoundInfo> soundInfos;

  // Playing.
  void Play(const std::string& id) { Play(id, false, 0); }
  // Plays the sound (after `playDelay` seconds when > 0) unless its type is switched off.
  void Play(const std::string& id, bool loop, float playDelay);
  // Stops and removes every playback of the id, one-shot and looping.
  void Stop(const std::string& id);
  void Stop(SoundType type);

  // Switches.
  void SetSoundTypeOnOff(SoundType type, bool isOn);
  bool IsMusicOn() const { return isMusicOn_; }
  bool IsSoundEffectsOn() const { return isSoundEffectsOn_; }

  const std::vector<PlayingSound>& PlayingAudioSources() const { return playingAudioSources_; }
  const std::vector<PlayingSound>& LoopingAudioSources() const { return loopingAudioSources_; }

  // Save section.
  std::string SaveId() const override { return "sound_manager"; }
  JsonValue Save() override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LoadSaveData(bool exists, const JsonValue& saveData) override;

 private:
  bool IsOn(SoundType type) const;
  void PlayLooping(SoundType type);
  template <typename Match>
  void StopWhere(Match match);

  std::vector<PlayingSound> playingAudioSources_;
  std::vector<PlayingSound> loopingAudioSources_;
  bool isMusicOn_ = true;
  bool isSoundEffectsOn_ = true;
};

}  // namespace tintaro
