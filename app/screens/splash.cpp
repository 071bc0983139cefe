#include "screens/splash.h"

#include "platform/scene.h"
#include "platform/ui.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Hands over to the main scene once its time is up.
class SplashTimer : public Component {
 public:
  double seconds = 1;

 protected:
  void Update() override {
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
  SceneObject& badge = AddAt(engine, root, "logo", {0.5f, 0.5f}, {0, 180}, {260, 260});
  AddImage(badge, look.circle, Color::White());
  AddIcon(kit, badge, "icon", Icon::MyWorks, {0.5f, 0.5f}, {0, 0}, 150, theme::kAccent);
  SceneObject& title = AddAt(engine, root, "title", {0.5f, 0.5f}, {0, -60}, {900, 140});
  AddText(title, kit.Text("title"), look.bold, 120, Color::White());
  SceneObject& tagline = AddAt(engine, root, "tagline", {0.5f, 0.5f}, {0, -170}, {900, 80});
  AddText(tagline, kit.Text("tagline"), look.regular, theme::kTitle, Color{1, 1, 1, 0.85f});
  root.AddComponent<SplashTimer>().seconds = seconds;
}

}  // namespace tintaro::app
