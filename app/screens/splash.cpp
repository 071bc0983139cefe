#include "screens/splash.h"

#include "foundation/confirmation_window.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "screens/shell.h"
#include "social/ad_exit_handler.h"
#include "social/error_log_to_ui_text.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Above every canvas of the main scene (its popups are at 10).
constexpr int kSplashCanvasOrder = 20;

}  // namespace

void SplashCover::Update() {
  Engine& engine = GetEngine();
  // The first frames draw the splash alone (the second also makes the renderer's kept screen, a
  // whole-screen draw and copy); the third hands over, so the scene's build has a frame of its own.
  if (!handedOver_ && ++frames_ >= 3) {
    // The main scene is built under the splash, so the home screen and its pictures are ready
    // when the splash lifts instead of starting then.
    handedOver_ = true;
    engine.KeepOnLoad(Object());
    engine.LoadScene("main");
  }
  // The back key is the splash's question while it shows, not the home screen's beneath.
  if (ScreenManager::Exists()) ScreenManager::Instance()->handleBackKey = false;
  if (question && question->IsShown()) return;
  elapsed_ += engine.Time().unscaledDeltaTime;
  if (elapsed_ < seconds || lifted_) return;
  lifted_ = true;
  if (ScreenManager::Exists()) ScreenManager::Instance()->handleBackKey = true;
  std::function<void()> lifted = std::move(onLifted);
  onLifted = nullptr;
  engine.Destroy(Object());
  if (lifted) lifted();
}

SplashCover& BuildSplashScene(const Kit& kit, double seconds) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& root = engine.CreateObject("splash_canvas");
  // Above every canvas of the main scene beneath it, popups included.
  MakeCanvas(root, kSplashCanvasOrder);
  AddImage(AddStretched(engine, root, "background"), nullptr, theme::kAccent);
  SceneObject& badge = AddAt(engine, root, "logo", {0.5f, 0.5f}, {0, 260}, {380, 380});
  if (std::shared_ptr<Sprite> icon = AppIconSprite(engine)) AddImage(badge, icon, Color::White());
  SceneObject& title = AddAt(engine, root, "title", {0.5f, 0.5f}, {0, -60}, {900, 140});
  AddText(title, kit.Text("title"), look.bold, 120, Color::White());
  SceneObject& tagline = AddAt(engine, root, "tagline", {0.5f, 0.5f}, {0, -170}, {900, 80});
  AddText(tagline, kit.Text("tagline"), look.regular, theme::kTitle, Color{1, 1, 1, 0.85f});
  SplashCover& cover = root.AddComponent<SplashCover>();
  cover.seconds = seconds;
  // The back key asks before quitting; the splash waits while the question shows.
  AdExitHandler& exit = root.AddComponent<AdExitHandler>();
  exit.confirmationWindow =
      &BuildQuestion(kit, root, "quit_question", kit.Text("quit"), kit.Text("exitNo"));
  cover.question = exit.confirmationWindow;

  // The error log, kept for the whole run (a later one removes itself); the dump reads it.
  SceneObject& errors = engine.CreateObject("error_log");
  SceneObject& errorText = engine.CreateObject("text", &errors);
  errors.AddComponent<ErrorLogToUIText>().errorText = &errorText.AddComponent<Text>();
  return cover;
}

}  // namespace tintaro::app
