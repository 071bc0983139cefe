/*
 * Drives screen navigation through a small scene: three screens under one canvas, a manager that
 * switches between them and a confirmation window for the exit question. Going forward puts the
 * screen being left on the back stack, and the ways back take entries off it; a switch also starts
 * a hide on one screen and a show on the other. Animations advance only when Step runs frames with
 * a given time, so the tests alternate calls and Steps to look at a transition half way. The first
 * Step also performs the start-up that shows the home screen.
 */
#include "foundation/screen_manager.h"

#include <gtest/gtest.h>

#include "foundation/confirmation_window.h"
#include "foundation/save_manager.h"
#include "foundation/screen.h"
#include "foundation/screen_back_button.h"
#include "platform/url_opener.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;

// A screen that records its hooks.
class RecordingScreen : public Screen {
 public:
  int initialized = 0;
  std::vector<std::string> hooks;
  void Initialize() override { ++initialized; }

 protected:
  void OnShowing() override { hooks.push_back("showing"); }
  void OnHiding() override { hooks.push_back("hiding"); }
};

// The order of the ids fixes the indices used throughout: 0 is main, the home screen, 1 is library
// and 2 is game. Alpha and X take these indices.
class ScreenManagerTest : public SceneTest {
 protected:
  ScreenManagerTest() {
    canvasObject = &Create("canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    managerObject = &Create("screens");
    manager = &managerObject->AddComponent<ScreenManager>();
    for (const char* id : {"main", "library", "game"}) {
      SceneObject& object = Create(std::string("screen_") + id, canvasObject);
      object.AddComponent<RectTransform>().StretchToParent();
      RecordingScreen& screen = object.AddComponent<RecordingScreen>();
      screen.id = id;
      manager->screens.push_back(&screen);
      // The manager's list knows only the base type; this second list keeps the recording type, so
      // the tests can read its hooks and counters.
      screens.push_back(&screen);
    }
    // The exit question's panel.
    SceneObject& window = Create("confirmation", canvasObject);
    confirmation = &window.AddComponent<ConfirmationWindow>();
    SceneObject& panel = Create("panel", &window);
    panel.AddComponent<RectTransform>();
    confirmation->confirmationPanel = &panel;
    confirmation->messageText = &Create("message", &panel).AddComponent<Text>();
    confirmation->confirmButton = &Create("confirm", &panel).AddComponent<Button>();
    confirmation->cancelButton = &Create("cancel", &panel).AddComponent<Button>();
    panel.SetActive(false);
    manager->confirmationWindow = confirmation;
    // Stands in for the platform's opener: it records the address and reports success, so no
    // browser starts during a test.
    engine.Services().urlOpener = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
  }
  ~ScreenManagerTest() override {
    engine.Shutdown();  // while the UI system still exists
  }

  // Gives the show and the hide of every screen the same settings. The linear style keeps expected
  // values simple: after half the duration a fade is at 0.5 and a swipe has covered half its way.
  void SetAnimated(Screen::TransitionInfo::Type type, float duration) {
    for (Screen* screen : screens)
      for (Screen::TransitionInfo* info : {&screen->showTransition, &screen->hideTransition}) {
        info->animate = true;
        info->animationType = type;
        info->animationDuration = duration;
        info->animationStyle = UIAnimation::Style::Linear;
      }
  }
  float Alpha(int i) { return screens[i]->CG().Alpha(); }
  float X(int i) { return screens[i]->RectT().AnchoredPosition().x; }

  // Member initializers run before the constructor's body, so the UI system is in place before the
  // canvas, screens and buttons are created.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  SceneObject* canvasObject = nullptr;
  SceneObject* managerObject = nullptr;
  ScreenManager* manager = nullptr;
  std::vector<RecordingScreen*> screens;
  ConfirmationWindow* confirmation = nullptr;
  std::vector<std::string> opened;
};

TEST_F(ScreenManagerTest, StartUpShowsHomeAtOnceAndHidesTheRest) {
  // Animation is switched on to show that start-up does without it: the 0.5 second fade must not
  // delay the home screen.
  SetAnimated(Screen::TransitionInfo::Type::Fade, 0.5f);
  std::vector<std::string> shown;
  manager->OnShowingScreen += [&](const std::string& id) { shown.push_back(id); };
  Step();
  EXPECT_EQ(manager->CurrentScreenId(), "main");
  EXPECT_TRUE(manager->backStack.empty());
  EXPECT_EQ(shown, std::vector<std::string>{"main"});
  Step();  // the zero-length transitions end
  EXPECT_TRUE(screens[0]->IsVisible());
  for (int i : {1, 2}) {
    EXPECT_FALSE(screens[i]->IsVisible()) << i;
    EXPECT_FALSE(screens[i]->CG().Interactable());
    EXPECT_FALSE(screens[i]->CG().BlocksRaycasts());
    EXPECT_EQ(screens[i]->initialized, 1);
    // A hidden screen's object stays active. It is taken out of play by its group, which is
    // invisible, ignores input and lets raycasts through.
    EXPECT_TRUE(screens[i]->Object().ActiveSelf());
  }
  // Start-up hides all the screens, home included, and then shows home; hence "hiding" comes first
  // even for the visible one.
  EXPECT_EQ(screens[0]->hooks, (std::vector<std::string>{"hiding", "showing"}));
}

TEST_F(ScreenManagerTest, ForwardBackAndTheBackStack) {
  Step();
  std::vector<std::string> switches;
  manager->OnSwitchingScreens +=
      [&](const std::string& from, const std::string& to) { switches.push_back(from + ">" + to); };
  manager->Show("main");  // current: nothing happens
  EXPECT_TRUE(switches.empty());
  manager->Show("library");
  manager->Show("game");
  // The stack holds the screens that were left, oldest first. Showing library pushes main and
  // showing game pushes library. Back then takes library off, and game is not pushed in its place.
  EXPECT_EQ(manager->backStack, (std::vector<std::string>{"main", "library"}));
  manager->Back();
  EXPECT_EQ(manager->CurrentScreenId(), "library");
  EXPECT_EQ(manager->backStack, std::vector<std::string>{"main"});
  EXPECT_EQ(switches, (std::vector<std::string>{"main>library", "library>game", "game>library"}));
  // No Step has run since the switch: with the transitions at their defaults, visibility has
  // changed by the time Back returns.
  EXPECT_TRUE(screens[1]->IsVisible());
  EXPECT_FALSE(screens[2]->IsVisible());

  // An unknown id is reported twice, and both the current screen and the stack must stay as they
  // were.
  manager->Show("nowhere");
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "[ScreenTransitionController] No Screen exists with the id nowhere",
                "[ScreenController] Could not find screen with the given screenId: nowhere"}));
  EXPECT_EQ(manager->CurrentScreenId(), "library");
  EXPECT_EQ(manager->backStack, std::vector<std::string>{"main"});

  // The first Back goes from library to main and empties the stack; the second finds nothing there
  // and only logs the warning.
  manager->Back();
  manager->Back();
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[ScreenController] There is no screen on the back stack to go back to."),
            1);
  EXPECT_EQ(manager->CurrentScreenId(), "main");
}

