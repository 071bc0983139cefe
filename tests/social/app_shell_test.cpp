// The app shell: the timed loading overlay, the on-screen error logs, the quit question, the
// splash's leaderboard button and the leaderboard panel (against a real backend).
#include <gtest/gtest.h>

#include <thread>

#include "account_fixture.h"
#include "foundation/confirmation_window.h"
#include "foundation/popup_manager.h"
#include "platform/files.h"
#include "platform/launcher_shortcuts.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/ui/controls.h"
#include "social/ad_exit_handler.h"
#include "social/error_log_to_ui_text.h"
#include "social/image_data.h"
#include "social/leaderboard_panel.h"
#include "social/loading.h"
#include "social/next_scene_controller.h"
#include "social/splash_x_screen.h"

namespace tintaro::testing {
namespace {

// A confirmation window of plain objects.
ConfirmationWindow& BuildQuestion(Engine& engine) {
  SceneObject& object = engine.CreateObject("question");
  ConfirmationWindow& window = object.AddComponent<ConfirmationWindow>();
  window.confirmationPanel = &engine.CreateObject("panel", &object);
  window.messageText =
      &engine.CreateObject("message", window.confirmationPanel).AddComponent<Text>();
  window.confirmButton =
      &engine.CreateObject("confirm", window.confirmationPanel).AddComponent<Button>();
  window.cancelButton =
      &engine.CreateObject("cancel", window.confirmationPanel).AddComponent<Button>();
  // Only the child panel is switched off, so the object that carries the window component stays
  // active and can show the panel later.
  window.confirmationPanel->SetActive(false);
  return window;
}

// These tests need a scene but no server; those that talk to a backend derive from AccountTest
// further down.
class AppShellTest : public SceneTest {};

TEST_F(AppShellTest, TheLoadingOverlayCountsToAHundredInFifteenSecondsThenHides) {
  Loading* loading = nullptr;
  {
    // The fields are assigned after AddComponent, so the component must not wake before the scope
    // closes. The check right after the block relies on that: by then Loading has found its
    // overlay and shown it.
    Engine::BuildScope build(engine);
    SceneObject& overlay = Create("overlay");
    // Starting hidden makes the later check meaningful, since the overlay can be active only if
    // Loading switched it on.
    overlay.SetActive(false);
    loading = &Create("loading").AddComponent<Loading>();
    loading->game = &overlay;
    loading->m_Text = &Create("percent", &overlay).AddComponent<Text>();
    loading->m_Image = &Create("bar", &overlay).AddComponent<Image>();
    loading->m_Image->SetType(Image::Type::Filled);
  }
  ASSERT_TRUE(loading->game->ActiveSelf());  // shown on creation
  // The speed is in percent per second, about 6.67, so 7.5 s brings the count to 50 and 15 s to
  // 100.
  EXPECT_FLOAT_EQ(loading->loadSpeed, 100.f / 15.f);
  struct Case {
    double at;  // seconds of game time
    std::vector<std::string> texts;
    float fill;
    bool shown;
  };
  // Game time runs on from row to row, so rows must stay in rising order of time. The last one
  // checks that text and bar keep their final values after the overlay has hidden.
  const Case cases[] = {
      {kStep, {"0%"}, 0.0f, true},
      {7.5, {"49%", "50%"}, 0.5f, true},  // a running sum of frame steps lands about there
      {15.0, {"100%"}, 1.0f, false},
      {16.0, {"100%"}, 1.0f, false},
  };
  double now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // The half step absorbs rounding in the running sum. For the first row, 0 + kStep / 2 is below
    // kStep, so one frame runs; then 1.5 * kStep is not, and the loop stops.
    while (now + kStep / 2 < c.at) {
      Step();
      now += kStep;
    }
    const std::string text = loading->m_Text->GetText();
    EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), text), c.texts.end()) << text;
    EXPECT_NEAR(loading->m_Image->FillAmount(), c.fill, 0.01f);
    EXPECT_EQ(loading->game->ActiveSelf(), c.shown);
  }
}

