// The home screen: sub-screens set up and the first shown at start with sound off, the discover
// sub-screen found once the remote content appears, back and forward switches, navigation
// buttons, and the main screen's transitions reaching the current sub-screen.
#include "coloring/main_screen.h"
#include "coloring/discover_screen.h"
#include "coloring/main_screen_sub_nav_button.h"
#include "foundation/sound_manager.h"
#include "library_fixture.h"

namespace tintaro::testing {
namespace {

// Stands in for a real sub-screen. It logs the arguments of each Show and Hide, then forwards to
// Screen so IsVisible still changes. The showing and hiding counters are kept apart from the log,
// so a test can tell a transition hook firing from a Show or Hide call.
class RecordingScreen : public Screen {
 public:
  // Reads in the order show, back, immediate: {false, false, true} is a Hide that is not a back
  // step and runs at once.
  struct Call {
    bool show, back, immediate;
    // Lets whole call logs be compared, so a missing, extra or reordered call fails the test.
    friend bool operator==(const Call&, const Call&) = default;
  };
  void Initialize() override { ++initialized; }
  void Show(bool back, bool immediate) override {
    calls.push_back({true, back, immediate});
    Screen::Show(back, immediate);
  }
  void Hide(bool back, bool immediate) override {
    calls.push_back({false, back, immediate});
    Screen::Hide(back, immediate);
  }
  int initialized = 0, showing = 0, hiding = 0;
  std::vector<Call> calls;

 protected:
  void OnShowing() override { ++showing; }
  void OnHiding() override { ++hiding; }
};

class CountingLoader : public IRemoteScreenLoader {
 public:
  // Only counts the request and creates no screen, so a discover screen exists only where a test
  // builds one.
  void LoadTemplate() override { ++loads; }
  int loads = 0;
};

class MainScreenTest : public LibrarySceneTest {
 protected:
  // The sound manager has to exist before MakeMain, since initializing the main screen is what
  // turns the sound off.
  MainScreenTest() {
    sound = &engine.FindObject("managers")->AddComponent<SoundManager>();
    library = &MakeScreen("library");
    works = &MakeScreen("my_works");
  }
  RecordingScreen& MakeScreen(const std::string& id) {
    SceneObject& object = Create(id, &canvas->Object());
    object.AddComponent<RectTransform>();
    RecordingScreen& screen = object.AddComponent<RecordingScreen>();
    screen.id = id;
    return screen;
  }
  // Either screen may be null. The third slot starts without a screen, as it does before the
  // remote content arrives.
  MainScreen& MakeMain(Screen* first, Screen* second) {
    MainScreen& main = app::BuildMainScreen(
        kit, canvas->Object(),
        {{first, "Library", ""}, {second, "My Works", ""}, {nullptr, "Discover", "discover"}});
    // Set before Initialize, which already asks the loader for content when the first slot is
    // empty.
    main.remoteScreenLoader = &loader;
    main.Initialize();
    return main;
  }
  bool Selected(MainScreen& main, int i) {
    return main.subScreens[static_cast<std::size_t>(i)].navButton->IsSelected();
  }

