/*
 * Moves the app between screens, with all navigation funnelled through SwitchTo. A switch hides
 * the current screen, records it on the back stack when moving forward, tells listeners, then
 * shows the next one. Start must run first: it hides every screen and opens home. Update only
 * polls the back key.
 */
#include "foundation/screen_manager.h"

#include "foundation/confirmation_window.h"
#include "foundation/save_manager.h"
#include "foundation/screen.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

// Navigation.

void ScreenManager::Show(const std::string& screenId) {
  if (CurrentScreenId() == screenId) return;
  SwitchTo(screenId, false, false);
}

void ScreenManager::Back() {
  if (backStack.empty()) {
    Log::Warning("[ScreenController] There is no screen on the back stack to go back to.");
    return;
  }
  // Copied before the pop, which destroys the string on the stack.
  std::string screenId = backStack.back();
  backStack.pop_back();
  SwitchTo(screenId, true, false);
}

void ScreenManager::BackTo(const std::string& screenId) {
  // The match itself stays on the stack for Back() to pop. With [main, a, b], BackTo("a") drops b,
  // then Back() shows a and leaves [main].
  while (!backStack.empty() && backStack.back() != screenId)
    backStack.pop_back();
  if (backStack.empty()) {
    Home();
    return;
  }
  Back();
}

void ScreenManager::Home() {
  if (CurrentScreenId() == homeScreenId) return;
  SwitchTo(homeScreenId, true, false);
  backStack.clear();
}

std::string ScreenManager::CurrentScreenId() const {
  return currentScreen ? currentScreen->Id() : std::string();
}

void ScreenManager::SwitchTo(const std::string& screenId, bool back, bool immediate) {
  Screen* next = nullptr;
  for (Screen* screen : screens)
    if (screen && screen->Id() == screenId) {
      next = screen;
      break;
    }
  if (!next) {
    Log::Error("[ScreenTransitionController] No Screen exists with the id " + screenId);
    Log::Error("[ScreenController] Could not find screen with the given screenId: " + screenId);
    return;
  }
  if (currentScreen) {
    const std::string currentId = currentScreen->Id();
    currentScreen->Hide(back, immediate);
    // Going back pushes nothing, otherwise two screens would alternate forever.
    if (!back) backStack.push_back(currentId);
    OnSwitchingScreens(currentId, screenId);
  }
  next->Show(back, immediate);
  // Set only after the listeners of OnSwitchingScreens have run, so during that event
  // CurrentScreenId() still names the screen being left.
  currentScreen = next;
  OnShowingScreen(screenId);
}

// Start-up and the back key.

void ScreenManager::Start() {
  backStack.clear();
  for (Screen* screen : screens) {
    if (!screen) continue;
    screen->CG();  // every screen gets a fade group
    screen->Initialize();
    screen->Object().SetActive(true);
    screen->Hide(false, true);
  }
  // With no current screen yet, this pushes nothing and raises OnShowingScreen only.
  SwitchTo(homeScreenId, false, true);
}

void ScreenManager::Update() {
  UISystem* ui = GetEngine().Services().ui.get();
  if (handleBackKey && ui && ui->Input().GetKeyDown(kBackKey)) OnBackKey();
}

void ScreenManager::OnBackKey() {
  if (CurrentScreenId() != homeScreenId) {
    Back();
    return;
  }
  if (!confirmationWindow) return;
  confirmationWindow->Show(
      kExitQuestion, [this] { ExitToStore(); },
      [this] {
        Log::Info("用户取消退出！");
        if (confirmationWindow) confirmationWindow->Hide();
      });
}

void ScreenManager::ExitToStore() {
  GetEngine().Services().OpenUrl(googlePlayUrl);
  // Quitting cleanly: progress is written now, before the app winds down.
  if (SaveManager::Exists()) SaveManager::Instance()->Save();
  GetEngine().Quit();
}

}  // namespace tintaro
