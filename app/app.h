// The authored app: where its assets and content are, and the scenes it is made of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "options.h"
#include "platform/launcher_shortcuts.h"
#include "platform/scene.h"

namespace tintaro {
class Engine;
class GameProgressSource;
class UISystem;
}  // namespace tintaro

namespace tintaro::app {

class AppAutomation;
class SplashCover;
class GameAutomation;
class PlayerPictures;
struct AppSettings;
struct Look;
struct MainSceneParts;

struct AppPaths {
  std::filesystem::path assets;     // app/assets as built or installed
  std::string content;              // folder or URL of the level content
  std::filesystem::path catalogue;  // the game catalogue the content build writes
  std::filesystem::path pictures;   // the gallery's parent folder; empty: the user's pictures
  std::string backend;              // the game backend's address; empty: the settings' one
  std::string importFile;           // a picture to make a level of at start
  // The scripted native login's answer (headless runs only); empty: no native login library.
  std::filesystem::path nativeLogin;
  float loadingSeconds = -1;  // the start-up overlay's time; negative: the settings' one
  double splashSeconds = -1;  // the splash's time; negative: the authored one
};

// Checks what the command line points at before anything starts: the content (a folder holding its
// catalogue "catalog.json", or an http(s) address) and the data folder (created when missing, and
// writable). False with a one-line reason.
bool CheckStartupInputs(const Options& options, std::string* error);

// Finds the assets and the sample content relative to the program (build folder or install
// prefix), unless the options name the content.
AppPaths FindAppPaths(const Options& options);

// The app's launcher entry: this program with the app's icon.
DesktopEntry AppDesktopEntry(const AppPaths& paths);
// The promotional picture's address: `setting` as it is when it is an http(s) address or an
// absolute path, else relative to the content (its host, or its folder).
std::string ResolveContentAddress(const std::string& setting, const std::string& content);

// The app on one engine: registers its scenes, fills the engine's services (content, share bridge,
// analytics, URL opener) and owns what the scenes need beyond them.
class App {
 public:
  // `headless`: no desktop opener is started for shared pictures.
  App(Engine& engine, UISystem& ui, AppPaths paths, bool headless = false);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Seconds the splash shows before the main scene.
  static constexpr double kSplashSeconds = 1.0;

  // Loads the first scene (the splash).
  void Start();
  // The game-level commands of the headless driver.
  GameAutomation* Automation();
  // Whether the splash still covers the main scene.
  bool SplashShown() const;

 private:
  void BuildMainScene();

  Engine& engine_;
  UISystem& ui_;
  AppPaths paths_;
  bool headless_;
  std::unique_ptr<AppSettings> settings_;
  std::shared_ptr<const Look> look_;
  std::unique_ptr<PlayerPictures> playerPictures_;
  std::unique_ptr<MainSceneParts> parts_;
  std::unique_ptr<AppAutomation> automation_;
  std::unique_ptr<GameProgressSource> progressSource_;
  std::uint64_t syncHook_ = 0;
  std::uint64_t trimHook_ = 0;  // gives freed memory back after a level is released
  Ref<SplashCover> splash_;     // while it covers the main scene
};

}  // namespace tintaro::app
