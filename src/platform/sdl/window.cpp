/*
 * Runs the engine either in a desktop window or headless. DesktopWindow turns SDL events into
 * input for the UI and paces frames against the display, while HeadlessRunner steps the engine
 * when its caller asks. Both put a Renderer into the engine's services and draw from a
 * FrameStage::Render hook inside Engine::Step; the desktop loop presents after Step returns, the
 * headless hook presents by itself. Their destructors remove the hooks and reset the services they
 * still own through a reference to the engine, so the engine must outlive them. The UI is looked
 * up at each use, because it may be absent or be created later.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/codec.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/sdl/sdl_render_device.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

Key ToKey(SDL_Keycode code) {
  // The three ranges map by offset, so Key must list A to Z, Digit0 to Digit9 and F1 to F12
  // without gaps and in SDL's order: SDLK_c is SDLK_a + 2 and becomes Key::A + 2.
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // the device back key where SDL reports one
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_PLUS:
    case SDLK_EQUALS:  // '+' shares its key with '=' on most layouts
    case SDLK_KP_PLUS:
      return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    default:
      // HandleEvent drops None for presses and releases alike, so an unmapped key never reaches
      // the input system.
      return Key::None;
  }
}

// Keys that repeat while held, as text editing expects; other keys report one press.
bool Repeats(Key key) {
  switch (key) {
    case Key::Backspace:
    case Key::Delete:
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
      return true;
    default:
      return false;
  }
}

// Pointer ids: the mouse is 0; touches get 1, 2, ... by SDL finger id.
int TouchPointerId(SDL_FingerID finger) {
  // The low 16 bits keep the result within 1 to 65536, clear of the mouse's 0: finger 7 becomes
  // pointer 8.
  return 1 + static_cast<int>(finger & 0xffff);
}

}  // namespace

// The desktop window.

namespace {

// An icon is optional: an empty path is passed over silently, and a file that does not decode
// costs a warning, not the window.
void SetIcon(SDL_Window* window, const std::filesystem::path& file) {
  if (file.empty()) return;
  std::string error;
  std::optional<PixelBuffer> pixels = codec::DecodeFile(file, &error, {1024, 1024, 1024 * 1024});
  if (!pixels) {
    Log::Warning("[Window] No window icon (" + file.string() + ": " + error + ").");
    return;
  }
  // The surface borrows the pixel buffer instead of copying it, so `pixels` has to live until the
  // surface is freed. A row is width * 4 bytes, with no padding.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels->rgba.data(), pixels->width, pixels->height, 32,
                                         pixels->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
}

}  // namespace

DesktopWindow::DesktopWindow(Engine& engine, WindowOptions options)
    : engine_(engine), options_(std::move(options)) {}

// Returns null with `error` filled when video, the window or the render device cannot be had;
// missing sound is not an error. The object exists before its SDL window, so that later failures
// can simply return and let the destructor undo what was done.
std::unique_ptr<DesktopWindow> DesktopWindow::Open(Engine& engine, WindowOptions options,
                                                   std::string* error) {
  // Touches arrive as touches; SDL's mouse copies of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SetError(error, std::string("video: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<DesktopWindow> window(new DesktopWindow(engine, std::move(options)));
  const WindowOptions& o = window->options_;
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  window->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window->window_) {
    SetError(error, std::string("window: ") + SDL_GetError());
    // With window_ null the destructor skips its own SDL_QuitSubSystem, so the successful init
    // above is balanced here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SetIcon(window->window_, o.iconFile);
  std::string reason;
  std::unique_ptr<RenderDevice> device = sdl::CreateWindowDevice(window->window_, o.vsync, &reason);
  if (!device) {
    SetError(error, reason);
    return nullptr;  // the destructor closes the window
  }
  Log::Info("[Window] Rendering with " + device->DriverName() + ".");
  Services& services = engine.Services();
  if (o.audio) {
    std::unique_ptr<AudioDevice> audio = CreateMixerAudioDevice(&reason);
    if (!audio) {
      Log::Warning("[Window] No sound (" + reason + "); playing silently.");
      audio = CreateSilentAudioDevice(engine);
    }
    // The returned pointer is kept to recognise this device later: the destructor resets the
    // service only if it still holds it.
    window->audio_ = services.audio.Set(std::move(audio));
  }
  window->renderer_ = services.renderer.Set(std::make_unique<Renderer>(std::move(device)));
  // The hook captures the raw pointer. It stays valid when the unique_ptr is handed to the caller,
  // since the object itself does not move, and the destructor removes the hook.
  window->renderHook_ = engine.AddHook(FrameStage::Render, [w = window.get()] { w->Render(); });
  // Needs renderer_, whose device reports the output size in pixels.
  window->UpdateSize();
  // Creating the renderer may hide and show the window again (to make it OpenGL-capable); those
  // events describe no change the app should pause for.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  SDL_StartTextInput();
  // The clocks start after all the setup, so the first frame's delta does not include the time
  // spent opening the window.
  window->lastCounter_ = SDL_GetPerformanceCounter();
  window->frameStarted_ = window->lastCounter_;
  window->UpdateFrameInterval();
  return window;
}

// The hook goes first, so no frame can call into a dying object. The renderer goes before the
// window, because its device draws into that window.
DesktopWindow::~DesktopWindow() {
  if (renderHook_) engine_.RemoveHook(renderHook_);
  Services& services = engine_.Services();
  if (renderer_ && services.renderer.get() == renderer_) services.renderer.Reset();
  if (audio_ && services.audio.get() == audio_) services.audio.Reset();
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

int DesktopWindow::Run() {
  while (RunOnce()) {
  }
  return 0;
}

// One turn of the loop: wait if there is time to spare, drain the events, then step and present
// unless paused. False means the engine has been shut down, so the caller must stop there.
bool DesktopWindow::RunOnce() {
  SDL_Event event;
  // SDL_WaitEventTimeout takes its event off the queue, so both waits must handle it themselves;
  // the drain below would not see it. The 100 ms limit lets a quit requested without any event be
  // noticed while paused.
  if (paused_) {
    // Nothing runs while paused: wait for the event that resumes (or quits).
    if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
  } else if (idle_ || options_.vsync) {
    // The rest of the frame interval since the last frame began, waited out on events: a still
    // screen (nothing drawn) then costs no core and a touch is answered at once, and a swap that
    // does not wait for the display (no vsync to be had) does not run frames faster than it
    // shows them. A swap that waited leaves nothing to wait for.
    const double left =
        frameInterval_ - static_cast<double>(SDL_GetPerformanceCounter() - frameStarted_) /
                             static_cast<double>(SDL_GetPerformanceFrequency());
    // At 60 Hz a frame begun 4 ms ago leaves 16.7 - 4 = 12.7 ms, rounded to a wait of 13 ms. An
    // event ends the wait early and the next frame follows at once.
    if (left > kShortestWait &&
        SDL_WaitEventTimeout(&event, static_cast<int>(std::lround(left * 1000))))
      HandleEvent(event);
  }
  while (SDL_PollEvent(&event))
    HandleEvent(event);
  // Tested after the drain, because SDL_QUIT merely sets the request. The second test after Step
  // catches a quit asked for by the app during the frame.
  if (engine_.QuitRequested()) {
    engine_.Shutdown();
    return false;
  }
  const std::uint64_t now = SDL_GetPerformanceCounter();
  double delta = static_cast<double>(now - lastCounter_) / SDL_GetPerformanceFrequency();
  // Moves on even in a paused turn, so paused time does not pile up into one large delta.
  // frameStarted_ moves only for frames that step.
  lastCounter_ = now;
  if (paused_) return true;
  frameStarted_ = now;
  engine_.Step(delta);
  renderer_->Device().Present(showAgain_);
  // Computed before showAgain_ is cleared, so a frame shown again does not count as idle. This
  // matters without vsync, where idle frames wait out the interval and drawn ones do not.
  idle_ = renderer_->LastDrawnPixels() == 0 && !showAgain_;
  showAgain_ = false;
  if (engine_.QuitRequested()) {
    engine_.Shutdown();
    return false;
  }
  return true;
}

void DesktopWindow::HandleEvent(const SDL_Event& e) {
  UISystem* ui = engine_.Services().ui.get();
  // Null without a UI. Window events are still handled then, while each input case below has to
  // test it first.
  InputSystem* input = ui ? &ui->Input() : nullptr;
  // SDL gives mouse positions in window points, but the input system takes pixels: at 2 pixels per
  // point, (100, 50) becomes (200, 100). Dereferences `input`, so it may be called only after the
  // null test.
  auto mouse = [this, input](int x, int y) {
    return input->FromWindowPixels(x * pixelsPerPoint_, y * pixelsPerPoint_);
  };
  switch (e.type) {
    case SDL_QUIT:
      engine_.Quit();
      break;
    case SDL_RENDER_TARGETS_RESET:
      renderer_->Device().Lost(RenderLoss::Targets);
      break;
    case SDL_RENDER_DEVICE_RESET:
      renderer_->Device().Lost(RenderLoss::Device);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateSize();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimised_ = true;
          UpdatePause();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimised_ = false;
          UpdatePause();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          UpdatePause();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          UpdatePause();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window's pixels were lost (uncovered without a compositor): shown again even when
          // the frame did not change. Paused frames do not step; show the last scene now.
          if (paused_) {
            Render();
            renderer_->Device().Present(true);
          } else {
            showAgain_ = true;
          }
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          UpdateFrameInterval();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        input->PointerDown(0, mouse(e.button.x, e.button.y));
      // The right button is a pointer of its own (the picture view drags with it).
      if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_RIGHT)
        input->PointerDown(kMouseRightPointerId, mouse(e.button.x, e.button.y),
                           PointerButton::Right);
      break;
    case SDL_MOUSEBUTTONUP:
      if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        input->PointerUp(0, mouse(e.button.x, e.button.y));
      if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_RIGHT)
        input->PointerUp(kMouseRightPointerId, mouse(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      // The mouse pointer moves with or without a button, which allows hovering; the right-button
      // pointer moves only while that button is held.
      if (input && e.motion.which != SDL_TOUCH_MOUSEID)
        input->PointerMove(0, mouse(e.motion.x, e.motion.y));
      if (input && e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_RMASK))
        input->PointerMove(kMouseRightPointerId, mouse(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEWHEEL:
      if (input) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // A flipped wheel reports its amounts with the opposite sign; the factor gives both
        // settings one direction.
        float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input->Wheel(mouse(x, y), {sign * e.wheel.preciseX, sign * e.wheel.preciseY});
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (input) {
        // Finger positions are fractions of the window from 0 to 1, so they scale by its pixel
        // size and not by pixelsPerPoint_: 0.5 across 1920 pixels is 960.
        Vec2 p = input->FromWindowPixels(e.tfinger.x * pixelWidth_, e.tfinger.y * pixelHeight_);
        int id = TouchPointerId(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) input->PointerDown(id, p);
        if (e.type == SDL_FINGERMOTION) input->PointerMove(id, p);
        if (e.type == SDL_FINGERUP) input->PointerUp(id, p);
      }
      break;
    case SDL_KEYDOWN:
      if (input) {
        Key key = ToKey(e.key.keysym.sym);
        // SDL's repeats pass for the editing keys alone. A held letter presses once here, while
        // its repeated characters still arrive through SDL_TEXTINPUT.
        if (key != Key::None && (!e.key.repeat || Repeats(key))) input->KeyDown(key);
      }
      break;
    case SDL_KEYUP:
      if (input) {
        Key key = ToKey(e.key.keysym.sym);
        if (key != Key::None) input->KeyUp(key);
      }
      break;
    case SDL_TEXTINPUT:
      if (input) input->TextInput(e.text.text);
      break;
    default:
      break;
  }
}

void DesktopWindow::UpdateSize() {
  int pointsW = 0, pointsH = 0;
  SDL_GetWindowSize(window_, &pointsW, &pointsH);
  pixelWidth_ = renderer_->Device().OutputWidth();
  pixelHeight_ = renderer_->Device().OutputHeight();
  // The horizontal ratio serves both axes: 2560 pixels over 1280 points gives 2. A width of zero
  // gives 1 instead of a division by zero.
  pixelsPerPoint_ = pointsW > 0 ? static_cast<float>(pixelWidth_) / pointsW : 1.0f;
  if (UISystem* ui = engine_.Services().ui.get()) ui->SetScreenSize(pixelWidth_, pixelHeight_);
}

void DesktopWindow::UpdateFrameInterval() {
  SDL_DisplayMode mode;
  // SDL reports a refresh rate of 0 when it does not know it; 60 Hz is assumed then and when the
  // query fails. A 144 Hz display gives about 6.9 ms.
  frameInterval_ = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0
                       ? 1.0 / mode.refresh_rate
                       : 1.0 / 60;
}

// The app pauses while the window is minimised or unfocused and resumes when it is neither.
void DesktopWindow::UpdatePause() {
  bool paused = minimised_ || !focused_;
  // Minimising often brings a focus loss as well; the engine and audio hear of the change once. A
  // window restored without focus stays paused.
  if (paused == paused_) return;
  paused_ = paused;
  engine_.SetPaused(paused);
  engine_.Services().Audio().SetPaused(paused);
  // The time spent paused is no frame step.
  lastCounter_ = SDL_GetPerformanceCounter();
}

void DesktopWindow::Render() {
  // The size can change between frames without an event reaching us first (high-DPI moves).
  if (renderer_->Device().OutputWidth() != pixelWidth_ ||
      renderer_->Device().OutputHeight() != pixelHeight_)
    UpdateSize();
  // Catches a UI created after the last UpdateSize, which would otherwise not know the screen size
  // although the window's own did not change.
  if (UISystem* ui = engine_.Services().ui.get();
      ui && (ui->ScreenSize().x != pixelWidth_ || ui->ScreenSize().y != pixelHeight_))
    ui->SetScreenSize(pixelWidth_, pixelHeight_);
  renderer_->RenderFrame(engine_, options_.clearColor);
}

// The headless runner.

HeadlessRunner::HeadlessRunner(Engine& engine, RunnerOptions options,
                               std::unique_ptr<RenderDevice> device)
    : engine_(engine), options_(options) {
  Services& services = engine.Services();
  renderer_ = services.renderer.Set(std::make_unique<Renderer>(std::move(device)));
  // A device already in place is kept and audio_ stays null, which tells the destructor to leave
  // it alone.
  if (!services.audio) audio_ = services.audio.Set(CreateSilentAudioDevice(engine));
}

std::unique_ptr<HeadlessRunner> HeadlessRunner::Create(Engine& engine, RunnerOptions options,
                                                       std::string* error) {
  std::unique_ptr<RenderDevice> device =
      CreateHeadlessDevice(options.backend, {options.width, options.height}, error);
  // Returns before the runner exists, so a failed creation leaves the engine's services and hooks
  // as they were.
  if (!device) return nullptr;
  std::unique_ptr<HeadlessRunner> runner(new HeadlessRunner(engine, options, std::move(device)));
  // SDL posts GPU resets from inside its calls; nothing else of its queue concerns a headless run.
  // Taken as the frame starts, so that owners of lost pictures write them before it is drawn.
  runner->resetHook_ = engine.AddHook(FrameStage::Input, [r = runner.get()] {
    // The backend may not have started SDL's event queue, and then there is nothing to read.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET) >
           0)
      r->renderer_->Device().Lost(e.type == SDL_RENDER_DEVICE_RESET ? RenderLoss::Device
                                                                    : RenderLoss::Targets);
  });
  runner->renderHook_ = engine.AddHook(FrameStage::Render, [r = runner.get()] {
    // Repeated here although Step already did it, because a UI may have been created earlier in
    // this same frame.
    r->SyncScreenSize();
    r->renderer_->RenderFrame(r->engine_, r->options_.clearColor);
    r->renderer_->Device().Present();
  });
  runner->SyncScreenSize();
  return runner;
}

HeadlessRunner::~HeadlessRunner() {
  if (renderHook_) engine_.RemoveHook(renderHook_);
  if (resetHook_) engine_.RemoveHook(resetHook_);
  Services& services = engine_.Services();
  if (services.renderer.get() == renderer_) services.renderer.Reset();
  if (audio_ && services.audio.get() == audio_) services.audio.Reset();
}

// Advances by the fixed options_.step per frame, whatever the real time: 60 frames of 1/60 s make
// one second. A count of zero or less does nothing.
void HeadlessRunner::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    SyncScreenSize();
    engine_.Step(options_.step);
  }
}

// Takes the whole time as a single engine step, not split into frames of options_.step.
void HeadlessRunner::StepSeconds(double seconds) {
  SyncScreenSize();
  engine_.Step(seconds);
}

void HeadlessRunner::Resize(int width, int height) {
  // Each side is at least 1 pixel: a request for 0 by 480 gives 1 by 480.
  options_.width = std::max(width, 1);
  options_.height = std::max(height, 1);
  renderer_->Device().Resize(options_.width, options_.height);
  SyncScreenSize();
}

PixelBuffer HeadlessRunner::Capture() {
  return renderer_->ReadScreen();
}

bool HeadlessRunner::WriteFrame(const std::filesystem::path& path, std::string* error) {
  return codec::WriteFile(path, Capture(), error);
}

void HeadlessRunner::SyncScreenSize() {
  UISystem* ui = engine_.Services().ui.get();
  const int w = renderer_->Device().OutputWidth(), h = renderer_->Device().OutputHeight();
  // The UI is told only when the size differs, so calling this several times a frame costs no
  // repeated resize.
  if (ui && (ui->ScreenSize().x != w || ui->ScreenSize().y != h)) ui->SetScreenSize(w, h);
}

}  // namespace tintaro
