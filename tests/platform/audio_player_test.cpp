// Audio players on the silent device (exact simulated lengths in frame time) and on SDL_mixer
// with the dummy driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/audio.h"
#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

// A 16-bit PCM WAV with `channels` channels, optionally an odd-sized chunk before the data and
// its data chunk claiming more than the file holds.
std::string WavWith(double seconds, int rate, int channels, bool extraChunk, bool cut) {
  // Appends the low `bytes` bytes of `v`, least significant first, as RIFF numbers are stored:
  // le(s, 0x1234, 2) pushes 0x34 and then 0x12.
  auto le = [](std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // The cast drops a part frame: 0.25 s at 22050 Hz gives 5512 frames, not 5512.5, so the tests
  // compare lengths with a tolerance.
  const std::uint32_t frames = static_cast<std::uint32_t>(seconds * rate);
  // Bytes of one frame, two for each channel's sample: 2 for mono, 4 for stereo.
  const std::uint32_t block = 2 * static_cast<std::uint32_t>(channels);
  std::string body = "WAVEfmt ";
  // The fmt chunk in its fixed order: its size, the PCM tag, channels, rate, bytes per second,
  // bytes per frame and bits per sample.
  le(body, 16, 4);
  le(body, 1, 2);
  le(body, static_cast<std::uint32_t>(channels), 2);
  le(body, static_cast<std::uint32_t>(rate), 4);
  le(body, static_cast<std::uint32_t>(rate) * block, 4);
  le(body, block, 2);
  le(body, 16, 2);
  if (extraChunk) {
    // RIFF chunks start at even offsets. The declared size of 5 leaves out the pad byte, so a
    // reader that skips only 5 bytes looks for "data" one byte too early.
    body += "LIST";
    le(body, 5, 4);
    body += std::string("INFOx") + '\0';  // odd size: one pad byte
  }
  body += "data";
  // With `cut` the header claims twice the bytes that follow. For 0.2 s of mono at 11025 Hz it
  // says 8820 where 4410 exist, so a reader that believes it reports 0.4 s.
  le(body, frames * block * (cut ? 2 : 1), 4);
  // Counts samples, not frames, and changes sign every 50 of them. In mono at 22050 Hz that makes
  // a square wave of about 220 Hz.
  for (std::uint32_t i = 0; i < frames * block / 2; ++i)
    le(body, (i / 50) % 2 ? 2000 : static_cast<std::uint16_t>(-2000), 2);
  std::string w = "RIFF";
  // The RIFF size covers everything after the size field itself, which is why "WAVE" is already
  // part of `body`.
  le(w, static_cast<std::uint32_t>(body.size()), 4);
  return w + body;
}

// A mono 16-bit PCM WAV file of `seconds` of a quiet square wave.
std::string Wav(double seconds, int rate = 22050) {
  return WavWith(seconds, rate, 1, false, false);
}

class SilentAudioTest : public testing::SceneTest {
 protected:
  // The device is put into the engine's services before a test body creates its first player.
  SilentAudioTest() : device(engine.Services().audio.Set(CreateSilentAudioDevice(engine))) {}
  AudioPlayer& Player(AudioClipPtr clip, bool loop = false) {
    // Each player sits on an object of its own, so deactivating one object leaves the other
    // players alone.
    AudioPlayer& p = Create("sound").AddComponent<AudioPlayer>();
    p.clip = std::move(clip);
    p.loop = loop;
    return p;
  }
  AudioDevice* device;  // held by the engine's services
};

TEST_F(SilentAudioTest, OneShotPlaysForExactlyItsClipLength) {
  EXPECT_EQ(&engine.Services().Audio(), device);
  AudioPlayer& player = Player(MakeSilentClip("click", 0.5));
  Step();
  EXPECT_FALSE(player.IsPlaying());
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  // At 60 frames a second the clip lasts 30 frames. Checking after 29 and after 31 brackets the
  // end without depending on which side of frame 30 it falls.
  Step(29);
  EXPECT_TRUE(player.IsPlaying());
  Step(2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SilentAudioTest, DelayedPlayCountsAsPlayingWhileItWaits) {
  AudioPlayer& player = Player(MakeSilentClip("chime", 0.5));
  Step();
  // The wait and the clip add up to 2.5 s, so the player is checked just before that, at 2.4 s,
  // and just after it, at 2.6 s.
  player.PlayDelayed(2);
  EXPECT_TRUE(player.IsPlaying());
  StepSeconds(2.4);
  EXPECT_TRUE(player.IsPlaying());
  StepSeconds(0.2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SilentAudioTest, LoopsUntilStoppedAndStopsWithItsObject) {
  AudioPlayer& music = Player(MakeSilentClip("music", 0.25), true);
  // Its 5 s outlast the 3 s stepped below, so only the deactivation of its object can end this
  // playback.
  AudioPlayer& other = Player(MakeSilentClip("music", 5));
  music.Play();
  other.Play();
  StepSeconds(3);
  EXPECT_TRUE(music.IsPlaying());
  music.Stop();
  EXPECT_FALSE(music.IsPlaying());
  other.Object().SetActive(false);
  EXPECT_FALSE(other.IsPlaying());
}

TEST_F(SilentAudioTest, PauseHoldsEveryPlaybackInPlace) {
  AudioPlayer& player = Player(MakeSilentClip("click", 1));
  player.Play();
  StepSeconds(0.5);
  // The pause is longer than the half second left to play. If time still counted, the clip would
  // be over before the device resumes.
  device->SetPaused(true);
  StepSeconds(2);
  EXPECT_TRUE(player.IsPlaying());
  device->SetPaused(false);
  // Played time is now 0.5 + 0.4 = 0.9 s of 1 s; the 0.2 s after it passes the end.
  StepSeconds(0.4);
  EXPECT_TRUE(player.IsPlaying());
  StepSeconds(0.2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SilentAudioTest, LoadsLengthsFromFilesAndRefusesDamagedOnes) {
  ASSERT_TRUE(files::WriteFileAtomic(dataFolder.Path() / "quarter.wav", Wav(0.25)));
  // Carries the RIFF and WAVE marks but neither a fmt nor a data chunk, so a check of the marks
  // alone would let it through.
  ASSERT_TRUE(files::WriteFileAtomic(dataFolder.Path() / "bad.wav", "RIFF1234WAVEjunk"));
  std::string error;
  AudioClipPtr clip = device->Load(dataFolder.Path() / "quarter.wav", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->Name(), "quarter.wav");
  EXPECT_NEAR(clip->Length(), 0.25, 0.002);
  EXPECT_FALSE(device->Load(dataFolder.Path() / "bad.wav", &error));
  EXPECT_NE(error.find("bad.wav"), std::string::npos);
  EXPECT_FALSE(device->Load(dataFolder.Path() / "missing.ogg", &error));
  EXPECT_NE(error.find("missing.ogg"), std::string::npos);
}

TEST(SilentAudio, LengthsReadFromWavHeadersAgreeWithTheMixersDecoding) {
  struct Case {
    const char* name;
    double seconds;
    int rate, channels;
    bool extraChunk, cut;
  };
  const Case cases[] = {
      {"mono.wav", 0.25, 22050, 1, false, false},
      {"stereo.wav", 0.4, 44100, 2, false, false},
      {"tagged.wav", 0.3, 48000, 2, true, false},
      {"cut.wav", 0.2, 11025, 1, true, true},
  };
  testing::TempFolder folder;
  Engine engine;
  std::unique_ptr<AudioDevice> silent = CreateSilentAudioDevice(engine);
  std::string error;
  // Null where no mixer can be opened. The lengths read from the headers are still checked then,
  // and only the comparison with the decoder is left out.
  std::unique_ptr<AudioDevice> mixer = CreateMixerAudioDevice(&error);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files::WriteFileAtomic(
        folder.Path() / c.name, WavWith(c.seconds, c.rate, c.channels, c.extraChunk, c.cut)));
    AudioClipPtr clip = silent->Load(folder.Path() / c.name, &error);
    ASSERT_TRUE(clip) << error;
    // The frames lost to rounding in WavWith cost less than 1/11025 s, well inside this tolerance.
    EXPECT_NEAR(clip->Length(), c.seconds, 0.001);
    if (!mixer) continue;
    AudioClipPtr decoded = mixer->Load(folder.Path() / c.name, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_NEAR(clip->Length(), decoded->Length(), 0.001);
  }
}

TEST(MixerAudio, PlaysAFileOnTheDummyDriverUntilItEnds) {
  testing::TempFolder folder;
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "beep.wav", Wav(0.1)));
  std::string error;
  auto device = CreateMixerAudioDevice(&error);
  if (!device) GTEST_SKIP() << "no audio device: " << error;
  EXPECT_EQ(device->Name(), "mixer");
  AudioClipPtr clip = device->Load(folder.Path() / "beep.wav", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_NEAR(clip->Length(), 0.1, 0.002);
  AudioDevice::Voice a = device->Play(*clip, false, 0.5f);
  // The looping voice plays the same clip as the one-shot, so it shows that the end or stop of one
  // voice does not touch the other.
  AudioDevice::Voice b = device->Play(*clip, true, 1);
  EXPECT_TRUE(device->IsPlaying(a));
  EXPECT_TRUE(device->IsPlaying(b));
  // The mixer plays in real time, so the test sleeps instead of stepping frames. The deadline
  // keeps a voice that never ends from hanging the run.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (device->IsPlaying(a) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(device->IsPlaying(a));
  EXPECT_TRUE(device->IsPlaying(b));
  device->Stop(b);
  EXPECT_FALSE(device->IsPlaying(b));
}

}  // namespace
}  // namespace tintaro