TEST_F(ScreenManagerTest, BackToAndHome) {
  Step();
  manager->Show("library");
  manager->Show("game");
  // The stack is main, library at this point. BackTo removes entries down to and including its
  // target, so nothing is left.
  manager->BackTo("main");
  EXPECT_EQ(manager->CurrentScreenId(), "main");
  EXPECT_TRUE(manager->backStack.empty());

  manager->Show("library");
  manager->Show("game");
  manager->BackTo("somewhere");  // not on the stack: the whole stack goes, home is shown
  EXPECT_EQ(manager->CurrentScreenId(), "main");
  EXPECT_TRUE(manager->backStack.empty());

  manager->Show("library");
  manager->Show("main");  // forward to home: the stack keeps both
  manager->Home();        // on the home screen: nothing, the stack is not cleared
  EXPECT_EQ(manager->backStack, (std::vector<std::string>{"main", "library"}));
  // Home did nothing before because main was current. Leaving main for game makes the stack main,
  // library, main, and now Home clears all three entries.
  manager->Show("game");
  manager->Home();
  EXPECT_EQ(manager->CurrentScreenId(), "main");
  EXPECT_TRUE(manager->backStack.empty());
}

TEST_F(ScreenManagerTest, FadeTransitionsRunTheirLengthAndHideAtTheEnd) {
  SetAnimated(Screen::TransitionInfo::Type::Fade, 0.5f);
  // The first frame starts up and the second ends the zero-length transitions, so the fades below
  // begin from settled values.
  Step(2);
  manager->Show("library");
  EXPECT_EQ(Alpha(1), 0);  // starts at once from 0
  EXPECT_EQ(Alpha(0), 1);
  // 0.25 of 0.5 seconds is half the fade, so the two screens cross at 0.5.
  Step(1, 0.25);
  EXPECT_FLOAT_EQ(Alpha(1), 0.5f);
  EXPECT_FLOAT_EQ(Alpha(0), 0.5f);
  EXPECT_TRUE(screens[0]->CG().Interactable());  // visible until the fade ends
  Step(1, 0.25);
  EXPECT_EQ(Alpha(1), 1);
  EXPECT_FALSE(screens[0]->IsVisible());

  // Going back while the hide of the other screen still runs: the show reuses that animation and
  // its hiding callback is dropped, so the screen stays visible.
  manager->Show("game");
  Step(1, 0.25);
  manager->Back();
  // One second in total, twice the length of a fade. A hiding callback that was still pending
  // would have run by now and made library invisible.
  Step(4, 0.25);
  EXPECT_EQ(manager->CurrentScreenId(), "library");
  EXPECT_TRUE(screens[1]->IsVisible());
  EXPECT_EQ(Alpha(1), 1);
  EXPECT_FALSE(screens[2]->IsVisible());
}

