#include "screens/splash.h"

#include "foundation/confirmation_window.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "screens/shell.h"
#include "social/ad_exit_handler.h"
#include "social/error_log_to_ui_text.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Hands over to the main scene once its time is up.
class SplashTimer : public Component {
 public:
  double seconds = 1;
  ConfirmationWindow* question = nullptr;

 protected:
  void Update() override {
    if (question && question->IsShown()) return;
    elapsed_ += GetEngine().Time().unscaledDeltaTime;
    if (elapsed_ >= seconds && !done_) {
      done_ = true;
      GetEngine().LoadScene("main");
    }
  }

 private:
  double elapsed_ = 0;
  bool done_ = false;
};

}  // namespace

void BuildSplashScene(const Kit& kit, double seconds) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& root = engine.CreateObject("splash_canvas");
  MakeCanvas(root, 0);
  AddImage(AddStretched(engine, root, "background"), nullptr, theme::kAccent);
  SceneObject& badge = AddAt(engine, root, "logo", {0.5f, 0.5f}, {0, 260}, {380, 380});
  if (std::shared_ptr<Sprite> icon = AppIconSprite(engine)) AddImage(badge, icon, Color::White());
  SceneObject& title = AddAt(engine, root, "title", {0.5f, 0.5f}, {0, -60}, {900, 140});
  AddText(title, kit.Text("title"), look.bold, 120, Color::White());
  SceneObject& tagline = AddAt(engine, root, "tagline", {0.5f, 0.5f}, {0, -170}, {900, 80});
  AddText(tagline, kit.Text("tagline"), look.regular, theme::kTitle, Color{1, 1, 1, 0.85f});
  SplashTimer& timer = root.AddComponent<SplashTimer>();
  timer.seconds = seconds;
  // The back key asks before quitting; the splash waits while the question shows.
  AdExitHandler& exit = root.AddComponent<AdExitHandler>();
  exit.confirmationWindow =
      &BuildQuestion(kit, root, "quit_question", kit.Text("quit"), kit.Text("exitNo"));
  timer.question = exit.confirmationWindow;

  // The error log, kept for the whole run (a later one removes itself); the dump reads it.
  SceneObject& errors = engine.CreateObject("error_log");
  SceneObject& errorText = engine.CreateObject("text", &errors);
  errors.AddComponent<ErrorLogToUIText>().errorText = &errorText.AddComponent<Text>();
}

}  // namespace tintaro::app