TEST_F(AppShellTest, AnOverlayThatIsNotAssignedIsAnErrorAndAShortcutFailureIsLogged) {
  Loading* loading = nullptr;
  {
    Engine::BuildScope build(engine);
    loading = &Create("loading").AddComponent<Loading>();
  }
  Step(3);
  // Three frames have passed, so a count of one also shows that the error is not repeated every
  // frame.
  EXPECT_EQ(log.Count(LogLevel::Error, "[Loading] The loading overlay object is not assigned."), 1);
  // Without a launcher service, and with one that cannot write its entry.
  EXPECT_FALSE(loading->AddShortcut());
  EXPECT_EQ(
      log.Count(LogLevel::Error, "Error adding shortcut: this platform has no launcher shortcuts"),
      1);
  DesktopEntry entry;
  entry.program = "/usr/bin/tintaro";
  // This path is written as a regular file below, so no folder or entry can be created beneath it
  // and the shortcut write has to fail.
  entry.dataHome = dataFolder.Path() / "blocked";
  ASSERT_TRUE(files::WriteFileAtomic(dataFolder.Path() / "blocked", "a file, not a folder"));
  engine.Services().shortcuts.Set(CreateDesktopLauncherShortcuts(entry));
  EXPECT_FALSE(loading->AddShortcut());
  // Only the fixed start of the message is matched; what follows it is left open.
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "Error adding shortcut: cannot write "), 1);
}

TEST_F(AppShellTest, TwoErrorLogsInOneSceneKeepOneThatAppendsEachErrorOnceAcrossLoads) {
  Text* first = nullptr;
  Text* second = nullptr;
  // The next scene has no error log of its own, so an instance found after the load must be the
  // one that was kept.
  engine.RegisterScene("next", [](Engine& e) { e.CreateObject("other"); });
  {
    Engine::BuildScope build(engine);
    for (Text** text : {&first, &second}) {
      SceneObject& object = Create("error_log");
      *text = &object.AddComponent<Text>();
      object.AddComponent<ErrorLogToUIText>().errorText = *text;
    }
  }
  Step(2);
  ASSERT_NE(ErrorLogToUIText::instance, nullptr);
  // The log created first wins. The object behind second is gone from here on, so that pointer
  // must not be read again.
  EXPECT_EQ(&ErrorLogToUIText::instance->Object(), &first->Object());
  EXPECT_EQ(engine.FindAll<ErrorLogToUIText>().size(), 1u);  // the second removed its object
  Log::Error("first failure");
  Log::Warning("a warning is not shown");
  Log::Info("nor is news");
  // Joining before the step fixes the order: the worker's error is logged after the first one and
  // before the text is checked.
  std::thread([] { Log::Error("from a worker"); }).join();
  Step();
  EXPECT_EQ(first->GetText(), "first failure\nfrom a worker\n");
  // The kept log survives a scene load and goes on appending.
  ASSERT_TRUE(engine.LoadScene("next"));
  Step(2);
  ASSERT_NE(ErrorLogToUIText::instance, nullptr);
  Log::Error("after the load");
  Step();
  // The text is read through the pointer taken before the load, so this also shows that the same
  // object lived on.
  EXPECT_EQ(first->GetText(), "first failure\nfrom a worker\nafter the load\n");
  // The instance pointer is static and would outlast this test's engine, so shutting down has to
  // clear it for tests that run later in the process.
  engine.Shutdown();
  EXPECT_EQ(ErrorLogToUIText::instance, nullptr);
}

TEST_F(AppShellTest, TheDebugTextShowsOnlyTheLatestError) {
  Text* text = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& object = Create("debug");
    text = &object.AddComponent<Text>();
    object.AddComponent<NewBehaviourScript>().debug_text = text;
  }
  Step();
  // Both errors arrive before the next step, so the second has to replace the first, where
  // ErrorLogToUIText would show both. The warning after them must leave the text alone.
  Log::Error("one");
  Log::Error("two");
  Log::Warning("not this");
  Step();
  EXPECT_EQ(text->GetText(), "two\n");
}

