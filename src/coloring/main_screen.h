// The home screen "main": a row of sub-screens (the library, My Works, and the remotely loaded
// discover sub-screen at index 2) switched by a bottom navigation bar. Switching to a sub-screen
// further left is a back transition. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/screen.h"
#include "platform/routine.h"

namespace tintaro {

class MainScreenSubNavButton;

// What the main screen asks of the remote screen loader.
class IRemoteScreenLoader {
 public:
  virtual ~IRemoteScreenLoader() = default;
  // Starts loading the remote screen content.
  virtual void LoadTemplate() = 0;
};

class MainScreen : public Screen {
 public:
  static constexpr const char* kScreenId = "main";
  static constexpr int kDiscoverSubScreenIndex = 2;
  static constexpr double kDiscoverRetrySeconds = 0.5;

  struct SubScreen {
    Screen* screen = nullptr;  // empty for the discover sub-screen until it has been loaded
    MainScreenSubNavButton* navButton = nullptr;
  };

  MainScreen() { id = kScreenId; }

  // Authored.
  std::vector<SubScreen> subScreens;
  IRemoteScreenLoader* remoteScreenLoader = nullptr;

  // Screen.
  void Initialize() override;

  // Shows the first sub-screen whose screen has this id, unless it is current or there is none.
  void ShowSubScreen(const std::string& subScreenId);
  // The sub-screen shown now, or null.
  const SubScreen* CurrentSubScreen() const {
    return current_ < 0 ? nullptr : &subScreens[static_cast<std::size_t>(current_)];
  }

 protected:
  void OnShowing() override;
  void OnHiding() override;

 private:
  void ShowSubScreen(int index, bool immediate);
  Routine FindDiscoverScreen(int index);

  int current_ = -1;  // index of the current sub-screen in subScreens
};

}  // namespace tintaro
