/*
 * Builds the start-up canvas with its loading overlay and decides, frame by frame, when that
 * overlay may end. BuildShell lays out the parts, hands the bar and percentage to Loading, points
 * the leaderboard and sign-in buttons at SplashXScreen and gathers the pointers in a Shell.
 * ShellOverlay receives a copy of that Shell at the end; its Start looks up the sign-in popup, so
 * the popups must be registered before it runs. Its LateUpdate then switches the back key between
 * the screens and the quit question, writes the pre-download line and finishes the loading once
 * pictures, minimum time and open questions allow it.
 */
#include "screens/shell.h"

#include "coloring/load_manager.h"
#include "foundation/confirmation_window.h"
#include "foundation/popup_manager.h"
#include "foundation/screen_manager.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "screens/account_panel.h"
#include "screens/popups.h"
#include "screens/social_login_panel.h"
#include "social/ad_exit_handler.h"
#include "social/leaderboard_panel.h"
#include "social/loading.h"
#include "social/next_scene_controller.h"
#include "social/splash_x_screen.h"

namespace tintaro::app {
namespace {

// While the overlay shows, the back key asks to quit (instead of the home screen's question) and
// the pre-download's line follows the load manager; the sign-in button finds its panel once the
// popups are registered.
class ShellOverlay : public Component {
 public:
  Shell shell;
  LoadManager* loads = nullptr;
  ScreenManager* screens = nullptr;
  std::string ready, preparing;

 protected:
  // Runs the lookup once. If the popup manager or the wanted popup is not there yet, Login is left
  // as it was and no later attempt is made.
  void Start() override {
    if (!shell.splash || !PopupManager::Exists()) return;
    const std::string wanted = ShellLoginPopupId();
    for (const PopupManager::PopupInfo& info : PopupManager::Instance()->popupInfos)
      if (info.popupId == wanted && info.popup) shell.splash->Login = &info.popup->Object();
  }
  // Sets both back-key flags on each frame, so one press is not answered by the screens and the
  // quit question together. The early return comes after the flags: on the first frame with the
  // overlay hidden, the screens get the key back.
  void LateUpdate() override {
    const bool shown = shell.overlay && shell.overlay->ActiveSelf();
    if (screens) screens->handleBackKey = !shown;
    if (shell.exitHandler) shell.exitHandler->listenToBackKey = shown;
    if (!shown) return;
    // Unscaled time, so a changed time scale does not stretch the minimum. Frames with the overlay
    // hidden add nothing, which keeps a waiting overlay from using up its minimum before it is
    // seen.
    shownFor_ += GetEngine().Time().unscaledDeltaTime;
    const float progress = loads ? loads->PreDownloadProgress() : 1;
    // Any one of these is enough: no load manager, no content service, the manager's own flag, or
    // full progress. With no manager, progress is 1 as well, so an app without downloads shows the
    // ready text and is held back by the minimum time alone.
    const bool picturesReady =
        !loads || !GetEngine().Services().content || loads->isprogressBarable || progress >= 1;
    if (shell.preDownloadText)
      shell.preDownloadText->SetText(
          picturesReady
              ? ready
              : preparing + " " + std::to_string(LoadManager::ProgressPercent(progress)) + "%");
    // The overlay is there for the pictures: once they are ready (a returning player's are at
    // once) it ends after a short look, but never while the player answers something opened
    // from it.
    if (picturesReady && shownFor_ >= minimumSeconds && !Busy() && shell.loading)
      shell.loading->Finish();
  }

 public:
  double minimumSeconds = 1.5;

 private:
  // True while either question shows or any popup is active. The overlay then stays up even though
  // shownFor_ goes on counting, so it can finish on the first frame after the answer.
  bool Busy() const {
    for (ConfirmationWindow* question : {shell.loginQuestion, shell.quitQuestion})
      if (question && question->IsShown()) return true;
    return PopupManager::Exists() && !PopupManager::Instance()->activePopups.empty();
  }