TEST_F(AppShellTest, TheBackKeyAsksBeforeQuittingAndCancellingLeavesTheAppAsItWas) {
  AdExitHandler* handler = nullptr;
  ConfirmationWindow* question = nullptr;
  {
    Engine::BuildScope build(engine);
    question = &BuildQuestion(engine);
    handler = &Create("exit").AddComponent<AdExitHandler>();
    handler->confirmationWindow = question;
  }
  Step();
  // The argument should make no difference: this text and the empty one further down both have to
  // lead to the question.
  handler->OnBackPressed("ignored");
  EXPECT_EQ(log.Count(LogLevel::Info, "接收到返回键事件，显示退出确认框"), 1);
  ASSERT_TRUE(question->IsShown());
  EXPECT_EQ(question->messageText->GetText(), "Are you sure you want to quit?");
  question->cancelButton->Press();
  EXPECT_FALSE(question->IsShown());
  // The line says that the user cancelled quitting. LeaderboardTest expects the same line when the
  // splash's question is cancelled.
  EXPECT_EQ(log.Count(LogLevel::Info, "用户取消退出！"), 1);
  EXPECT_FALSE(engine.QuitRequested());
  handler->OnAdClosed();
  // The resume line for platforms other than Android is looked for after 0.2 s of stepping, so it
  // may come with a short delay.
  StepSeconds(0.2);
  EXPECT_EQ(log.Count(LogLevel::Info, "非安卓平台的恢复操作"), 1);
  // Asking again after a cancel shows that the window can be reused and that its confirm button
  // still leads to the quit request.
  handler->OnBackPressed("");
  question->confirmButton->Press();
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(AppShellTest, TheNextScenesViewShowsTheKeptProfilePictureWhenThereIsOne) {
  Image* view = nullptr;
  NextSceneController* controller = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& object = Create("next");
    view = &object.AddComponent<Image>();
    // The view starts fully transparent, so the final colour check proves that showing the picture
    // also makes it visible.
    view->SetColor(Color{1, 1, 1, 0});
    controller = &object.AddComponent<NextSceneController>();
    controller->nextImage = view;
  }
  Step();
  EXPECT_FALSE(controller->ShowProfilePicture());  // nobody signed in socially
  EXPECT_EQ(view->GetSprite(), nullptr);
  ImageData* kept = nullptr;
  {
    // The holder is built in a second scope because the first half of the test needs a scene
    // without one.
    Engine::BuildScope build(engine);
    kept = &Create("image_data").AddComponent<ImageData>();
  }
  Step();
  ASSERT_EQ(ImageData::Instance(), kept);
  kept->userImageSprite = Sprite::Whole(MakeTexture(PixelBuffer(4, 4, {255, 0, 0, 255})), "me");
  EXPECT_TRUE(controller->ShowProfilePicture());
  EXPECT_EQ(view->GetSprite(), kept->userImageSprite);
  EXPECT_EQ(view->GetColor(), Color::White());
}

// The splash's leaderboard button and the leaderboard panel on a real backend.
class LeaderboardTest : public AccountTest {
 protected:
  LeaderboardTest() {
    Engine::BuildScope build(engine);
    SceneObject& managers = Create("managers");
    popups = &managers.AddComponent<PopupManager>();
    question = &BuildQuestion(engine);
    login = &Create("login");
    login->SetActive(false);
    SceneObject& boardObject = Create("leaderboard");
    boardObject.AddComponent<RectTransform>();
    board = &boardObject.AddComponent<LeaderboardPanel>();
    // The name must match the statistic the tests store on the server, "HightScore" as spelled
    // here, or the board would have no scores to show.
    board->statisticName = "HightScore";
    board->statusText = &Create("status", &boardObject).AddComponent<Text>();
    board->rowsText = &Create("rows", &boardObject).AddComponent<Text>();
    board->selfText = &Create("self", &boardObject).AddComponent<Text>();
    popups->popupInfos = {{"leaderboard", board}};
    splash = &Create("splash").AddComponent<SplashXScreen>();
    splash->Login = login;
    splash->Leaderboard = &boardObject;
    splash->confirmationWindow = question;
    // The panel reads the backend the account service signed in with.
    engine.Services().backend.Set(std::move(client));
  }
  // The client moved into the engine's services was built on http, a member of the base fixture.
  // Dropping it here, before the base destructor runs, keeps it from outliving http.
  ~LeaderboardTest() override { engine.Services().backend.Reset(); }
  // Every state other than Hidden counts as shown, including any transition, so the tests need not
  // wait for an animation.
  bool BoardShown() const { return board->GetState() != Popup::State::Hidden; }

