// The desktop window's loop on a still screen: the CPU it takes (with and without vsync asked
// for) and how soon after an event the next frame begins. Runs on the window's own display, or on
// the offscreen driver when there is none.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace tintaro {
namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the whole process, summed over its threads. Only the difference between two calls is
// of use.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Lays out 40 boxes in 8 columns and 5 rows around the centre: box 9 is in column 1 of row 1, at
// (-150, -50). Nothing changes them afterwards, so the scene itself gives no reason to redraw.
void BuildStillScene(Engine& engine) {
  SceneObject& root = engine.CreateObject("canvas");
  root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  for (int i = 0; i < 40; ++i) {
    Image& box = engine.CreateObject("box", &root).AddComponent<Image>();
    box.SetColor({0.2f + 0.02f * i, 0.5f, 0.8f, 1});
    box.RectT().SetSizeDelta({60, 40});
    box.RectT().SetAnchoredPosition(
        {static_cast<float>(i % 8 * 60 - 210), static_cast<float>(i / 8 * 50 - 100)});
  }
}

// cpuPercent is relative to one core, so several busy threads can take it above 100. ok stays
// false when no window could be opened.
struct Figures {
  double cpuPercent = 0, framesPerSecond = 0, meanWaitMs = 0, worstWaitMs = 0;
  bool ok = false;
};

Figures Run(bool vsync) {
  Engine engine;
  engine.Services().ui.Emplace(engine);
  WindowOptions options;
  options.vsync = vsync;
  options.audio = false;
  std::string error;
  auto window = DesktopWindow::Open(engine, options, &error);
  if (!window) {
    std::printf("no window: %s\n", error.c_str());
    return {};
  }
  BuildStillScene(engine);
  std::vector<Clock::time_point> frameStarts;
  // Notes when each frame begins. The steady clock keeps the list in ascending order, which the
  // binary search further down needs.
  engine.AddHook(FrameStage::Input, [&] { frameStarts.push_back(Clock::now()); });
  // The end is checked only between calls of RunOnce, so a run can last longer than asked. That is
  // why the wall time is measured below and not taken as 3 seconds.
  auto runFor = [&](double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
      window->RunOnce();
  };
  runFor(0.5);  // the first frames draw; then the screen is still

  Figures f;
  const double cpu0 = CpuSeconds();
  const std::size_t frames0 = frameStarts.size();
  const auto wall0 = Clock::now();
  runFor(3);
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  // For example, 0.06 s of CPU over 3 s of wall time is 2 %.
  f.cpuPercent = 100 * (CpuSeconds() - cpu0) / wall;
  f.framesPerSecond = static_cast<double>(frameStarts.size() - frames0) / wall;

  // Events posted from another thread at odd moments: how long until the next frame begins.
  constexpr int kEvents = 25;
  // Sized before the thread starts, so the thread only fills existing slots; they are read after
  // the join.
  std::vector<Clock::time_point> posted(kEvents);
  std::atomic<bool> done{false};
  std::thread poster([&] {
    for (int i = 0; i < kEvents; ++i) {
      // The pauses cycle through 43, 46.7, 50.4, 54.1 and 57.8 ms, so the events do not fall at a
      // fixed point of the frame cycle.
      std::this_thread::sleep_for(std::chrono::microseconds(43000 + 3700 * (i % 5)));
      // Taken before the push, so a frame that the event wakes cannot begin earlier than its time
      // stamp.
      posted[i] = Clock::now();
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    }
    done = true;
  });
  const std::size_t firstFrame = frameStarts.size();
  while (!done)
    window->RunOnce();
  // done can be set before the last event has had its frame, so the loop runs a little longer.
  runFor(0.1);
  poster.join();
  double sum = 0;
  for (const Clock::time_point& at : posted) {
    // Finds the first frame that began at or after the event: with frames at 10 and 26 ms, an
    // event at 12 ms waited 14 ms.
    auto next = std::lower_bound(frameStarts.begin() + static_cast<std::ptrdiff_t>(firstFrame),
                                 frameStarts.end(), at);
    if (next == frameStarts.end()) continue;
    const double ms = std::chrono::duration<double, std::milli>(*next - at).count();
    sum += ms;
    f.worstWaitMs = std::max(f.worstWaitMs, ms);
  }
  f.meanWaitMs = sum / kEvents;
  f.ok = true;
  // Done while frameStarts, which the input hook writes to, still exists.
  engine.Shutdown();
  return f;
}

}  // namespace
}  // namespace tintaro

int main() {
  using namespace tintaro;
  // The offscreen driver is chosen only when there is no display and the caller named no driver.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::printf("video driver: %s\n",
              std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "(display)");
  double headline = 0;
  for (bool vsync : {true, false}) {
    const Figures f = Run(vsync);
    if (!f.ok) return 1;
    std::printf(
        "still screen, vsync %-3s: CPU %5.1f %% of a core, %6.1f frames/s; an event to the next "
        "frame: mean %.2f ms, worst %.2f ms\n",
        vsync ? "on" : "off", f.cpuPercent, f.framesPerSecond, f.meanWaitMs, f.worstWaitMs);
    // The headline is the worse of the two vsync settings.
    headline = std::max(headline, f.cpuPercent);
  }
  std::printf("idle window CPU: %.1f %%\n", headline);
  return 0;
}
