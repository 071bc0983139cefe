// The program loop: the desktop window (SDL events into the UI's input, frames on vsync, pause
// on minimise or focus loss, orderly quit) and the headless runner (fixed-step frames on a
// headless render backend, frames to PNG). Main thread only.
//
// Both drive one Engine: input for the frame is injected before Engine::Step, which runs the UI
// stages and, in its render stage, the renderer's RenderFrame; the window then presents.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/render.h"

struct SDL_Window;
union SDL_Event;

namespace tintaro {

class AudioDevice;
class Engine;

struct WindowOptions {
  std::string title = "Tintaro";
  // Window size in screen points; the drawable may have more pixels on high-DPI screens.
  int width = 540;
  int height = 960;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  // Sound through SDL_mixer (the silent device when no audio device opens).
  bool audio = true;
  Rgba8 clearColor = {0, 0, 0, 255};
  // A PNG shown as the window's icon (task bar, title bar); empty or unreadable: the system's.
  std::filesystem::path iconFile;
};

// The window sets the app's renderer and audio device in the engine's services for its life and
// takes them out again when it closes (the renderer cannot outlive the window it draws in).
class DesktopWindow {
 public:
  // Opens the window and its renderer on `engine`; null, with the reason, when SDL cannot.
  static std::unique_ptr<DesktopWindow> Open(Engine& engine, WindowOptions options = {},
                                             std::string* error = nullptr);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Runs frames until the app quits (the window is closed or Engine::Quit was called), then shuts
  // the engine down (OnApplicationQuit, then destruction, so saves are written). Returns 0.
  int Run();
  // One turn of the loop: events, then a frame unless paused. False once the app quits (the
  // engine has then been shut down).
  bool RunOnce();
  // Handles one SDL event as the loop does (tests push events through here or SDL's queue).
  void HandleEvent(const SDL_Event& event);

  Renderer& GetRenderer() { return *renderer_; }
  // Drawable size in pixels.
  int PixelWidth() const { return pixelWidth_; }
  int PixelHeight() const { return pixelHeight_; }
  // Paused because the window is minimised or has lost the focus.
  bool Paused() const { return paused_; }

 private:
  DesktopWindow(Engine& engine, WindowOptions options);
  void UpdateSize();
  void UpdatePause();
  void UpdateFrameInterval();
  void Render();

  Engine& engine_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  AudioDevice* audio_ = nullptr;  // held by the engine's services
  Renderer* renderer_ = nullptr;  // held by the engine's services
  std::uint64_t renderHook_ = 0;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  float pixelsPerPoint_ = 1;
  bool minimised_ = false, focused_ = true, paused_ = false;
  std::uint64_t lastCounter_ = 0;
  // The loop's pace (see RunOnce): the display's frame interval, when the last frame began, and
  // whether it drew nothing.
  static constexpr double kShortestWait = 0.002;
  double frameInterval_ = 1.0 / 60;
  std::uint64_t frameStarted_ = 0;
  bool idle_ = false;
  // The window lost its pixels: the next frame is shown even if unchanged.
  bool showAgain_ = false;
};

struct RunnerOptions {
  RenderBackend backend = RenderBackend::HeadlessExact;
  int width = 540;
  int height = 960;
  double step = 1.0 / 60.0;  // seconds per frame
  Rgba8 clearColor = {0, 0, 0, 255};
};

// The runner sets a renderer on a headless backend in the engine's services for its life, and a
// silent audio device on the engine's frame time when the services have no audio device yet.
class HeadlessRunner {
 public:
  // Null, with the reason, when the backend cannot be had.
  static std::unique_ptr<HeadlessRunner> Create(Engine& engine, RunnerOptions options = {},
                                                std::string* error = nullptr);
  ~HeadlessRunner();
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  // Runs `frames` frames of the fixed step, each drawn.
  void Step(int frames = 1);
  // Runs one frame, drawn, that advances the clock by `seconds` (a loop that passes the time it
  // measured, as the window's does).
  void StepSeconds(double seconds);
  // A new frame size (the UI's screen size follows).
  void Resize(int width, int height);
  // The last frame's pixels.
  PixelBuffer Capture();
  bool WriteFrame(const std::filesystem::path& path, std::string* error = nullptr);

  Renderer& GetRenderer() { return *renderer_; }

 private:
  HeadlessRunner(Engine& engine, RunnerOptions options, std::unique_ptr<RenderDevice> device);
  void SyncScreenSize();

  Engine& engine_;
  RunnerOptions options_;
  AudioDevice* audio_ = nullptr;  // held by the engine's services; null when it set none
  Renderer* renderer_ = nullptr;  // held by the engine's services
  std::uint64_t renderHook_ = 0;
  std::uint64_t resetHook_ = 0;
};

}  // namespace tintaro