  SoundManager* sound = nullptr;
  RecordingScreen* library = nullptr;
  RecordingScreen* works = nullptr;
  CountingLoader loader;
  using Calls = std::vector<RecordingScreen::Call>;
};

TEST_F(MainScreenTest, StartShowsTheFirstSubScreenAtOnceWithSoundOff) {
  // Without this starting state, the music check after MakeMain would prove nothing.
  ASSERT_TRUE(sound->IsMusicOn());
  MainScreen& main = MakeMain(library, works);
  EXPECT_FALSE(sound->IsMusicOn());
  EXPECT_FALSE(sound->IsSoundEffectsOn());
  EXPECT_EQ(library->initialized, 1);
  EXPECT_EQ(works->initialized, 1);
  // The first screen is hidden along with the others and then shown, both at once; the show counts
  // as a back step.
  EXPECT_EQ(library->calls, (Calls{{false, false, true}, {true, true, true}}));
  EXPECT_EQ(works->calls, (Calls{{false, false, true}}));
  EXPECT_TRUE(library->IsVisible());
  EXPECT_FALSE(works->IsVisible());
  ASSERT_NE(main.CurrentSubScreen(), nullptr);
  EXPECT_EQ(main.CurrentSubScreen()->screen, library);
  EXPECT_TRUE(Selected(main, 0));
  EXPECT_FALSE(Selected(main, 1));
  EXPECT_EQ(main.subScreens[0].navButton->buttonIcon->GetColor(),
            main.subScreens[0].navButton->selectedColor);
  EXPECT_EQ(main.subScreens[1].navButton->buttonText->GetColor(), Color::White());
  EXPECT_EQ(log.Count(LogLevel::Warning, "SubScreen 2 is null, skipping initialization."), 1);
  // The first search happens during Initialize, before any frame is stepped.
  EXPECT_EQ(log.Count(LogLevel::Warning, "Retrying to find DiscoverScreen..."), 1);
  // An empty slot other than the first does not trigger a load.
  EXPECT_EQ(loader.loads, 0);
}

TEST_F(MainScreenTest, TheDiscoverScreenIsFoundLaterAndSwitchesGoBackOrForward) {
  MainScreen& main = MakeMain(library, works);
  main.ShowSubScreen("discover");  // not there yet
  EXPECT_EQ(main.CurrentSubScreen()->screen, library);

  StepSeconds(1.2);
  // One message comes from the start, so at least two more searches ran within the 1.2 seconds.
  EXPECT_GE(log.Count(LogLevel::Warning, "Retrying to find DiscoverScreen..."), 3);
  SceneObject& remote = Create("DiscoverScreen", &canvas->Object());
  remote.AddComponent<RectTransform>();
  DiscoverScreen& discover = remote.AddComponent<DiscoverScreen>();
  discover.id = "discover";
  StepSeconds(0.6);
  EXPECT_EQ(log.Count(LogLevel::Info, "DiscoverScreen successfully loaded."), 1);
  EXPECT_EQ(main.subScreens[2].screen, &discover);
  // Taken after the screen was found; an unchanged count one second later shows that the search
  // has stopped.
  const int retries = log.Count(LogLevel::Warning, "Retrying to find DiscoverScreen...");
  StepSeconds(1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Retrying to find DiscoverScreen..."), retries);

  library->calls.clear();
  main.ShowSubScreen("discover");  // 0 -> 2: forward
  EXPECT_EQ(library->calls, (Calls{{false, false, false}}));
  EXPECT_TRUE(Selected(main, 2));
  EXPECT_FALSE(Selected(main, 0));
  library->calls.clear();
  main.ShowSubScreen("library");  // 2 -> 0: back
  // The direction follows slot order: going from 2 to 0 lowers the index, so back is true, while 0
  // to 2 gave false.
  EXPECT_EQ(library->calls, (Calls{{true, true, false}}));
  EXPECT_EQ(main.CurrentSubScreen()->screen, library);
  library->calls.clear();
  main.ShowSubScreen("library");  // current already
  EXPECT_TRUE(library->calls.empty());

  // The navigation button of My Works: 0 -> 1, forward.
  works->calls.clear();
  main.subScreens[1].navButton->Object().GetComponent<Button>()->Press();
  EXPECT_EQ(works->calls, (Calls{{true, false, false}}));
  EXPECT_EQ(library->calls, (Calls{{false, false, false}}));
  EXPECT_TRUE(Selected(main, 1));
}

TEST_F(MainScreenTest, TheMainScreensTransitionsReachTheCurrentSubScreen) {
  MainScreen& main = MakeMain(library, works);
  // Startup has already fired these hooks, so the checks compare against a baseline instead of
  // zero.
  const int showing = library->showing, hiding = library->hiding;
  main.Hide(false, true);
  EXPECT_EQ(library->hiding, hiding + 1);
  main.Show(true, true);
  EXPECT_EQ(library->showing, showing + 1);
  EXPECT_EQ(works->showing, 0);
  // The sub-screen's own transition does not run again.
  EXPECT_EQ(library->calls.size(), 2u);
}

TEST_F(MainScreenTest, AnEmptyFirstSubScreenAsksForTheRemoteContent) {
  MainScreen& main = MakeMain(nullptr, works);
  EXPECT_EQ(log.CountContaining(LogLevel::Warning, "subScreens[0] is 空"), 1);
  EXPECT_EQ(loader.loads, 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "SubScreen 0 is null, skipping initialization."), 1);
  // The second screen is not promoted in place of the empty first one: nothing is current, and My
  // Works only gets its startup hide.
  EXPECT_EQ(main.CurrentSubScreen(), nullptr);
  EXPECT_EQ(works->calls, (Calls{{false, false, true}}));
}

}  // namespace
}  // namespace tintaro::testing