TEST_F(ScreenManagerTest, SwipesEnterAndLeaveOnTheSidesOfTheirDirection) {
  SetAnimated(Screen::TransitionInfo::Type::Swipe, 0.5f);
  ui.SetScreenSize(1080, 1920);
  Step(2);
  // A swipe moves a screen by exactly its own width, so the expected positions are 0, w/2 and w,
  // with the sign giving the side.
  const float w = screens[0]->RectT().GetRect().width;
  ASSERT_GT(w, 0);
  manager->Show("library");
  EXPECT_EQ(X(1), w);  // enters from the right
  Step(1, 0.25);
  EXPECT_FLOAT_EQ(X(1), w / 2);
  EXPECT_FLOAT_EQ(X(0), -w / 2);  // leaves to the left
  Step(1, 0.25);
  EXPECT_EQ(X(1), 0);
  EXPECT_EQ(X(0), -w);
  // Back mirrors the movement: main returns from -w, where it had left, and library goes out to +w
  // instead of on to the left.
  manager->Back();
  EXPECT_EQ(X(0), -w);  // enters from the left
  Step(2, 0.25);
  EXPECT_EQ(X(0), 0);
  EXPECT_EQ(X(1), w);  // left to the right
  EXPECT_FALSE(screens[1]->IsVisible());
}

// Back during a hide whose kind differs from the show that overtakes it: the hide's animation must
// neither hide the screen when it ends nor leave it off to the side.
TEST_F(ScreenManagerTest, BackDuringAHideOfAnotherKindEndsVisibleInPlace) {
  ui.SetScreenSize(1080, 1920);
  using Type = Screen::TransitionInfo::Type;
  // Fades change alpha and swipes change position, so a show of one kind does not by itself undo
  // what a hide of the other kind has done. Both pairings are tried.
  for (auto [show, hide] :
       {std::pair{Type::Fade, Type::Swipe}, std::pair{Type::Swipe, Type::Fade}}) {
    SetAnimated(show, 0.5f);
    for (Screen* screen : screens)
      screen->hideTransition.animationType = hide;
    manager->Home();
    Step(4, 0.25);
    manager->Show("library");
    // At this point a swiping hide has main at -w/2 and a fading one has it at alpha 0.5. The show
    // has to bring both values back, which is why alpha and position are checked in each round.
    Step(1, 0.25);  // main is half way out
    manager->Back();
    Step(4, 0.25);
    EXPECT_EQ(manager->CurrentScreenId(), "main");
    EXPECT_TRUE(screens[0]->IsVisible()) << "show " << int(show) << ", hide " << int(hide);
    EXPECT_EQ(Alpha(0), 1);
    EXPECT_EQ(X(0), 0);
    EXPECT_FALSE(screens[1]->IsVisible());
  }
}

TEST_F(ScreenManagerTest, ImmediateHideIsInvisibleInTheSameFrame) {
  SetAnimated(Screen::TransitionInfo::Type::Fade, 0.5f);
  Step(2);
  // The second argument asks for an immediate change, which overrides the 0.5 second fade set
  // above. No Step follows, so the screen has to be invisible when the call returns.
  screens[0]->Hide(false, true);
  EXPECT_FALSE(screens[0]->IsVisible());
  int transitions = 0;
  screens[1]->showTransition.onTransition += [&] { ++transitions; };
  screens[1]->Show(false, false);
  // The event fires when the transition starts, not when it ends: no frame has run yet.
  EXPECT_EQ(transitions, 1);
}

