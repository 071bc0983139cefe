// The main scene's managers (save, events, currencies, sound, loading, game, sharing, screens,
// popups) and the off-screen canvas of the share image. Main thread only.
#pragma once

#include <filesystem>
#include <vector>

#include "coloring/level_data.h"

namespace tintaro {
class Engine;
class PopupManager;
class ScreenManager;
}  // namespace tintaro

namespace tintaro::app {

struct AppSettings;

struct SceneManagers {
  ScreenManager* screens = nullptr;
  PopupManager* popups = nullptr;
};

// `categories` is copied into the game manager; sounds load from `assets`.
SceneManagers BuildSceneManagers(Engine& engine, const AppSettings& settings,
                                 const std::filesystem::path& assets,
                                 const std::vector<CategoryData>& categories);

}  // namespace tintaro::app
