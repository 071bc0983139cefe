/*
 * Plays clips by creating one child object per playback and tracking it in one of two lists,
 * one-shot or looping. Update sweeps the one-shot list, while loops stay until they are stopped.
 * The two switches gate Play, and flipping one stops or restarts sounds of its type.
 */
#include "foundation/sound_manager.h"

#include "platform/log.h"

namespace tintaro {

// Lifecycle.

void SoundManager::Awake() {
  SaveableManager<SoundManager>::Awake();
  playingAudioSources_.clear();
  loopingAudioSources_.clear();
  InitSave();
}

// Play checks the switch itself, so a loop whose type is off is not created here.
void SoundManager::Start() {
  for (const SoundInfo& info : soundInfos)
    if (info.playAndLoopOnStart) Play(info.id, true, 0);
}

void SoundManager::Update() {
  std::erase_if(playingAudioSources_, [this](const PlayingSound& sound) {
    AudioPlayer* player = sound.audioSource.Get();
    if (player && player->IsPlaying()) return false;
    // A player that is already gone has no object left to destroy; its entry is just dropped.
    if (player) Destroy(player->Object());
    return true;
  });
}

// Playing.

void SoundManager::Play(const std::string& id, bool loop, float playDelay) {
  const SoundInfo* info = nullptr;
  for (const SoundInfo& candidate : soundInfos)
    if (candidate.id == id) {
      info = &candidate;
      break;
    }
  if (!info) {
    Log::Error("[SoundManager] There is no Sound Info with the given id: " + id);
    return;
  }
  if (!IsOn(info->type)) return;

  SceneObject& object = GetEngine().CreateObject("sound_" + id, &Object());
  AudioPlayer& player = object.AddComponent<AudioPlayer>();
  player.clip = info->audioClip;
  player.loop = loop;
  player.SetVolume(info->clipVolume);
  if (playDelay > 0)
    player.PlayDelayed(playDelay);
  else
    player.Play();
  (loop ? loopingAudioSources_ : playingAudioSources_)
      .push_back({*info, Ref<AudioPlayer>(&player)});
}

template <typename Match>
void SoundManager::StopWhere(Match match) {
  // The predicate also does the stopping: returning true makes erase_if drop the entry, including
  // one whose player no longer exists.
  auto stop = [&](const PlayingSound& sound) {
    if (!match(sound.soundInfo)) return false;
    if (AudioPlayer* player = sound.audioSource.Get()) {
      player->Stop();
      Destroy(player->Object());
    }
    return true;
  };
  std::erase_if(playingAudioSources_, stop);
  std::erase_if(loopingAudioSources_, stop);
}

void SoundManager::Stop(const std::string& id) {
  StopWhere([&](const SoundInfo& info) { return info.id == id; });
}

void SoundManager::Stop(SoundType type) {
  StopWhere([&](const SoundInfo& info) { return info.type == type; });
}

// Switches.

bool SoundManager::IsOn(SoundType type) const {
  return type == SoundType::Music ? isMusicOn_ : isSoundEffectsOn_;
}

void SoundManager::SetSoundTypeOnOff(SoundType type, bool isOn) {
  // Without this return, switching on a type that is already on would start its loops a second
  // time.
  if (IsOn(type) == isOn) return;
  (type == SoundType::Music ? isMusicOn_ : isSoundEffectsOn_) = isOn;
  // The flag is already changed here, which PlayLooping needs because Play refuses a type that is
  // off. Switching off stops everything of the type, but switching on brings back only the
  // playAndLoopOnStart sounds.
  if (isOn)
    PlayLooping(type);
  else
    Stop(type);
}

void SoundManager::PlayLooping(SoundType type) {
  for (const SoundInfo& info : soundInfos)
    if (info.type == type && info.playAndLoopOnStart) Play(info.id, true, 0);
}

// Save section.

JsonValue SoundManager::Save() {
  JsonValue data;
  data.Set("is_music_on", isMusicOn_);
  data.Set("is_sound_effects_on", isSoundEffectsOn_);
  return data;
}

void SoundManager::LoadSaveData(bool exists, const JsonValue& saveData) {
  if (exists) {
    isMusicOn_ = saveData["is_music_on"].AsBool();
    isSoundEffectsOn_ = saveData["is_sound_effects_on"].AsBool();
  } else {
    // With no saved section, both switches start on.
    isMusicOn_ = true;
    isSoundEffectsOn_ = true;
  }
}

}  // namespace tintaro
