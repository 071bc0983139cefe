// The screen manager: exactly one current screen, switches with the screens' transitions, a back
// stack of screen ids, the device back key (Escape on desktop) and the exit question on the home
// screen. Listeners hear of every switch. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/singleton_component.h"
#include "platform/callback.h"

namespace tintaro {

class ConfirmationWindow;
class Screen;

class ScreenManager : public SingletonComponent<ScreenManager> {
 public:
  static constexpr const char* kExitQuestion =
      "Would you like to check out our other game, or do you want to exit?";
  // The store page of the studio's other game; a deployment setting.
  static constexpr const char* kDefaultStoreUrl =
      "https://play.google.com/store/apps/details?id=com.tintaro.puzzles";

  // Authored settings.
  std::string homeScreenId = "main";
  std::vector<Screen*> screens;
  ConfirmationWindow* confirmationWindow = nullptr;
  // Whether the back key is taken here; off while another part of the app answers it (the
  // start-up overlay's quit question).
  bool handleBackKey = true;
  std::string googlePlayUrl = kDefaultStoreUrl;

  // Navigation state.
  std::vector<std::string> backStack;  // most recent last
  Screen* currentScreen = nullptr;

  // (from id, to id) on every switch away from a current screen.
  CallbackList<void(const std::string& fromId, const std::string& toId)> OnSwitchingScreens;
  // (to id) after every screen is shown.
  CallbackList<void(const std::string& toId)> OnShowingScreen;

  // Navigation.
  // A forward switch, unless `screenId` is current already.
  void Show(const std::string& screenId);
  // Returns to the screen on top of the back stack.
  void Back();
  // Drops screens from the back stack down to `screenId` and returns to it; home if it is not
  // on the stack.
  void BackTo(const std::string& screenId);
  // Returns to the home screen and empties the back stack (nothing when home is current).
  void Home();
  std::string CurrentScreenId() const;
  const std::string& HomeScreenId() const { return homeScreenId; }

  // The device back key: back, or on the home screen the exit question.
  void OnBackKey();

 protected:
  void Start() override;
  void Update() override;

 private:
  void SwitchTo(const std::string& screenId, bool back, bool immediate);
  void ExitToStore();
};

}  // namespace tintaro
