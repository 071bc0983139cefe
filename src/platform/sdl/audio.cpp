#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace tintaro {

// Devices.

namespace {

AudioDevice* currentDevice = nullptr;

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

constexpr int kFrequency = 48000;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;  // 16-bit samples

// Opens SDL's audio and the mixer on `driver` (null: the environment's choice). Returns false with
// the reason.
bool OpenMixer(const char* driver, std::string* error) {
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok) {
    SetError(error, std::string("audio: ") + SDL_GetError());
    return false;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kChannels, 1024) != 0) {
    SetError(error, std::string("mixer: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void CloseMixer() {
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

struct ChunkDeleter {
  void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};

class MixerClip : public AudioClip {
 public:
  MixerClip(std::string name, Mix_Chunk* chunk)
      : AudioClip(std::move(name),
                  static_cast<double>(chunk->alen) / (kFrequency * kBytesPerFrame)),
        chunk(chunk) {}
  std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk;
};

Mix_Chunk* LoadChunk(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    SetError(error, "no sound file " + path.string());
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.string().c_str());
  if (!chunk) SetError(error, "cannot decode " + path.string() + ": " + Mix_GetError());
  return chunk;
}

class MixerDevice : public AudioDevice {
 public:
  ~MixerDevice() override {
    Mix_HaltChannel(-1);
    CloseMixer();
  }

  std::string Name() const override { return "mixer"; }

  AudioClipPtr Load(const std::filesystem::path& path, std::string* error) override {
    Mix_Chunk* chunk = LoadChunk(path, error);
    if (!chunk) return nullptr;
    return std::make_shared<MixerClip>(path.filename().string(), chunk);
  }

  Voice Play(const AudioClip& clip, bool loop, float volume) override {
    auto* mixerClip = dynamic_cast<const MixerClip*>(&clip);
    if (!mixerClip) {
      Log::Error("[AudioPlayer] The clip " + clip.Name() + " was not loaded by the mixer.");
      return 0;
    }
    int channel = Mix_PlayChannel(-1, mixerClip->chunk.get(), loop ? -1 : 0);
    if (channel < 0) {
      // Every channel is busy: make more rather than drop the sound.
      Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
      channel = Mix_PlayChannel(-1, mixerClip->chunk.get(), loop ? -1 : 0);
    }
    if (channel < 0) {
      Log::Error(std::string("[AudioPlayer] Cannot play ") + clip.Name() + ": " + Mix_GetError());
      return 0;
    }
    Mix_Volume(channel, ToMixerVolume(volume));
    if (paused_) Mix_Pause(channel);
    if (static_cast<std::size_t>(channel) >= channelVoice_.size())
      channelVoice_.resize(static_cast<std::size_t>(channel) + 1, 0);
    Voice voice = nextVoice_++;
    channelVoice_[static_cast<std::size_t>(channel)] = voice;
    return voice;
  }

  void Stop(Voice voice) override {
    int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelVoice_[static_cast<std::size_t>(channel)] = 0;
  }

  bool IsPlaying(Voice voice) const override {
    int channel = ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel);
  }

  void SetVolume(Voice voice, float volume) override {
    int channel = ChannelOf(voice);
    if (channel >= 0) Mix_Volume(channel, ToMixerVolume(volume));
  }

  void SetPaused(bool paused) override {
    paused_ = paused;
    if (paused)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }

 private:
  static int ToMixerVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
  }
  // A channel keeps the voice it last started, so a reused channel no longer answers for an
  // older voice.
  int ChannelOf(Voice voice) const {
    if (voice == 0) return -1;
    for (std::size_t c = 0; c < channelVoice_.size(); ++c)
      if (channelVoice_[c] == voice) return static_cast<int>(c);
    return -1;
  }

  std::vector<Voice> channelVoice_;
  Voice nextVoice_ = 1;
  bool paused_ = false;
};

class SilentDevice : public AudioDevice {
 public:
  explicit SilentDevice(std::function<double()> clock) : clock_(std::move(clock)) {}
  ~SilentDevice() override {
    if (mixerOpen_) CloseMixer();
  }

  std::string Name() const override { return "silent"; }

  AudioClipPtr Load(const std::filesystem::path& path, std::string* error) override {
    // Decoding needs an open mixer: use the app's if there is one, else open one on the dummy
    // driver, which plays nothing.
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr) && !mixerOpen_) {
      std::string reason;
      mixerOpen_ = OpenMixer("dummy", &reason);
      if (!mixerOpen_) {
        SetError(error, "cannot decode " + path.string() + ": " + reason);
        return nullptr;
      }
    }
    Mix_Chunk* chunk = LoadChunk(path, error);
    if (!chunk) return nullptr;
    // Only the length is kept: the clip is never played.
    double length = static_cast<double>(chunk->alen) / (kFrequency * kBytesPerFrame);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0)
      length = static_cast<double>(chunk->alen) /
               (frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    Mix_FreeChunk(chunk);
    return std::make_shared<AudioClip>(path.filename().string(), length);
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
    return it->second.loop || Now() - it->second.start < it->second.length;
  }
  void SetVolume(Voice, float) override {}
  void SetPaused(bool paused) override {
    if (paused == paused_) return;
    double now = Clock();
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

  double Clock() const {
    if (clock_) return clock_();
    if (Engine* engine = Engine::Current()) return engine->Time().realtimeSinceStartup;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  double Now() const { return paused_ ? pausedAt_ : Clock(); }

  std::function<double()> clock_;
  std::unordered_map<Voice, VoiceState> voices_;
  Voice nextVoice_ = 1;
  bool paused_ = false;
  double pausedAt_ = 0;
  bool mixerOpen_ = false;
};

}  // namespace

AudioDevice::AudioDevice() : previous_(currentDevice) {
  currentDevice = this;
}

AudioDevice::~AudioDevice() {
  if (currentDevice == this) currentDevice = previous_;
}

AudioDevice& AudioDevice::Current() {
  if (currentDevice) return *currentDevice;
  // Made on first use and kept for the process: scenes with sound run without any set-up.
  static SilentDevice* fallback = [] {
    auto* device = new SilentDevice({});
    currentDevice = device->previous_;
    return device;
  }();
  return *fallback;
}

std::unique_ptr<AudioDevice> CreateMixerAudioDevice(std::string* error) {
  if (!OpenMixer(nullptr, error)) return nullptr;
  Mix_AllocateChannels(16);
  return std::make_unique<MixerDevice>();
}

std::unique_ptr<AudioDevice> CreateSilentAudioDevice(std::function<double()> clock) {
  return std::make_unique<SilentDevice>(std::move(clock));
}

AudioClipPtr MakeSilentClip(std::string name, double seconds) {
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
  if (waiting_ && GetEngine().Time().unscaledTime + 1e-9 >= startAt_) {
    waiting_ = false;
    StartNow();
  }
}

void AudioPlayer::StartNow() {
  if (!clip) return;
  AudioDevice& device = AudioDevice::Current();
  device_ = &device;
  deviceLife_ = device.LifeToken();
  voice_ = device.Play(*clip, loop, volume_);
}

}  // namespace tintaro
