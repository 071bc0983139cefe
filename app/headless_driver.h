// Plays a script against the app without a window: fixed 60 frames per second, input injected as
// a player would give it, screenshots and state dumps on request. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "script.h"

namespace tintaro {
class Engine;
class HeadlessRunner;
class UISystem;
}  // namespace tintaro

namespace tintaro::app {

// What the driver asks of the game for its game-level commands and its state dump. The app
// implements it over its managers; a command whose answer is "not available" fails the script.
class GameAutomation {
 public:
  virtual ~GameAutomation() = default;
  // `GameManager.OnSimulateLevelButtonClick` with the two indices.
  virtual bool SelectLevel(int category, int level, std::string& error) = 0;
  // The screen point (pixels, origin bottom-left) that shows a pixel of the game screen's picture.
  virtual std::optional<Vec2> ScreenPointOfPicturePixel(int px, int py, std::string& error) = 0;
  // A click on the palette swatch of a palette index, scrolling the palette to it if needed.
  virtual bool SelectColor(int index, std::string& error) = 0;
  // A level is being loaded for the game screen (its content has not been shown yet).
  virtual bool LevelLoading() = 0;
  // Some level content (a thumbnail, a preview, the picture) is still loading.
  virtual bool ContentLoading() = 0;
  // Checks of the connection monitor ended so far, and whether one is under way (-1: no monitor).
  virtual int ConnectionChecksDone() = 0;
  virtual bool ConnectionCheckRunning() = 0;
  // A level is open on the game screen; else false with what is shown instead.
  virtual bool LevelShown(std::string& error) = 0;
  // Adds the game's members of the state dump.
  virtual void DescribeState(JsonValue& dump) = 0;
  // Starts writing the open level's time-lapse to `file`; then, each frame, whether it is still
  // being written (false once done, with the reason in `error` when it failed).
  virtual bool StartReplayExport(const std::string& file, std::string& error) = 0;
  virtual bool ReplayExportRunning(std::string& error) = 0;
  // Opens the Create card on `file` and starts making a picture of it, as a player who typed the
  // path and pressed Create.
  virtual bool StartImport(const std::string& file, std::string& error) = 0;
  // Whether a picture is being made (or the program's --import has not started yet).
  virtual bool ImportRunning() = 0;
};

class HeadlessDriver {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;

  // `game` may be null: game-level commands then fail with a clear message.
  HeadlessDriver(Engine& engine, HeadlessRunner& runner, UISystem& ui, GameAutomation* game);
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  // Runs every command; false with "line N: reason" on the first that fails. The app is stopped
  // in order (saves written) when the script ends, quits or fails.
  bool Run(const Script& script, std::string& error);
  // The state dump as the `dump` command writes it.
  JsonValue State() const;

 private:
  bool Execute(const ScriptCommand& command, std::string& error);
  void Frames(int count);
  // Script positions are window pixels (origin top-left, as in the screenshots).
  Vec2 Screen(double x, double y) const;
  bool Click(const std::string& name, std::string& error);
  // The names `click` accepts now: those of every active, interactable button.
  std::vector<std::string> ClickNames() const;
  // Steps frames until the game has no level load pending, for at most `seconds` of real time.
  bool WaitLoaded(double seconds, std::string& error);
  // Steps frames until no level content is loading, for at most `seconds` of real time.
  bool WaitIdle(double seconds, std::string& error);
  // Steps frames until no picture is being made, for at most `seconds` of real time.
  bool WaitImport(double seconds, std::string& error);
  // Steps frames until the connection monitor ends a check begun after the call, for at most
  // `seconds` of real time.
  bool WaitChecked(double seconds, std::string& error);
  void Stop();

  Engine& engine_;
  HeadlessRunner& runner_;
  UISystem& ui_;
  GameAutomation* game_;
  std::vector<std::string> recentProblems_;  // the last warnings and errors, for the dump
  Log::Handle logHandle_ = 0;
  bool stopped_ = false;
};

}  // namespace tintaro::app
