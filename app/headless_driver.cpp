#include "headless_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/ui/controls.h"
#include "platform/window.h"

namespace tintaro::app {
namespace {

constexpr std::size_t kKeptProblems = 50;

std::string FormatSeconds(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

std::optional<Key> KeyByName(const std::string& name) {
  if (name == "back" || name == "escape") return Key::Escape;
  if (name == "enter" || name == "return") return Key::Return;
  if (name == "space") return Key::Space;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return static_cast<Key>(static_cast<int>(Key::A) + (std::tolower(name[0]) - 'a'));
  if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])))
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (name[0] - '0'));
  return std::nullopt;
}

int FramesFor(double seconds) {
  return std::max(1, static_cast<int>(std::lround(seconds / HeadlessDriver::kFrameStep)));
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The object named `name` under any active canvas, or at the path of names from a canvas.
SceneObject* FindUnderCanvases(UISystem& ui, Engine& engine, const std::string& name) {
  if (name.find('/') == std::string::npos) return engine.FindObject(name);
  for (Canvas* canvas : ui.Canvases()) {
    SceneObject& root = canvas->Object();
    std::string_view path = name;
    std::string prefix = root.Name() + "/";
    if (path.substr(0, prefix.size()) == prefix) path.remove_prefix(prefix.size());
    if (SceneObject* found = root.Find(path); found && found->ActiveInHierarchy()) return found;
  }
  return nullptr;
}

}  // namespace

HeadlessDriver::HeadlessDriver(Engine& engine, HeadlessRunner& runner, UISystem& ui,
                               GameAutomation* game)
    : engine_(engine), runner_(runner), ui_(ui), game_(game) {
  logHandle_ = Log::Subscribe([this](LogLevel level, std::string_view text) {
    if (level == LogLevel::Info) return;
    recentProblems_.push_back(std::string(LogLevelName(level)) + ": " + std::string(text));
    if (recentProblems_.size() > kKeptProblems) recentProblems_.erase(recentProblems_.begin());
  });
}

HeadlessDriver::~HeadlessDriver() {
  Log::Unsubscribe(logHandle_);
}

bool HeadlessDriver::Run(const Script& script, std::string& error) {
  for (const ScriptCommand& command : script.commands) {
    // A quit asked by the game or by a stop signal ends the script in order.
    if (stopped_ || engine_.QuitRequested()) break;
    std::string reason;
    if (!Execute(command, reason)) {
      error = "line " + std::to_string(command.line) + ": " + reason;
      Stop();
      return false;
    }
  }
  Stop();
  return true;
}