  double shownFor_ = 0;
};

}  // namespace

// The answer depends on when it is asked: before the social panel is registered it falls back to
// the account panel. Both results are constants, so the caller has nothing to free.
const char* ShellLoginPopupId() {
  if (PopupManager::Exists())
    for (const PopupManager::PopupInfo& info : PopupManager::Instance()->popupInfos)
      if (info.popupId == kSocialLoginPopupId) return kSocialLoginPopupId;
  return kAccountPopupId;
}

// A missing resources service and an unreadable picture both end in null, so callers check before
// adding an image.
std::shared_ptr<Sprite> AppIconSprite(Engine& engine) {
  Resources* resources = engine.Services().resources.get();
  std::optional<PixelBuffer> pixels =
      resources ? resources->LoadPicture("icon/tintaro-256") : std::nullopt;
  if (!pixels) return nullptr;
  return Sprite::Whole(MakeTexture(*pixels), "app_icon");
}

Shell BuildShell(const Kit& kit, const ShellInputs& inputs) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  Shell shell;
  SceneObject& root = engine.CreateObject("shell_canvas");
  shell.root = &root;
  // Built inactive, its parts have their creation steps (the bar's start) when it is started.
  if (inputs.waitForStart) root.SetActive(false);
  // Above the screens and their bar, below the popups (sign-in, leaderboard, questions).
  MakeCanvas(root, 5);
  SceneObject& overlay = AddStretched(engine, root, "loading_overlay");
  AddImage(overlay, nullptr, theme::kAccent);  // takes the taps meant for the home screen beneath
  shell.overlay = &overlay;

  SceneObject& frame = AddStretched(engine, overlay, "frame");
  SceneObject& content = AddAt(engine, frame, "content", {0.5f, 0.5f}, {0, 0}, {1000, 1560});
  // Positions inside content are offsets from its centre in a fixed 1000 by 1560 layout, which
  // leaves 780 above and below. The lowest line, the shortcut status, sits at -690; anything
  // placed further down must stay within that half height.
  frame.AddComponent<FitToParent>().content = content.GetComponent<RectTransform>();
  SceneObject& logo = AddAt(engine, content, "logo", {0.5f, 0.5f}, {0, 470}, {380, 380});
  if (std::shared_ptr<Sprite> icon = AppIconSprite(engine))
    AddImage(logo, icon, Color::White()).raycastTarget = false;
  AddText(AddAt(engine, content, "title", {0.5f, 0.5f}, {0, 180}, {900, 140}), kit.Text("title"),
          look.bold, 120, Color::White())
      .raycastTarget = false;
  AddText(AddAt(engine, content, "tagline", {0.5f, 0.5f}, {0, 70}, {900, 80}), kit.Text("tagline"),
          look.regular, theme::kTitle, Color{1, 1, 1, 0.85f})
      .raycastTarget = false;

  // The timed bar and its percentage, then the pre-download's own line.
  SceneObject& bar = AddAt(engine, content, "loading_bar", {0.5f, 0.5f}, {0, -90}, {760, 44});
  AddImage(bar, look.pill, Color{1, 1, 1, 0.3f}).raycastTarget = false;
  // The fill amount, not the width, shows the progress, so the image must be of the Filled type.
  // It starts at 0 to match the "0%" text; Loading is given both below.
  Image& fill = AddImage(AddStretched(engine, bar, "fill", 6), look.pill, Color::White());
  fill.raycastTarget = false;
  fill.SetType(Image::Type::Filled);
  fill.SetFillMethod(Image::FillMethod::Horizontal);
  fill.SetFillAmount(0);
  Text& percent =
      AddText(AddAt(engine, content, "loading_percent", {0.5f, 0.5f}, {0, -170}, {400, 80}), "0%",
              look.bold, theme::kTitle, Color::White());
  percent.raycastTarget = false;
  shell.preDownloadText =
      &AddText(AddAt(engine, content, "predownload_line", {0.5f, 0.5f}, {0, -250}, {900, 60}), "",
               look.regular, theme::kCaption, Color{1, 1, 1, 0.85f});

