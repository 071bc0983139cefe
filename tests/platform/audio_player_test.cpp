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

// A mono 16-bit PCM WAV file of `seconds` of a quiet square wave.
std::string Wav(double seconds, int rate = 22050) {
  auto le = [](std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate);
  std::string w = "RIFF";
  le(w, 36 + samples * 2, 4);
  w += "WAVEfmt ";
  le(w, 16, 4);
  le(w, 1, 2);
  le(w, 1, 2);
  le(w, rate, 4);
  le(w, rate * 2, 4);
  le(w, 2, 2);
  le(w, 16, 2);
  w += "data";
  le(w, samples * 2, 4);
  for (std::uint32_t i = 0; i < samples; ++i)
    le(w, (i / 50) % 2 ? 2000 : static_cast<std::uint16_t>(-2000), 2);
  return w;
}

class SilentAudioTest : public testing::SceneTest {
 protected:
  SilentAudioTest() : device(engine.Services().audio.Set(CreateSilentAudioDevice(engine))) {}
  AudioPlayer& Player(AudioClipPtr clip, bool loop = false) {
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
  Step(29);
  EXPECT_TRUE(player.IsPlaying());
  Step(2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SilentAudioTest, DelayedPlayCountsAsPlayingWhileItWaits) {
  AudioPlayer& player = Player(MakeSilentClip("chime", 0.5));
  Step();
  player.PlayDelayed(2);
  EXPECT_TRUE(player.IsPlaying());
  StepSeconds(2.4);
  EXPECT_TRUE(player.IsPlaying());
  StepSeconds(0.2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SilentAudioTest, LoopsUntilStoppedAndStopsWithItsObject) {
  AudioPlayer& music = Player(MakeSilentClip("music", 0.25), true);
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
  device->SetPaused(true);
  StepSeconds(2);
  EXPECT_TRUE(player.IsPlaying());
  device->SetPaused(false);
  StepSeconds(0.4);
  EXPECT_TRUE(player.IsPlaying());
  StepSeconds(0.2);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SilentAudioTest, LoadsLengthsFromFilesAndRefusesDamagedOnes) {
  ASSERT_TRUE(files::WriteFileAtomic(dataFolder.Path() / "quarter.wav", Wav(0.25)));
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
  AudioDevice::Voice b = device->Play(*clip, true, 1);
  EXPECT_TRUE(device->IsPlaying(a));
  EXPECT_TRUE(device->IsPlaying(b));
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