bool HeadlessDriver::Execute(const ScriptCommand& c, std::string& error) {
  InputSystem& input = ui_.Input();
  const std::string& name = c.name;
  if (name == "wait") {
    Frames(static_cast<int>(std::lround(c.Number(0) / kFrameStep)));
  } else if (name == "frames") {
    Frames(c.Integer(0));
  } else if (name == "tap") {
    Vec2 at = Screen(c.Number(0), c.Number(1));
    input.PointerDown(0, at);
    Frames(1);
    input.PointerUp(0, at);
    Frames(1);
  } else if (name == "press" || name == "move" || name == "release") {
    Vec2 at = Screen(c.Number(1), c.Number(2));
    if (name == "press") input.PointerDown(c.Integer(0), at);
    if (name == "move") input.PointerMove(c.Integer(0), at);
    if (name == "release") input.PointerUp(c.Integer(0), at);
    Frames(1);
  } else if (name == "drag") {
    Vec2 from = Screen(c.Number(0), c.Number(1)), to = Screen(c.Number(2), c.Number(3));
    int frames = FramesFor(c.Number(4));
    input.PointerDown(0, from);
    Frames(1);
    for (int i = 1; i <= frames; ++i) {
      input.PointerMove(0, Lerp(from, to, static_cast<float>(i) / frames));
      Frames(1);
    }
    input.PointerUp(0, to);
    Frames(1);
  } else if (name == "pinch") {
    Vec2 centre = Screen(c.Number(0), c.Number(1));
    float d1 = static_cast<float>(c.Number(2)), d2 = static_cast<float>(c.Number(3));
    int frames = FramesFor(c.Number(4));
    auto fingers = [&](float d, int id) {
      return Vec2{centre.x + (id == 0 ? -d : d) / 2, centre.y};
    };
    input.PointerDown(0, fingers(d1, 0));
    input.PointerDown(1, fingers(d1, 1));
    Frames(1);
    for (int i = 1; i <= frames; ++i) {
      float d = d1 + (d2 - d1) * static_cast<float>(i) / frames;
      input.PointerMove(0, fingers(d, 0));
      input.PointerMove(1, fingers(d, 1));
      Frames(1);
    }
    input.PointerUp(0, fingers(d2, 0));
    input.PointerUp(1, fingers(d2, 1));
    Frames(1);
  } else if (name == "key") {
    std::optional<Key> key = KeyByName(c.args[0]);
    if (!key) {
      error = "unknown key \"" + c.args[0] + "\" (back, enter, space, a letter or a digit)";
      return false;
    }
    input.KeyPress(*key);
    Frames(1);
  } else if (name == "type") {
    input.TextInput(c.args[0]);
    Frames(1);
  } else if (name == "click") {
    if (!Click(c.args[0], error)) return false;
  } else if (name == "click-if-shown") {
    // Panels that come and go (a daily reward already collected) are dismissed when they show.
    std::string ignored;
    if (!Click(c.args[0], ignored)) Frames(1);
  } else if (name == "level" || name == "tap-pixel" || name == "select-color" ||
             name == "wait-loaded" || name == "replay-export" || name == "wait-idle" ||
             name == "import" || name == "wait-import" || name == "wait-checked") {
    if (!game_) {
      error = "\"" + name + "\" needs the game, which this build does not have";
      return false;
    }
    if (name == "level") {
      if (!game_->SelectLevel(c.Integer(0), c.Integer(1), error)) return false;
      Frames(1);
    } else if (name == "wait-loaded") {
      if (!WaitLoaded(c.Number(0), error)) return false;
    } else if (name == "wait-idle") {
      if (!WaitIdle(c.Number(0), error)) return false;
    } else if (name == "import") {
      if (!game_->StartImport(c.args[0], error)) return false;
      Frames(1);
    } else if (name == "wait-import") {
      if (!WaitImport(c.Number(0), error)) return false;
    } else if (name == "wait-checked") {
      if (!WaitChecked(c.Number(0), error)) return false;
    } else if (name == "replay-export") {
      if (!game_->StartReplayExport(c.args[0], error)) return false;
      // The animation is encoded on a worker thread at its own pace: wait in real time.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (game_->ReplayExportRunning(error)) {
        if (std::chrono::steady_clock::now() > deadline) {
          error = "the replay was not written within 2 minutes";
          return false;
        }
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (!error.empty()) return false;
    } else if (name == "tap-pixel") {
      std::optional<Vec2> at = game_->ScreenPointOfPicturePixel(c.Integer(0), c.Integer(1), error);
      if (!at) return false;
      input.PointerDown(0, *at);
      Frames(1);
      input.PointerUp(0, *at);
      Frames(1);
    } else {
      if (!game_->SelectColor(c.Integer(0), error)) return false;
      Frames(1);
    }
  } else if (name == "screenshot") {
    if (!runner_.WriteFrame(c.args[0], &error)) return false;
  } else if (name == "dump") {
    if (!files::WriteFileAtomic(c.args[0], State().Dump(2) + "\n", &error)) return false;
  } else if (name == "resize") {
    // As a player resizes the window: the layouts follow from the next frame on.
    runner_.Resize(c.Integer(0), c.Integer(1));
    Frames(2);
  } else if (name == "gpu-reset") {
    // Garbage where the GPU's pictures were, and SDL's event; the next frame takes it.
    runner_.GetRenderer().Device().SpoilForTests(c.args[0] == "device" ? RenderLoss::Device
                                                                       : RenderLoss::Targets);
  } else if (name == "pause") {
    engine_.SetPaused(true);
  } else if (name == "resume") {
    engine_.SetPaused(false);
  } else if (name == "list-names") {
    for (const std::string& clickName : ClickNames())
      std::printf("click %s\n", clickName.c_str());
    std::fflush(stdout);
  } else if (name == "quit") {
    Stop();
  }
  return true;
}

bool HeadlessDriver::WaitLoaded(double seconds, std::string& error) {
  // Frames pass far faster than real time here, while the level parse runs on a worker thread
  // at its own pace: wait in real time, one frame at a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (game_->LevelLoading() && !engine_.QuitRequested()) {
    if (std::chrono::steady_clock::now() > deadline) {
      error = "the level did not finish loading within " + FormatSeconds(seconds);
      return false;
    }
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Frames(1);
  return engine_.QuitRequested() || game_->LevelShown(error);
}

