/*
 * Drives SoundManager through a real scene: an engine, a SaveManager and a set of silent clips, so
 * that every check reads scene children or the manager's own lists instead of listening to audio.
 * A playback shows up as a child object named "sound_" plus the sound's id, and the looping and
 * one-shot playbacks are kept in separate lists. Looping music starts with the first frame, which
 * is why a test that wants silence switches music off before or right after its first Step(). The
 * two on/off switches go through the save section, and the last tests reach the manager
 * indirectly, by a button and by the settings popup.
 */
#include "foundation/sound_manager.h"

#include <gtest/gtest.h>

#include "foundation/button_sound.h"
#include "foundation/settings_popup.h"
#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;
using SoundType = SoundManager::SoundType;

class SoundManagerTest : public SceneTest {
 protected:
  // Encryption is off because a test compares the saved file's text with plain JSON.
  SoundManagerTest() {
    save = &Create("save").AddComponent<SaveManager>();
    save->enableEncryption = false;
  }
  // Runs while the fixture's members and the base class are still alive, so the components shut
  // down before anything they may point to goes.
  ~SoundManagerTest() override { engine.Shutdown(); }

  // A manager with two effects and two looping music tracks, built as a scene is.
  SoundManager& AddSoundManager() {
    // The scope stays open until the function returns, so the list below is filled in while the
    // object is still being built.
    Engine::BuildScope build(engine);
    soundObject = &Create("sound");
    SoundManager& sound = soundObject->AddComponent<SoundManager>();
    // Each entry is id, clip, type, loop flag and volume. "jingle" is music that does not loop, so
    // it must not start by itself: only "theme" and "ambience" count as looping.
    sound.soundInfos = {
        {"region-colored", MakeSilentClip("pop", 0.5), SoundType::SoundEffect, false, 0.8f},
        {"level-completed", MakeSilentClip("fanfare", 1.5), SoundType::SoundEffect, false, 1},
        {"theme", MakeSilentClip("theme", 30), SoundType::Music, true, 0.5f},
        {"ambience", MakeSilentClip("wind", 30), SoundType::Music, true, 1},
        {"jingle", MakeSilentClip("jingle", 3), SoundType::Music, false, 1},
    };
    return sound;
  }
  // Children already marked for destruction are skipped, so a stopped sound counts as gone at
  // once, without a Step() in between.
  std::vector<std::string> Children() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < soundObject->ChildCount(); ++i)
      if (!soundObject->Child(i).IsDestroying()) names.push_back(soundObject->Child(i).Name());
    return names;
  }

  SaveManager* save = nullptr;
  SceneObject* soundObject = nullptr;
};

TEST_F(SoundManagerTest, FirstRunHasBothSwitchesOnAndStartsTheLoopingMusic) {
  SoundManager& sound = AddSoundManager();
  EXPECT_TRUE(sound.IsMusicOn());
  EXPECT_TRUE(sound.IsSoundEffectsOn());
  Step();
  EXPECT_EQ(Children(), (std::vector<std::string>{"sound_theme", "sound_ambience"}));
  ASSERT_EQ(sound.LoopingAudioSources().size(), 2u);
  AudioPlayer* theme = sound.LoopingAudioSources()[0].audioSource.Get();
  EXPECT_TRUE(theme->loop);
  EXPECT_FLOAT_EQ(theme->Volume(), 0.5f);

  // The main screen's start-up switches both off: silence, every music playback gone.
  sound.SetSoundTypeOnOff(SoundType::Music, false);
  sound.SetSoundTypeOnOff(SoundType::SoundEffect, false);
  Step();
  EXPECT_TRUE(Children().empty());
  EXPECT_TRUE(sound.LoopingAudioSources().empty());
  // With its type switched off, Play() creates no child for either a music id or an effect id.
  sound.Play("theme");
  sound.Play("region-colored");
  EXPECT_TRUE(Children().empty());

  // On twice starts the looping music once.
  sound.SetSoundTypeOnOff(SoundType::Music, true);
  // The second call finds music already on; a restart without a check would give four entries
  // instead of two.
  sound.SetSoundTypeOnOff(SoundType::Music, true);
  EXPECT_EQ(sound.LoopingAudioSources().size(), 2u);
  sound.SetSoundTypeOnOff(SoundType::Music, false);
  sound.SetSoundTypeOnOff(SoundType::SoundEffect, true);
  EXPECT_EQ(sound.Save().Dump(), R"({"is_music_on":false,"is_sound_effects_on":true})");
  save->Save();
  EXPECT_EQ(files::ReadFile(SaveManager::GetSaveFilePath("sound_manager")),
            R"({"is_music_on":false,"is_sound_effects_on":true})");
}

// The inner engine stands for an earlier run of the game. It calls no explicit Save(), so the
// switch has to be on disk by the time Shutdown() returns. The fixture's manager is added only
// afterwards and must pick the stored value up.
TEST_F(SoundManagerTest, SwitchesComeBackFromTheSaveSection) {
  {
    Engine run;
    SaveManager& s = run.CreateObject("save").AddComponent<SaveManager>();
    s.enableEncryption = false;
    SoundManager& sound = run.CreateObject("sound").AddComponent<SoundManager>();
    sound.SetSoundTypeOnOff(SoundType::Music, false);
    run.Shutdown();
  }
  SoundManager& sound = AddSoundManager();
  EXPECT_FALSE(sound.IsMusicOn());
  EXPECT_TRUE(sound.IsSoundEffectsOn());
  Step();
  EXPECT_TRUE(Children().empty());  // looping music stays off
}