TEST_F(ScreenManagerTest, BackKeyStepsBackOrAsksTheExitQuestionOnHome) {
  SceneObject& saveObject = Create("save");
  SaveManager& save = saveObject.AddComponent<SaveManager>();
  save.enableEncryption = false;
  Step();
  manager->Show("library");
  // The key is only queued here; the Step after it handles the press. Away from home it goes back
  // one screen and the question stays closed.
  ui.Input().KeyPress(kBackKey);
  Step();
  EXPECT_EQ(manager->CurrentScreenId(), "main");
  EXPECT_FALSE(confirmation->IsShown());

  ui.Input().KeyPress(kBackKey);
  Step();
  EXPECT_TRUE(confirmation->IsShown());
  EXPECT_EQ(confirmation->messageText->GetText(),
            "Would you like to check out our other game, or do you want to exit?");
  // Cancelling closes the window and logs a line, but requests no quit.
  confirmation->cancelButton->Press();
  EXPECT_FALSE(confirmation->IsShown());
  EXPECT_EQ(log.Count(LogLevel::Info, "用户取消退出！"), 1);
  EXPECT_FALSE(engine.QuitRequested());

  // Twice in a row keeps only the second pair of actions.
  ui.Input().KeyPress(kBackKey);
  Step();
  ui.Input().KeyPress(kBackKey);
  Step();
  confirmation->confirmButton->Press();
  EXPECT_FALSE(confirmation->IsShown());
  // One address, although the question was asked twice since the cancel: the second Show replaced
  // the first pair of actions instead of adding to it.
  EXPECT_EQ(opened, std::vector<std::string>{manager->googlePlayUrl});
  EXPECT_TRUE(engine.QuitRequested());
  // Still the one line from the earlier cancel. Neither replacing the actions nor confirming runs
  // a cancel action.
  EXPECT_EQ(log.Count(LogLevel::Info, "用户取消退出！"), 1);
}

TEST_F(ScreenManagerTest, ConfirmationWindowRunsEachActionOnceAndCloses) {
  int confirmed = 0, cancelled = 0, first = 0;
  // This question is never answered. The next Show replaces both of its actions without running
  // them, so first has to stay 0.
  confirmation->Show(
      "one?", [&] { ++first; }, [&] { ++first; });
  confirmation->Show(
      "two?", [&] { ++confirmed; }, [&] { ++cancelled; });
  EXPECT_EQ(confirmation->messageText->GetText(), "two?");
  confirmation->confirmButton->Press();
  EXPECT_FALSE(confirmation->IsShown());
  // A null action is allowed. Confirming then just closes the window and must not fall back to the
  // cancel action.
  confirmation->Show("three?", nullptr, [&] { ++cancelled; });
  confirmation->confirmButton->Press();  // no action: only closes
  confirmation->Show("four?", nullptr, [&] { ++cancelled; });
  confirmation->cancelButton->Press();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(confirmed, 1);
  // Only the answer to the last question counts. Cancel actions left over from "two?" or "three?"
  // would push this above 1.
  EXPECT_EQ(cancelled, 1);
}

TEST_F(ScreenManagerTest, BackButtonFadesAwayFromHomeAndStepsBack) {
  SceneObject& buttonObject = Create("back", canvasObject);
  buttonObject.AddComponent<RectTransform>();
  Button& button = buttonObject.AddComponent<Button>();
  ScreenBackButton& back = buttonObject.AddComponent<ScreenBackButton>();
  back.fadeDuration = 0.5f;
  Step();
  FadeGroup& group = back.CG();
  EXPECT_EQ(group.Alpha(), 0);
  manager->Show("library");
  Step(1, 0.25);
  // The curve is cubic: 1 - (1 - 0.5)^3 = 0.875.
  EXPECT_FLOAT_EQ(group.Alpha(), 0.875f);  // ease-out at half time
  Step(1, 0.25);
  EXPECT_EQ(group.Alpha(), 1);
  manager->Show("game");  // neither end is home: no change
  Step(2, 0.25);
  EXPECT_EQ(group.Alpha(), 1);
  // The stack is main, library, so the press leads from game to library.
  button.Press();
  EXPECT_EQ(manager->CurrentScreenId(), "library");
  // Going from library to home is again a change with home at one end, so the button fades out.
  manager->Home();
  Step(2, 0.25);
  EXPECT_EQ(group.Alpha(), 0);
  button.Press();  // still clickable: only the empty-stack warning
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[ScreenController] There is no screen on the back stack to go back to."),
            1);
}

TEST_F(ScreenManagerTest, ScreensInsetThemselvesIntoTheSafeArea) {
  ui.SetScreenSize(1080, 1920);
  ui.SimulateNotch(120, 60);
  Step(2);
  RectTransform& rect = screens[0]->RectT();
  const float s = canvasObject->GetComponent<Canvas>()->ScaleFactor();
  ASSERT_GT(s, 0);
  // The screen is stretched to its parent, so its offsets are measured from the parent's edges:
  // the top moves in by a negative amount, the bottom by a positive one. Dividing by the scale
  // factor turns pixels into canvas units; at a scale of 2, 120 and 60 pixels would become -60 and
  // 30.
  EXPECT_FLOAT_EQ(rect.OffsetMax().y, -120 / s);
  EXPECT_FLOAT_EQ(rect.OffsetMin().y, 60 / s);
  EXPECT_EQ(rect.OffsetMin().x, 0);
  EXPECT_EQ(rect.OffsetMax().x, 0);
}

}  // namespace
}  // namespace tintaro