  PopupManager* popups = nullptr;
  ConfirmationWindow* question = nullptr;
  SceneObject* login = nullptr;
  LeaderboardPanel* board = nullptr;
  SplashXScreen* splash = nullptr;
};

TEST_F(LeaderboardTest, ASignedOutPlayerIsAskedToSignInAndTheLeaderboardStaysHidden) {
  // The constructor has moved client away, so BuildAccount sets account->backend to null and the
  // controller depends on the backend in the engine's services.
  BuildAccount();
  Step(3);
  Settle();
  ASSERT_FALSE(account->Login_Successful);
  splash->AskForConfirmation();
  EXPECT_FALSE(BoardShown());
  ASSERT_TRUE(question->IsShown());
  EXPECT_EQ(question->messageText->GetText(), "Please log in to view the leaderboard.");
  question->cancelButton->Press();
  EXPECT_EQ(log.Count(LogLevel::Info, "用户取消退出！"), 1);
  EXPECT_FALSE(login->ActiveSelf());
  splash->AskForConfirmation();
  question->confirmButton->Press();
  EXPECT_TRUE(login->ActiveSelf());
  EXPECT_FALSE(BoardShown());
  // The panel itself refuses too, without asking the backend.
  const int requests = ServerRequests();
  board->Refresh();
  // Settling gives a request that Refresh might have sent the time to reach the server, so the
  // unchanged count below means something.
  Settle();
  EXPECT_EQ(board->statusText->GetText(), LeaderboardPanel::kSignedOutText);
  EXPECT_EQ(ServerRequests(), requests);
}

TEST_F(LeaderboardTest, ASignedInPlayerSeesTheBackendsLeaderboardWithTheirOwnPlace) {
  const std::string ann = Server().Register("ann@example.com", "tulip-garden-42", "Ann");
  Server().SetStatistic(ann, "HightScore", 120);
  const std::string bob = Server().Register("bob@example.com", "tulip-garden-42", "Bob");
  // Bob registers second but scores higher, so the expected order can come only from the scores,
  // not from the order of registration.
  Server().SetStatistic(bob, "HightScore", 300);
  // With email and password stored before the panel is built, the controller can sign in by itself
  // at start, without any form input.
  installation->prefs.SetString(AccountController::kEmailKey, "ann@example.com");
  installation->secureStore.Put(AccountController::kPasswordSecret, "tulip-garden-42");
  BuildAccount();
  ASSERT_TRUE(Until([&] { return account->Login_Successful; }));
  splash->AskForConfirmation();
  EXPECT_FALSE(question->IsShown());
  EXPECT_TRUE(BoardShown());
  // No frame has been stepped since the button was pressed, so the answer cannot have been polled
  // yet and the loading text must still be there.
  EXPECT_EQ(board->statusText->GetText(), LeaderboardPanel::kLoadingText);
  ASSERT_TRUE(Until([&] { return !board->Loading(); }));
  EXPECT_EQ(board->statusText->GetText(), "");
  EXPECT_EQ(board->rowsText->GetText(), "1. Bob  300\n2. Ann  120\n");
  EXPECT_EQ(board->selfText->GetText(), "You: place 2 with 120");
}

}  // namespace
}  // namespace tintaro::testing
