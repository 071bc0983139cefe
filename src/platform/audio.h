// Sound: clips loaded from files, the audio player component that plays them, and the device
// behind it: SDL2_mixer, or a silent device that plays nothing but keeps each playback "playing"
// for exactly its clip's length in frame time, so headless runs can observe when a sound ends.
// Players play on the device of their engine's services (Services::Audio()). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/scene.h"

namespace tintaro {

// Decoded sound data. Made by a device; usable only with devices of the same kind.
class AudioClip {
 public:
  AudioClip(std::string name, double length) : name_(std::move(name)), length_(length) {}
  virtual ~AudioClip() = default;
  const std::string& Name() const { return name_; }
  // Seconds.
  double Length() const { return length_; }

 private:
  std::string name_;
  double length_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioDevice {
 public:
  // A playback; 0 is none.
  using Voice = std::uint64_t;

  AudioDevice();
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  virtual std::string Name() const = 0;
  // WAV, OGG, MP3 or FLAC; null, with the reason in `error`, when the file is missing or damaged.
  virtual AudioClipPtr Load(const std::filesystem::path& path, std::string* error = nullptr) = 0;
  virtual Voice Play(const AudioClip& clip, bool loop, float volume) = 0;
  virtual void Stop(Voice voice) = 0;
  // False once a one-shot playback has reached its end or was stopped.
  virtual bool IsPlaying(Voice voice) const = 0;
  virtual void SetVolume(Voice voice, float volume) = 0;
  // Application pause (the program loop calls it): every playback holds its place until resumed.
  virtual void SetPaused(bool paused) = 0;

  // Expires with the device, so players never reach a device that is gone.
  std::weak_ptr<void> LifeToken() const { return life_; }

 private:
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

// SDL2_mixer on the audio driver of the environment (SDL_AUDIODRIVER); null, with the reason,
// when no audio device opens.
std::unique_ptr<AudioDevice> CreateMixerAudioDevice(std::string* error = nullptr);

// Reads a sound file's length in seconds; none, with the reason, when it cannot.
using AudioLengthProbe =
    std::function<std::optional<double>(const std::filesystem::path& path, std::string* error)>;

// The silent device: plays nothing, but each playback counts as playing for exactly its clip's
// length on `clock` (seconds). It loads files only with a `probe` to learn their lengths.
std::unique_ptr<AudioDevice> CreateSilentAudioDevice(std::function<double()> clock,
                                                     AudioLengthProbe probe = {});
// The silent device on `engine`'s real time since start-up (the sum of its frame steps, so
// fixed-step tests see exact lengths), learning lengths through SDL2_mixer on the dummy driver.
std::unique_ptr<AudioDevice> CreateSilentAudioDevice(const Engine& engine);

// A clip of `seconds` of silence for the silent device (tests without sound files).
AudioClipPtr MakeSilentClip(std::string name, double seconds);

// Plays one clip on its scene object. Stopped when disabled or destroyed; paused with the app.
class AudioPlayer : public Component {
 public:
  AudioClipPtr clip;
  bool loop = false;

  float Volume() const { return volume_; }
  void SetVolume(float volume);

  // Starts the clip from its beginning (a playback already running is stopped first).
  void Play();
  // Starts it after `delay` seconds of unscaled time; counts as playing while it waits.
  void PlayDelayed(double delay);
  void Stop();
  // Waiting to start or sounding.
  bool IsPlaying() const;

 protected:
  void Update() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  void StartNow();

  float volume_ = 1;
  AudioDevice* Device() const;

  AudioDevice* device_ = nullptr;  // the device the voice plays on
  std::weak_ptr<void> deviceLife_;
  AudioDevice::Voice voice_ = 0;
  bool waiting_ = false;
  double startAt_ = 0;
};

}  // namespace tintaro