bool HeadlessDriver::WaitIdle(double seconds, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Frames(1);
  while (game_->ContentLoading() && !engine_.QuitRequested()) {
    if (std::chrono::steady_clock::now() > deadline) {
      error = "level content was still loading after " + FormatSeconds(seconds);
      return false;
    }
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The last loads draw in the next frames.
  Frames(2);
  return true;
}

bool HeadlessDriver::WaitImport(double seconds, std::string& error) {
  // The picture is made on a worker thread at its own pace: wait in real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Frames(1);
  while (game_->ImportRunning() && !engine_.QuitRequested()) {
    if (std::chrono::steady_clock::now() > deadline) {
      error = "the picture was still being made after " + FormatSeconds(seconds);
      return false;
    }
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The card closes and My Works shows the new picture in the next frames.
  Frames(2);
  return true;
}

bool HeadlessDriver::WaitChecked(double seconds, std::string& error) {
  // A check under way may have sent its request before the host changed: the wait is for the end
  // of one that begins after this command, in real time (the probe is a real request).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const int before = game_->ConnectionChecksDone();
  if (before < 0) {
    error = "the connection is not watched (no probe site)";
    return false;
  }
  const int wanted = before + (game_->ConnectionCheckRunning() ? 2 : 1);
  while (game_->ConnectionChecksDone() < wanted && !engine_.QuitRequested()) {
    if (std::chrono::steady_clock::now() > deadline) {
      error = "no connection check ended within " + FormatSeconds(seconds);
      return false;
    }
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void HeadlessDriver::Frames(int count) {
  for (int i = 0; i < count && !engine_.QuitRequested(); ++i)
    runner_.Step(1);
}

Vec2 HeadlessDriver::Screen(double x, double y) const {
  return ui_.Input().FromWindowPixels(static_cast<float>(x), static_cast<float>(y));
}

bool HeadlessDriver::Click(const std::string& name, std::string& error) {
  SceneObject* object = FindUnderCanvases(ui_, engine_, name);
  // A text field is focused, as a tap on it would, so that `type` fills it.
  if (InputField* field = object ? object->GetComponent<InputField>() : nullptr;
      field && field->IsActiveAndEnabled()) {
    for (InputField* other : engine_.FindAll<InputField>())
      if (other != field && other->IsFocused()) other->DeactivateInputField();
    field->ActivateInputField();
    Frames(1);
    return true;
  }
  Button* button = object ? object->GetComponent<Button>() : nullptr;
  // A plain name means the first button of that name that is shown (several popups each have a
  // "close_button"; the one found first may belong to a hidden one).
  if (name.find('/') == std::string::npos && (!button || !button->IsActiveAndEnabled()))
    for (Button* each : engine_.FindAll<Button>())
      if (each->Object().Name() == name && each->IsActiveAndEnabled()) {
        button = each;
        break;
      }
  if (!button || !button->IsActiveAndEnabled()) {
    error = "no active button \"" + name + "\"";
    return false;
  }
  if (!button->IsInteractable()) {
    error = "the button \"" + name + "\" is not interactable";
    return false;
  }
  button->Press();
  Frames(1);
  return true;
}

std::vector<std::string> HeadlessDriver::ClickNames() const {
  // Buttons that share a name (the cells of a list) are one entry: `click` takes the first.
  std::vector<std::string> names;
  std::map<std::string, int> alike;
  for (Button* button : engine_.FindAll<Button>()) {
    if (!button->IsActiveAndEnabled() || !button->IsInteractable()) continue;
    const std::string& name = button->Object().Name();
    if (alike[name]++ == 0) names.push_back(name);
  }
  for (InputField* field : engine_.FindAll<InputField>()) {
    if (!field->IsActiveAndEnabled()) continue;
    const std::string& name = field->Object().Name();
    if (alike[name]++ == 0) names.push_back(name);
  }
  for (std::string& name : names)
    if (const int count = alike[name]; count > 1)
      name += "  # " + std::to_string(count) + " alike; the first is clicked";
  return names;
}

JsonValue HeadlessDriver::State() const {
  JsonValue dump = JsonValue::MakeObject();
  dump.Set("frame", static_cast<std::int64_t>(engine_.Time().frameCount));
  dump.Set("paused", engine_.Paused());
  if (game_) game_->DescribeState(dump);
  JsonValue& problems = dump.Field("log");
  problems = JsonValue::MakeArray();
  for (const std::string& line : recentProblems_)
    problems.Append(line);
  return dump;
}

void HeadlessDriver::Stop() {
  if (stopped_) return;
  stopped_ = true;
  engine_.Quit();
  engine_.Shutdown();
}

}  // namespace tintaro::app