TEST_F(SoundManagerTest, OneShotsOverlapEndAndAreCleanedUp) {
  SoundManager& sound = AddSoundManager();
  // Without this the two looping tracks would appear among the children checked below.
  sound.SetSoundTypeOnOff(SoundType::Music, false);
  Step();
  sound.Play("region-colored");
  sound.Play("region-colored");
  EXPECT_EQ(sound.PlayingAudioSources().size(), 2u);
  EXPECT_EQ(Children(), (std::vector<std::string>{"sound_region-colored", "sound_region-colored"}));
  // Stopping by id ends both overlapping playbacks, not just the first match.
  sound.Stop("region-colored");
  EXPECT_TRUE(sound.PlayingAudioSources().empty());
  EXPECT_TRUE(Children().empty());

  // A one-shot of 0.5 s with a delay of 2 s: waiting counts as playing, then it ends and goes.
  sound.Play("region-colored", false, 2);
  // 2.25 s is 0.25 s into the clip, since the delay takes the first 2 s. The next 0.5 s reaches
  // 2.75 s, past the clip's end at 2.5 s.
  StepSeconds(2.25);
  ASSERT_EQ(sound.PlayingAudioSources().size(), 1u);
  EXPECT_TRUE(sound.PlayingAudioSources()[0].audioSource->IsPlaying());
  StepSeconds(0.5);
  EXPECT_TRUE(sound.PlayingAudioSources().empty());
  // The playback has already left the list; the extra frame gives its object time to be removed.
  Step();
  EXPECT_TRUE(Children().empty());

  // An unknown id is reported in the log and otherwise ignored.
  sound.Play("unknown-id");
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"[SoundManager] There is no Sound Info with the given id: "
                                     "unknown-id"});
}

// Three music playbacks run here, two looping and the one-shot jingle. Stopping by type has to
// take all three and leave the single effect.
TEST_F(SoundManagerTest, StopByTypeLeavesTheOtherType) {
  SoundManager& sound = AddSoundManager();
  Step();
  sound.Play("level-completed");
  sound.Play("jingle");
  sound.Stop(SoundType::Music);
  EXPECT_EQ(Children(), std::vector<std::string>{"sound_level-completed"});
  EXPECT_TRUE(sound.IsMusicOn());  // stopping is not switching off
}

TEST_F(SoundManagerTest, ButtonSoundPlaysOnClick) {
  SoundManager& sound = AddSoundManager();
  sound.SetSoundTypeOnOff(SoundType::Music, false);
  SceneObject& buttonObject = Create("button");
  buttonObject.AddComponent<RectTransform>();
  Button& button = buttonObject.AddComponent<Button>();
  buttonObject.AddComponent<ButtonSound>().soundId = "level-completed";
  // No frame runs between adding the component and this press, so ButtonSound must already be
  // attached to the button. The sound id is set after AddComponent() and therefore has to be read
  // at the click, not when the component is added.
  button.Press();
  EXPECT_EQ(Children(), std::vector<std::string>{"sound_level-completed"});
}

TEST_F(SoundManagerTest, SettingsPopupShowsTheSwitchesAndThenDrivesThem) {
  SoundManager& sound = AddSoundManager();
  sound.SetSoundTypeOnOff(SoundType::Music, false);
  SceneObject& popupObject = Create("settings");
  popupObject.AddComponent<RectTransform>();
  SettingsPopup& popup = popupObject.AddComponent<SettingsPopup>();
  auto makeToggle = [&](const std::string& name) {
    SceneObject& object = Create(name, &popupObject);
    object.AddComponent<RectTransform>();
    ToggleSwitch& toggle = object.AddComponent<ToggleSwitch>();
    SceneObject& area = Create("area", &object);
    toggle.slideArea = &area.AddComponent<RectTransform>();
    toggle.handle = &Create("handle", &area).AddComponent<RectTransform>();
    // Both switches start as on while the manager has music off, so the first frame must move the
    // music switch and leave the other alone.
    toggle.SetToggle(true, false);
    return &toggle;
  };
  popup.musicToggle = makeToggle("music");
  popup.soundToggle = makeToggle("effects");
  Step();  // first activation: the switches show the manager's state
  EXPECT_FALSE(popup.musicToggle->IsOn());
  EXPECT_TRUE(popup.soundToggle->IsOn());
  // Showing the state must not feed back: the manager keeps the values it had before the popup
  // opened.
  EXPECT_FALSE(sound.IsMusicOn());
  EXPECT_TRUE(sound.IsSoundEffectsOn());
  // From here the direction turns round and the switches change the manager. Music restarts
  // without a Step(), which the two looping entries below confirm.
  popup.musicToggle->SetToggle(true, true);
  popup.soundToggle->SetToggle(false, true);
  EXPECT_TRUE(sound.IsMusicOn());
  EXPECT_FALSE(sound.IsSoundEffectsOn());
  EXPECT_EQ(sound.LoopingAudioSources().size(), 2u);
}

}  // namespace
}  // namespace tintaro