  // The splash's buttons: the leaderboard (signed-in players), sign-in, the launcher shortcut.
  SplashXScreen& splash = overlay.AddComponent<SplashXScreen>();
  shell.splash = &splash;
  if (inputs.leaderboard) splash.Leaderboard = &inputs.leaderboard->Object();
  // The button callbacks outlive this function and may outlive the component, so they hold a Ref
  // and test it before use.
  Ref<SplashXScreen> splashRef(&splash);
  WithSound(AddButton(engine, look, content, "shell_leaderboard", {0.5f, 0.5f}, {-210, -420},
                      {400, 130}, kit.Text("leaderboard"), Color::White(), theme::kAccent,
                      [splashRef] {
                        if (splashRef) splashRef->AskForConfirmation();
                      }));
  WithSound(AddButton(engine, look, content, "shell_sign_in", {0.5f, 0.5f}, {210, -420}, {400, 130},
                      kit.Text("sign_in"), Color::White(), theme::kAccent, [splashRef] {
                        // Login is read at the press, not captured here: it is still unset while
                        // the shell is built and ShellOverlay::Start fills it in later.
                        if (splashRef) SplashXScreen::ShowPanel(splashRef->Login);
                      }));
  // The signed-in player's profile picture (a social sign-in's) by the icon, when there is one.
  SceneObject& profile = AddAt(engine, content, "profile", {0.5f, 0.5f}, {300, 580}, {120, 120});
  // Alpha 0 keeps an empty disc from showing while there is no picture.
  Image& profileImage = AddImage(profile, look.circle, Color{1, 1, 1, 0});
  profileImage.raycastTarget = false;
  overlay.AddComponent<NextSceneController>().nextImage = &profileImage;
  Loading& loading = root.AddComponent<Loading>();
  loading.game = &overlay;
  loading.m_Image = &fill;
  loading.m_Text = &percent;
  loading.loadDuration = inputs.loadingSeconds;
  shell.loading = &loading;
  Text& shortcutText =
      AddText(AddAt(engine, content, "shortcut_status", {0.5f, 0.5f}, {0, -690}, {900, 60}), "",
              look.regular, theme::kCaption, Color::White());
  shortcutText.raycastTarget = false;
  shell.shortcutText = &shortcutText;
  Ref<Loading> loadingRef(&loading);
  Ref<Text> shortcutRef(&shortcutText);
  // Copied into the callback as strings, since it runs long after kit.Text was called here.
  const std::string added = kit.Text("shortcutAdded"), failed = kit.Text("shortcutFailed");
  WithSound(AddButton(engine, look, content, "shell_add_shortcut", {0.5f, 0.5f}, {0, -570},
                      {610, 110}, kit.Text("addShortcut"), theme::kAccentSoft, theme::kAccent,
                      [loadingRef, shortcutRef, added, failed] {
                        if (!loadingRef) return;
                        const bool ok = loadingRef->AddShortcut();
                        if (shortcutRef) shortcutRef->SetText(ok ? added : failed);
                      }));

  // The questions: sign in first (the leaderboard), quit (the back key while loading).
  SceneObject& questions = inputs.popupOverlay ? *inputs.popupOverlay : root;
  shell.loginQuestion =
      &BuildQuestion(kit, questions, "login_question", kit.Text("sign_in"), kit.Text("notNow"));
  // The splash and the Shell share this one window, which is how Busy notices a question that the
  // leaderboard button opened.
  splash.confirmationWindow = shell.loginQuestion;
  shell.quitQuestion =
      &BuildQuestion(kit, questions, "quit_question", kit.Text("quit"), kit.Text("exitNo"));
  AdExitHandler& exit = root.AddComponent<AdExitHandler>();
  exit.confirmationWindow = shell.quitQuestion;
  shell.exitHandler = &exit;

  // Sits on the root and not on the overlay: it has to keep running after the overlay is switched
  // off, or the screens would never get the back key back.
  ShellOverlay& state = root.AddComponent<ShellOverlay>();
  // A copy by value, so it must come after the last assignment to shell. A pointer set below this
  // line would reach the caller but stay null in the overlay's logic.
  state.shell = shell;
  state.loads = inputs.loads;
  state.screens = inputs.screens;
  state.ready = kit.Text("picturesReady");
  state.preparing = kit.Text("picturesPreparing");
  state.minimumSeconds = inputs.minimumSeconds;
  return shell;
}

}  // namespace tintaro::app
