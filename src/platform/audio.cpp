/*
 * Implements the silent device and the player component. A player asks its engine's services for a
 * device each time a sound starts, then keeps the device pointer, its life token and the voice
 * number for later calls. Device() hands the pointer out only while the token is alive, so the
 * other methods go through it before they touch a voice.
 */
#include "platform/audio.h"

#include <algorithm>
#include <unordered_map>

#include "platform/services.h"

namespace tintaro {

// Devices.

namespace {

// Plays nothing; each playback counts as playing for its clip's length on the device's clock.
class SilentDevice : public AudioDevice {
 public:
  SilentDevice(std::function<double()> clock, AudioLengthProbe probe)
      : clock_(std::move(clock)), probe_(std::move(probe)) {}

  std::string Name() const override { return "silent"; }

  AudioClipPtr Load(const std::filesystem::path& path, std::string* error) override {
    if (!probe_) {
      if (error) *error = "cannot decode " + path.string() + ": no audio decoder";
      return nullptr;
    }
    std::optional<double> length = probe_(path, error);
    if (!length) return nullptr;
    return std::make_shared<AudioClip>(path.filename().string(), *length);
  }

  Voice Play(const AudioClip& clip, bool loop, float) override {
    Voice voice = nextVoice_++;
    voices_[voice] = {clip.Length(), loop, Now()};
    return voice;
  }
  void Stop(Voice voice) override { voices_.erase(voice); }
  bool IsPlaying(Voice voice) const override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    // A 2 second clip started at 10 counts as playing at 11.9 but not at 12; a looping one goes on
    // until Stop.
    return it->second.loop || Now() - it->second.start < it->second.length;
  }
  void SetVolume(Voice, float) override {}
  void SetPaused(bool paused) override {
    // A repeated call must change nothing: a second pause would move pausedAt_, and a second
    // resume would shift the starts again.
    if (paused == paused_) return;
    double now = clock_();
    if (paused) {
      pausedAt_ = now;
    } else {
      // Shift every playback by the time spent paused.
      for (auto& [id, v] : voices_)
        v.start += now - pausedAt_;
    }
    paused_ = paused;
  }

 private:
  struct VoiceState {
    double length;
    bool loop;
    double start;
  };

  // Time stands still during a pause. A playback started at 10, paused at 11 and resumed at 15
  // gets start 14, so one second still counts as played.
  double Now() const { return paused_ ? pausedAt_ : clock_(); }

  std::function<double()> clock_;
  AudioLengthProbe probe_;
  std::unordered_map<Voice, VoiceState> voices_;
  Voice nextVoice_ = 1;
  bool paused_ = false;
  double pausedAt_ = 0;
};

}  // namespace

AudioDevice::AudioDevice() = default;
AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioDevice> CreateSilentAudioDevice(std::function<double()> clock,
                                                     AudioLengthProbe probe) {
  return std::make_unique<SilentDevice>(std::move(clock), std::move(probe));
}

AudioClipPtr MakeSilentClip(std::string name, double seconds) {
  // A negative length becomes 0, and such a clip is over at once unless it loops.
  return std::make_shared<AudioClip>(std::move(name), std::max(seconds, 0.0));
}

// The player.

AudioDevice* AudioPlayer::Device() const {
  return device_ && !deviceLife_.expired() ? device_ : nullptr;
}

void AudioPlayer::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (AudioDevice* device = Device()) device->SetVolume(voice_, volume_);
}

void AudioPlayer::Play() {
  Stop();
  StartNow();
}

void AudioPlayer::PlayDelayed(double delay) {
  Stop();
  if (delay <= 0) {
    StartNow();
    return;
  }
  waiting_ = true;
  startAt_ = GetEngine().Time().unscaledTime + delay;
}

void AudioPlayer::Stop() {
  waiting_ = false;
  if (AudioDevice* device = Device()) device->Stop(voice_);
  voice_ = 0;
  device_ = nullptr;
}

bool AudioPlayer::IsPlaying() const {
  if (waiting_) return true;
  AudioDevice* device = Device();
  return device && device->IsPlaying(voice_);
}

void AudioPlayer::Update() {
  // The small tolerance accepts a clock that rounding left just short: ten double steps of 0.1 add
  // up to 0.9999999999999999.
  if (waiting_ && GetEngine().Time().unscaledTime + 1e-9 >= startAt_) {
    // Without this reset the clip would start again on each later frame.
    waiting_ = false;
    StartNow();
  }
}

void AudioPlayer::StartNow() {
  // With no clip set, no voice is started and IsPlaying() stays false.
  if (!clip) return;
  AudioDevice& device = GetEngine().Services().Audio();
  device_ = &device;
  deviceLife_ = device.LifeToken();
  voice_ = device.Play(*clip, loop, volume_);
}

}  // namespace tintaro
