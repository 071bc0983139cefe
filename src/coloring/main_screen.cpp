/*
 * Keeps a row of sub-screens with at most one current, tracked by current_. Initialize prepares
 * the loaded ones hidden and then shows the first; later switches by id end in the index form of
 * ShowSubScreen, which changes screens, button tints and current_ together. A missing discover
 * screen is polled for by a routine that fills its slot once found.
 */
#include "coloring/main_screen.h"

#include "coloring/discover_screen.h"
#include "coloring/main_screen_sub_nav_button.h"
#include "foundation/sound_manager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// Reaches the protected showing and hiding hooks of another screen, so that a sub-screen hears
// of its parent's transitions without running transitions of its own.
struct ScreenHooks : Screen {
  // Naming the hook through ScreenHooks satisfies the protected-access rule, while the member
  // pointer itself belongs to Screen, so the call works on any screen and still dispatches
  // virtually.
  static void Showing(Screen& screen) { (screen.*&ScreenHooks::OnShowing)(); }
  static void Hiding(Screen& screen) { (screen.*&ScreenHooks::OnHiding)(); }
};

}  // namespace

// Screen.
void MainScreen::Initialize() {
  Screen::Initialize();
  // Every start is silent, whatever was saved, until the player turns sound on in the settings.
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->SetSoundTypeOnOff(SoundManager::SoundType::Music, false);
    sound->SetSoundTypeOnOff(SoundManager::SoundType::SoundEffect, false);
  }
  if (subScreens.empty()) return;
  if (!subScreens[0].screen) {
    Log::Warning("subScreens[0] is 空, loading the remote screen content.");
    if (remoteScreenLoader)
      remoteScreenLoader->LoadTemplate();
    else
      Log::Warning("[MainScreen] No remote screen loader to load the remote screen content.");
  }
  for (int i = 0; i < static_cast<int>(subScreens.size()); ++i) {
    SubScreen& sub = subScreens[static_cast<std::size_t>(i)];
    if (i == kDiscoverSubScreenIndex && !sub.screen) StartRoutine(FindDiscoverScreen(i));
    if (!sub.screen) {
      Log::Warning("SubScreen " + std::to_string(i) + " is null, skipping initialization.");
      continue;
    }
    sub.screen->Initialize();
    sub.screen->Object().SetActive(true);
    sub.screen->Hide(false, true);
  }
  // With slot 0 empty, current_ stays -1 and the showing and hiding hooks have nothing to forward
  // to.
  if (subScreens[0].screen) ShowSubScreen(0, true);
}

void MainScreen::OnShowing() {
  if (const SubScreen* sub = CurrentSubScreen(); sub && sub->screen)
    ScreenHooks::Showing(*sub->screen);
}

void MainScreen::OnHiding() {
  if (const SubScreen* sub = CurrentSubScreen(); sub && sub->screen)
    ScreenHooks::Hiding(*sub->screen);
}

// Navigation.
void MainScreen::ShowSubScreen(const std::string& subScreenId) {
  for (int i = 0; i < static_cast<int>(subScreens.size()); ++i) {
    Screen* screen = subScreens[static_cast<std::size_t>(i)].screen;
    if (!screen || screen->Id() != subScreenId) continue;
    // The index form does not test for this itself and would hide and show the same screen again.
    if (i != current_) ShowSubScreen(i, false);
    return;
  }
}

void MainScreen::ShowSubScreen(int index, bool immediate) {
  SubScreen& next = subScreens[static_cast<std::size_t>(index)];
  // The first show has no predecessor and counts as back. Afterwards 2 to 0 is back (0 < 2) and 0
  // to 2 is not; both screens get the same direction.
  bool back = true;
  if (current_ >= 0) {
    SubScreen& current = subScreens[static_cast<std::size_t>(current_)];
    back = index < current_;
    if (current.screen) current.screen->Hide(back, immediate);
    if (current.navButton) current.navButton->SetSelected(false);
  }
  if (next.screen) next.screen->Show(back, immediate);
  if (next.navButton) next.navButton->SetSelected(true);
  // Set last, so CurrentSubScreen still gives the old sub-screen while Hide and Show run.
  current_ = index;
}

// Tries at once, then every kDiscoverRetrySeconds without limit, until the object exists and
// carries a Screen.
Routine MainScreen::FindDiscoverScreen(int index) {
  while (true) {
    Log::Warning("Retrying to find DiscoverScreen...");
    if (SceneObject* found = GetEngine().FindObject(DiscoverScreen::kObjectName)) {
      if (Screen* screen = found->GetComponent<Screen>()) {
        subScreens[static_cast<std::size_t>(index)].screen = screen;
        // Built while another sub-screen is shown: it waits hidden, like the others.
        if (index != current_) screen->Hide(false, true);
        Log::Info("DiscoverScreen successfully loaded.");
        co_return;
      }
    }
    co_await WaitForSeconds(kDiscoverRetrySeconds);
  }
}

}  // namespace tintaro
