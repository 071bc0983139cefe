// The home screen's builder: the main screen with its sub-screens (library, My Works, discover)
// above a navigation bar. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tintaro {
class MainScreen;
class Screen;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

// One sub-screen: the screen (null for one loaded later) and its navigation label.
struct SubScreenEntry {
  Screen* screen = nullptr;
  std::string label;
  std::string screenId;  // for a screen found later (discover); else the screen's own id
};

inline constexpr float kNavBarHeight = 170;

// A main screen filling `parent`; the sub-screens move into its content area above the bar, in
// order, and each button shows its sub-screen.
MainScreen& BuildMainScreen(const Kit& kit, SceneObject& parent,
                            const std::vector<SubScreenEntry>& entries);

// The home screen of the app: library, My Works and discover in a main screen that fades.
MainScreen& BuildHomeScreen(const Kit& kit, SceneObject& parent);

// The "Create" button ("nav_create") at the end of the main screen's navigation bar, in the
// accent colour: it shows no sub-screen but runs `onClick`.
void AddCreateButton(const Kit& kit, MainScreen& home, std::function<void()> onClick);

}  // namespace tintaro::app
