// The whole app, headless on the accelerated backend, for the benchmarks that measure what the
// player gets: a game catalogue of the chosen levels in one category, a throwaway data folder,
// timed frames that end with a read-back so the GPU work counts, and real input.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mesh.h"
#include "platform/pixel_buffer.h"

namespace tintaro {
class Engine;
class HeadlessRunner;
class UISystem;
namespace app {
class App;
}
}  // namespace tintaro

namespace tintaro::bench {

struct AppBenchOptions {
  int width = 1080;
  int height = 1920;
  // Level ids of the built content to list in the bench category (empty: the game's catalogue).
  std::vector<std::string> levels;
  double splashSeconds = -1;  // negative: the app's authored splash
  // Frames advance the game clock by the wall time since the previous frame, as the window's
  // frame loop does, instead of a fixed 1/60 s: animations (screen fades) then last as long in
  // wall time as for the player, however slow the frames are.
  bool wallClock = false;
};

// The built content's folder, and whether it holds a level of this id.
std::filesystem::path ContentFolder();
bool ContentHasLevel(const std::string& id);

// What one frame cost and drew.
struct FrameFigures {
  double ms = 0;     // wall time, the read-back included
  double cpuMs = 0;  // the main thread's CPU time in it
  std::size_t triangles = 0, commands = 0;
  std::int64_t drawnPixels = 0;  // screen pixels drawn (a frame much like the last draws fewer)
  bool uploadsPending = false;
};

class AppBench {
 public:
  // Null, with the reason, when the accelerated backend or the content is missing.
  static std::unique_ptr<AppBench> Create(const AppBenchOptions& options, std::string* error);
  ~AppBench();

  Engine& GetEngine() { return *engine_; }
  UISystem& Ui() { return *ui_; }

  // One frame, drawn and read back; its wall time in milliseconds.
  double Frame();
  // Whether the splash still covers the main scene.
  bool SplashShown() const;
  // Frames until the splash is gone and the home screen is up; false after `seconds`.
  bool WaitForHome(double seconds);
  // Picks level `index` of the bench category and runs frames until it shows; the frame times.
  bool OpenLevel(int index, double seconds, std::vector<double>* frameMs = nullptr);
  // Goes back to the home screen and runs frames until the level is released and freed.
  bool LeaveLevel(double seconds);
  // Pinches in until the picture is at its highest zoom.
  bool ZoomToMax();

  // Input in window pixels (origin top-left), applied at the next frame.
  void Press(int id, float x, float y);
  void Move(int id, float x, float y);
  void Release(int id, float x, float y);

  // Every frame from now on appends its figures to `frames` (null: stops).
  void RecordFrames(std::vector<FrameFigures>* frames) { record_ = frames; }

  // Whether the last frame left textures to upload in a later one.
  bool UploadsPending() const;
  // The last frame's draw list: triangles and commands.
  std::size_t LastTriangles() const;
  std::size_t LastCommands() const;
  // Prints the last frame's draw commands (texture, clip, triangles, box, fill): BENCH_PAN_DUMP=1.
  void DumpLastList() const;
  // The pixels the last frame's triangles cover (each cut to its clip and the screen, overlaps
  // counted as often as drawn), in screens: what the GPU fills when the frame is drawn whole.
  double LastFillScreens() const;

  // The screen's pixels.
  PixelBuffer Pixels();
  // Makes the next frame draw the whole screen instead of only what changed.
  void ForceWholeFrame();
  // Draws every frame and mesh whole from now on (Renderer::DrawWholeFrames).
  void DrawWholeFrames(bool whole);
  // Screen pixels the last frame drew.
  std::int64_t LastDrawnPixels() const;

  // One full-screen textured quad on the same device, drawn and read back: the baseline frame.
  double FullScreenQuadFrame();

  // Thumbnail cells in view (active, showing a level) and how many of them have drawn theirs.
  int ShownCells(int* drawn = nullptr) const;
  // Sleeps what is left of a 60 Hz frame that took `frameMs`, as the window's vsync would, so
  // worker threads get the time they get in the app.
  static void Pace(double frameMs);

 private:
  AppBench() = default;
  Vec2 Screen(float x, float y) const;

  std::string dataDir_;
  std::unique_ptr<Engine> engine_;
  UISystem* ui_ = nullptr;  // the engine's
  std::unique_ptr<HeadlessRunner> runner_;
  std::unique_ptr<app::App> app_;
  int width_ = 0, height_ = 0;
  bool wallClock_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
  std::vector<FrameFigures>* record_ = nullptr;
};

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double fraction);
double Max(const std::vector<double>& values);
double MsSince(std::chrono::steady_clock::time_point start);
// The process's resident memory now and at its peak, in MB (/proc/self/status).
double RssMb();
double PeakRssMb();
// Resident memory by kind (/proc/self/smaps): the heap, other anonymous mappings, files.
struct RssKinds {
  double heap = 0, anonymous = 0, files = 0;
};
RssKinds RssByKind();

}  // namespace tintaro::bench
