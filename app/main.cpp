// The `tintaro` program: the game in a phone-shaped window, or headless playing a script.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "headless_driver.h"
#include "options.h"
#include "platform/files.h"
#include "platform/launcher_shortcuts.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "script.h"

namespace {

using namespace tintaro;

bool HasDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* value = std::getenv(variable); value && *value) return true;
  return false;
}

std::optional<std::string> ReadScript(const std::string& path) {
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  return files::ReadFile(path);
}

int RunHeadless(const app::Options& options, StopSignals* signals) {
  std::optional<std::string> text = ReadScript(options.script);
  if (!text) {
    std::fprintf(stderr, "tintaro: cannot read the script %s\n", options.script.c_str());
    return 1;
  }
  std::string error;
  std::optional<app::Script> script = app::ParseScript(*text, &error);
  if (!script) {
    std::fprintf(stderr, "tintaro: %s: %s\n", options.script.c_str(), error.c_str());
    return 1;
  }
  if (options.listNames) {
    app::ScriptCommand list;
    list.name = "list-names";
    list.line = script->commands.empty() ? 1 : script->commands.back().line + 1;
    script->commands.push_back(std::move(list));
  }
  // Headless needs no display and no sound card (setenv keeps what the environment chose).
  // The GL renderer needs the offscreen driver; the exact software one runs on any.
  setenv("SDL_VIDEODRIVER", options.accelerated ? "offscreen" : "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::unique_ptr<HeadlessRunner> runner = HeadlessRunner::Create(
      engine,
      {options.accelerated ? RenderBackend::HeadlessAccelerated : RenderBackend::HeadlessExact,
       options.width, options.height},
      &error);
  if (!runner) {
    std::fprintf(stderr, "tintaro: cannot render headless: %s\n", error.c_str());
    return 1;
  }
  if (signals) signals->Watch(engine);
  runner->GetRenderer().DrawWholeFrames(options.wholeFrames);
  app::App game(engine, ui, app::FindAppPaths(options), /*headless=*/true);
  game.Start();
  app::HeadlessDriver driver(engine, *runner, ui, game.Automation());
  if (!driver.Run(*script, error)) {
    std::fprintf(stderr, "tintaro: %s: %s\n", options.script.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

// Writes the launcher entry ($XDG_DATA_HOME/applications/tintaro.desktop) with the app's icon.
int AddShortcut(const app::Options& options) {
  std::string error;
  const std::filesystem::path entry =
      InstallDesktopEntry(app::AppDesktopEntry(app::FindAppPaths(options)), &error);
  if (entry.empty()) {
    std::fprintf(stderr, "tintaro: Error adding shortcut: %s\n", error.c_str());
    return 1;
  }
  std::printf("Added Tintaro to the app menu: %s\n", entry.c_str());
  return 0;
}

int RunWindow(const app::Options& options, StopSignals* signals) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "tintaro: no display found; play without a window with "
                 "--headless --script FILE (see --help).\n");
    return 1;
  }
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  const app::AppPaths paths = app::FindAppPaths(options);
  WindowOptions window;
  window.width = options.width;
  window.height = options.height;
  window.iconFile = paths.assets / "icon" / "tintaro-256.png";
  std::string error;
  std::unique_ptr<DesktopWindow> desktop = DesktopWindow::Open(engine, window, &error);
  if (!desktop) {
    std::fprintf(stderr, "tintaro: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  if (signals) signals->Watch(engine);
  desktop->GetRenderer().DrawWholeFrames(options.wholeFrames);
  app::App game(engine, ui, paths);
  game.Start();
  // The frame hook sees a signal while frames run; a paused (minimised) window steps no frames,
  // so the loop looks too.
  while (desktop->RunOnce())
    if (signals && signals->Take()) engine.Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<app::Options> options =
      app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "tintaro: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(app::Usage().c_str(), stdout);
    return 0;
  }
  if (options->addShortcut) return AddShortcut(*options);
  if (!options->dataDir.empty()) files::SetDataFolder(options->dataDir);
  if (!app::CheckStartupInputs(*options, &error)) {
    std::fprintf(stderr, "tintaro: %s\n", error.c_str());
    return 2;
  }
  // A write past the file size limit then fails with EFBIG through the save's own error path
  // (the player is told) instead of killing the game.
  signal(SIGXFSZ, SIG_IGN);
  // Before SDL or any worker starts a thread, so that every thread leaves the signals to us.
  std::unique_ptr<StopSignals> signals = StopSignals::Install(&error);
  if (!signals)
    std::fprintf(stderr, "tintaro: %s; a stop signal ends the game without saving\n",
                 error.c_str());
  return options->headless ? RunHeadless(*options, signals.get())
                           : RunWindow(*options, signals.get());
}
