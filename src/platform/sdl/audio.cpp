#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace tintaro {

// Devices.

namespace {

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

std::uint32_t LittleEndian(const char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// The length of a plain PCM (or float) WAV file from its header, as the mixer would count it
// (whole sample frames; a data chunk cut short holds what the file has). None for any other file,
// which the mixer then decodes.
std::optional<double> WavHeaderLength(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12];
  if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return std::nullopt;
  std::uint32_t format = 0, rate = 0, blockAlign = 0;
  // A bounded walk over the chunks: fmt first, then data.
  for (int chunk = 0; chunk < 64; ++chunk) {
    char header[8];
    if (!in.read(header, 8)) return std::nullopt;
    const std::uint32_t size = LittleEndian(header + 4, 4);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      char fmt[16];
      if (size < 16 || !in.read(fmt, 16)) return std::nullopt;
      format = LittleEndian(fmt, 2);
      rate = LittleEndian(fmt + 4, 4);
      blockAlign = LittleEndian(fmt + 12, 2);
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(header, "data", 4) == 0) {
      if ((format != 1 && format != 3) || rate == 0 || blockAlign == 0) return std::nullopt;
      const std::streamoff at = in.tellg();
      in.seekg(0, std::ios::end);
      const std::streamoff end = in.tellg();
      if (at < 0 || end < at) return std::nullopt;
      const std::uint64_t bytes =
          std::min<std::uint64_t>(size, static_cast<std::uint64_t>(end - at));
      return static_cast<double>(bytes / blockAlign) / rate;
    } else {
      in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
    if (!in) return std::nullopt;
  }
  return std::nullopt;
}

// Learns clip lengths from a WAV file's header, or else by decoding with SDL2_mixer: on the app's
// mixer if one is open, else on one it opens on the dummy driver (which plays nothing) and closes
// when it goes. (Opening the mixer and decoding the start-up sounds took ~18 ms of the main
// scene's build; the silent device needs no samples.)
class MixerLengthProbe {
 public:
  MixerLengthProbe() = default;
  MixerLengthProbe(const MixerLengthProbe&) = delete;
  MixerLengthProbe& operator=(const MixerLengthProbe&) = delete;
  ~MixerLengthProbe() {
    if (mixerOpen_) CloseMixer();
  }

  std::optional<double> Length(const std::filesystem::path& path, std::string* error) {
    if (std::optional<double> length = WavHeaderLength(path)) return length;
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr) && !mixerOpen_) {
      std::string reason;
      mixerOpen_ = OpenMixer("dummy", &reason);
      if (!mixerOpen_) {
        SetError(error, "cannot decode " + path.string() + ": " + reason);
        return std::nullopt;
      }
    }
    Mix_Chunk* chunk = LoadChunk(path, error);
    if (!chunk) return std::nullopt;
    double length = static_cast<double>(chunk->alen) / (kFrequency * kBytesPerFrame);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0)
      length = static_cast<double>(chunk->alen) /
               (frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    Mix_FreeChunk(chunk);
    return length;
  }

 private:
  bool mixerOpen_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateMixerAudioDevice(std::string* error) {
  if (!OpenMixer(nullptr, error)) return nullptr;
  Mix_AllocateChannels(16);
  return std::make_unique<MixerDevice>();
}

std::unique_ptr<AudioDevice> CreateSilentAudioDevice(const Engine& engine) {
  auto probe = std::make_shared<MixerLengthProbe>();
  return CreateSilentAudioDevice([&engine] { return engine.Time().realtimeSinceStartup; },
                                 [probe](const std::filesystem::path& path, std::string* error) {
                                   return probe->Length(path, error);
                                 });
}

}  // namespace tintaro
