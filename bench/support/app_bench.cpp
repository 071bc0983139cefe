/*
 * Runs the whole app headless so that a benchmark can drive it like a player and time its frames.
 * An instance is built by Create, which gives the app its own temporary data folder and, on
 * request, a catalogue of just the chosen levels. Frame advances the engine one step, and the
 * waiting, opening, leaving and zooming helpers are loops around it that watch the app's state
 * until it fits or a limit is reached. The usual order is Create, WaitForHome, OpenLevel, then
 * touches and measured frames. The triangle, fill and pixel figures come from the renderer's
 * latest draw, so they must be read before another frame is run. The free functions at the end
 * read the process's memory from /proc and summarise lists of timings.
 */
#include "support/app_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <time.h>

#include "app.h"
#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/level_data.h"
#include "coloring/level_list_item.h"
#include "coloring/load_manager.h"
#include "coloring/picture_scroll_area.h"
#include "foundation/screen_manager.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/ui/controls.h"
#include "platform/window.h"

namespace tintaro::bench {

namespace fs = std::filesystem;

namespace {

// Builds the catalogue JSON with one free, unlocked entry per level id, in the order given, so a
// position in the list is also the index OpenLevel takes. The ids go in unescaped and must not
// contain quotes or backslashes. The \n stands in a raw string, so it reaches the file as a JSON
// escape: for id "a" the parsed text is the two lines "a" and "levels/a".
std::string CatalogueOf(const std::vector<std::string>& levels) {
  std::string text = R"({"categories": [{"displayName": "Bench", "levels": [)";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i) text += ",";
    text += R"({"coinsToAward": 1, "coinsToUnlock": 0, "locked": false, "levelFile": {"name": ")" +
            levels[i] + R"(", "text": ")" + levels[i] + R"(\nlevels/)" + levels[i] + R"("}})";
  }
  return text + "]}]}";
}

}  // namespace

fs::path ContentFolder() {
  return fs::path(TINTARO_BUILD_ROOT) / "content";
}

// With the error code overload a failed look-up counts as a missing level instead of throwing.
bool ContentHasLevel(const std::string& id) {
  std::error_code ec;
  return fs::exists(ContentFolder() / "levels" / id / "bytes.bytes", ec);
}

std::unique_ptr<AppBench> AppBench::Create(const AppBenchOptions& options, std::string* error) {
  // The last argument 0 keeps a driver already set in the environment, so a run can still choose
  // another one from outside. Both are set before the runner and the app are made.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Log::SetStderrLevel(std::getenv("BENCH_LOG") ? LogLevel::Info : LogLevel::Error);
  std::unique_ptr<AppBench> bench(new AppBench());
  bench->width_ = options.width;
  bench->height_ = options.height;
  bench->wallClock_ = options.wallClock;
  // mkdtemp replaces the X characters in this buffer, so it must be a writable array, and
  // afterwards it holds the real folder path.
  char pattern[] = "/tmp/tintaro-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    if (error) *error = "no temporary folder";
    return nullptr;
  }
  // Stored before the steps below that can fail: an early return destroys the bench, and its
  // destructor then removes the folder.
  bench->dataDir_ = pattern;
  // Set before the app is created, so saves go to the temporary folder and each run begins without
  // earlier progress.
  files::SetDataFolder(fs::path(pattern) / "data");

  app::Options appOptions;
  appOptions.content = ContentFolder().string();
  // An empty list leaves the catalogue option unset. Otherwise each id is checked first, so a
  // missing level is reported here by name and not as a timeout in OpenLevel.
  if (!options.levels.empty()) {
    for (const std::string& id : options.levels)
      if (!ContentHasLevel(id)) {
        if (error) *error = "the content has no level " + id;
        return nullptr;
      }
    fs::path catalogue = fs::path(pattern) / "bench_catalogue.json";
    if (!files::WriteFileAtomic(catalogue, CatalogueOf(options.levels), error)) return nullptr;
    appOptions.catalogue = catalogue.string();
  }

  bench->engine_ = std::make_unique<Engine>();
  bench->ui_ = &bench->engine_->Services().ui.Emplace(*bench->engine_);
  bench->runner_ = HeadlessRunner::Create(
      *bench->engine_, {RenderBackend::HeadlessAccelerated, options.width, options.height}, error);
  if (!bench->runner_) return nullptr;
  // A fixed upload budget per frame instead of the device's own (comparisons).
  if (const char* bytes = std::getenv("BENCH_UPLOAD_BYTES"))
    bench->runner_->GetRenderer().Device().SetUploadBytesPerFrame(std::atoll(bytes));
  // The triangles a frame draws into a view's kept picture while it is made.
  if (const char* triangles = std::getenv("BENCH_VIEW_TRIANGLES"))
    bench->runner_->GetRenderer().SetViewBuildTriangles(
        static_cast<std::size_t>(std::max(1LL, std::atoll(triangles))));
  // The frames measured are the game's, without the start-up overlay over it.
  appOptions.loadingSeconds = 0;
  app::AppPaths paths = app::FindAppPaths(appOptions);
  paths.splashSeconds = options.splashSeconds;
  bench->app_ = std::make_unique<app::App>(*bench->engine_, *bench->ui_, std::move(paths),
                                           /*headless=*/true);
  bench->app_->Start();
  return bench;
}

// Takes down what Create built in reverse: the app and the runner were handed references to the
// engine, so the engine goes last. The engine may be null here when Create returned early. The
// data folder is removed only after the app is gone, and a failed removal is ignored.
AppBench::~AppBench() {
  if (engine_) {
    engine_->Quit();
    engine_->Shutdown();
  }
  app_.reset();
  runner_.reset();
  engine_.reset();
  std::error_code ec;
  if (!dataDir_.empty()) fs::remove_all(dataDir_, ec);
}

namespace {

// CPU time of the calling thread only. Time spent blocked and work done on other threads are not
// in it, so it can be well below the wall time of the same frame.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

// Runs one frame and returns its wall time in milliseconds, with the optional record filled in
// afterwards so that counting triangles does not lengthen the returned time.
double AppBench::Frame() {
  auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuMs();
  if (wallClock_) {
    // Measured from start to start, so sleeps between frames count as well: frames begun 40 ms
    // apart step the app by 0.04 s. The first frame has no predecessor and takes 1/60 s.
    const double seconds =
        lastFrame_ ? std::chrono::duration<double>(start - *lastFrame_).count() : 1.0 / 60;
    lastFrame_ = start;
    runner_->StepSeconds(seconds);
  } else {
    runner_->Step(1);
  }
  // Reading a single pixel needs the finished frame, so the time covers the drawing itself and not
  // just the queuing of its commands.
  runner_->GetRenderer().Device().ReadPixels({0, 0, 1, 1});
  const double ms = MsSince(start);
  if (record_) {
    const Renderer& renderer = runner_->GetRenderer();
    // Braced values are evaluated left to right, so the CPU time is taken before the triangles are
    // counted.
    record_->push_back({ms, ThreadCpuMs() - cpuStart, renderer.LastList().TriangleCount(),
                        renderer.LastList().Commands().size(), renderer.LastDrawnPixels(),
                        UploadsPending()});
  }
  return ms;
}

// True while textures still wait for upload or the renderer's views are unfinished. Run frames
// until it turns false before measuring a settled picture.
bool AppBench::UploadsPending() const {
  return runner_->GetRenderer().Device().UploadsPending() || runner_->GetRenderer().ViewsPending();
}

std::size_t AppBench::LastTriangles() const {
  return runner_->GetRenderer().LastList().TriangleCount();
}
std::size_t AppBench::LastCommands() const {
  return runner_->GetRenderer().LastList().Commands().size();
}

namespace {

// The area of triangle (a, b, c) inside `r` (Sutherland-Hodgman against the four edges).
double CoveredArea(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c,
                   const PixelRect& r) {
  std::vector<std::pair<double, double>> poly = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}}, next;
  // Order: least x, least y, greatest x, greatest y. An odd index therefore tests y, and the first
  // two are lower bounds while the last two are upper bounds.
  const double edges[4] = {double(r.x), double(r.y), double(r.x + r.width), double(r.y + r.height)};
  for (int e = 0; e < 4 && !poly.empty(); ++e) {
    next.clear();
    auto inside = [&](const std::pair<double, double>& p) {
      const double v = e % 2 ? p.second : p.first;
      return e < 2 ? v >= edges[e] : v <= edges[e];
    };
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto& p = poly[i];
      const auto& q = poly[(i + 1) % poly.size()];
      if (inside(p)) next.push_back(p);
      if (inside(p) != inside(q)) {
        const double pv = e % 2 ? p.second : p.first, qv = e % 2 ? q.second : q.first;
        // Runs only when p and q lie on different sides of the edge, so pv and qv differ and the
        // divisor is not zero.
        const double t = (edges[e] - pv) / (qv - pv);
        next.push_back({p.first + (q.first - p.first) * t, p.second + (q.second - p.second) * t});
      }
    }
    // The part kept by this edge becomes the input for the next. Points are appended to the other
    // vector, so the references p and q stay valid during the loop.
    poly.swap(next);
  }
  // Shoelace formula; the absolute value at the end makes the winding irrelevant. The triangle
  // (0,0), (10,0), (0,10) has area 50, and clipped to a 5 x 5 rectangle at the origin it leaves
  // the square of area 25. A polygon clipped away entirely gives 0.
  double area = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const auto& p = poly[i];
    const auto& q = poly[(i + 1) % poly.size()];
    area += p.first * q.second - q.first * p.second;
  }
  return std::fabs(area) / 2;
}

// Sums the pixels a command's triangles cover inside its clip rectangle and the window.
// Overlapping triangles count each time, and indices are relative to the command's first vertex.
double CommandFill(const DrawList& list, const DrawCommand& c, const PixelRect& screen) {
  const PixelRect r = c.clip ? CommonPart(*c.clip, screen) : screen;
  double fill = 0;
  for (std::uint32_t i = 0; i + 2 < c.indexCount; i += 3) {
    const RenderVertex* v = &list.Vertices()[c.firstVertex];
    const int* k = &list.Indices()[c.firstIndex + i];
    fill += CoveredArea(v[k[0]], v[k[1]], v[k[2]], r);
  }
  return fill;
}

}  // namespace

// Fill as a multiple of the window's area: two quads that each cover a 1080 x 1920 window give
// 2.0. It is computed from the geometry of the draw list, not from pixels the device reports.
double AppBench::LastFillScreens() const {
  const DrawList& list = runner_->GetRenderer().LastList();
  const PixelRect screen{0, 0, width_, height_};
  double fill = 0;
  for (const DrawCommand& c : list.Commands())
    fill += CommandFill(list, c, screen);
  return fill / (double(width_) * height_);
}

void AppBench::DumpLastList() const {
  const DrawList& list = runner_->GetRenderer().LastList();
  const PixelRect screen{0, 0, width_, height_};
  for (const DrawCommand& c : list.Commands()) {
    // Inverted start values, so the first vertex sets all four bounds. A command without vertices
    // prints them unchanged.
    float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (std::uint32_t i = 0; i < c.vertexCount; ++i) {
      const RenderVertex& v = list.Vertices()[c.firstVertex + i];
      x0 = std::min(x0, v.x);
      x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y);
      y1 = std::max(y1, v.y);
    }
    // The pixels the command's triangles cover, overlaps counted each time (unclipped).
    double area = 0;
    for (std::uint32_t i = 0; i + 2 < c.indexCount; i += 3) {
      const RenderVertex& a = list.Vertices()[c.firstVertex + list.Indices()[c.firstIndex + i]];
      const RenderVertex& b = list.Vertices()[c.firstVertex + list.Indices()[c.firstIndex + i + 1]];
      const RenderVertex& d = list.Vertices()[c.firstVertex + list.Indices()[c.firstIndex + i + 2]];
      area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
    }
    // The clip text is a temporary string that lives until the end of the whole call, so its
    // c_str() is valid while printf reads it. The colour is that of the first vertex alone.
    std::printf(
        "  cmd tex %dx%d clip %s tris %u area %.0f px box %.0f,%.0f-%.0f,%.0f fill %.3f screens "
        "colour %d,%d,%d,%d%s\n",
        c.texture ? c.texture->Width() : 0, c.texture ? c.texture->Height() : 0,
        c.clip ? (std::to_string(c.clip->x) + "," + std::to_string(c.clip->y) + " " +
                  std::to_string(c.clip->width) + "x" + std::to_string(c.clip->height))
                     .c_str()
               : "none",
        c.indexCount / 3, area, x0, y0, x1, y1,
        CommandFill(list, c, screen) / (double(width_) * height_),
        c.vertexCount ? list.Vertices()[c.firstVertex].color.r : 0,
        c.vertexCount ? list.Vertices()[c.firstVertex].color.g : 0,
        c.vertexCount ? list.Vertices()[c.firstVertex].color.b : 0,
        c.vertexCount ? list.Vertices()[c.firstVertex].color.a : 0,
        c.hidden ? " (part hidden)" : "");
  }
}

bool AppBench::SplashShown() const {
  return app_->SplashShown();
}

// Runs frames until the home screen is current and the splash is gone, then closes start-up
// panels. The limit is checked between frames and does not cover the closing rounds, which add 90
// frames.
bool AppBench::WaitForHome(double seconds) {
  auto start = std::chrono::steady_clock::now();
  while (MsSince(start) < seconds * 1000) {
    Frame();
    ScreenManager* screens = ScreenManager::Exists() ? ScreenManager::Instance() : nullptr;
    if (screens && GameManager::Exists() && screens->CurrentScreenId() == "main" &&
        !SplashShown()) {
      // The panels that open at start-up (tasks, daily reward) are closed as a player would.
      for (int round = 0; round < 3; ++round) {
        // Looked up afresh in each round, so a panel whose button becomes usable during the 30
        // frames after one round is closed in the next.
        for (const char* name : {"TaskPanelClose", "close_button"}) {
          SceneObject* object = engine_->FindObject(name);
          Button* button = object ? object->GetComponent<Button>() : nullptr;
          if (button && button->IsActiveAndEnabled() && button->IsInteractable()) button->Press();
        }
        for (int i = 0; i < 30; ++i)
          Frame();
      }
      return true;
    }
  }
  return false;
}

// Opens a level of the first category and runs frames until it is on screen. The frameMs list,
// when given, receives the time of each frame run here, including the one after which the level is
// found open.
bool AppBench::OpenLevel(int index, double seconds, std::vector<double>* frameMs) {
  GameManager* game = GameManager::Exists() ? GameManager::Instance() : nullptr;
  if (!game || game->Categories().empty()) return false;
  const auto& levels = game->Categories()[0].levels;
  if (index < 0 || index >= static_cast<int>(levels.size())) return false;
  LevelData* level = levels[static_cast<std::size_t>(index)].get();
  game->OnSimulateLevelButtonClick(0, index);
  auto start = std::chrono::steady_clock::now();
  while (MsSince(start) < seconds * 1000) {
    double ms = Frame();
    if (frameMs) frameMs->push_back(ms);
    ScreenManager* screens = ScreenManager::Instance();
    PictureScrollArea* scroll = engine_->FindFirst<PictureScrollArea>();
    // The conditions are checked together because the level's data, the screen change and the
    // scroll area's content need not be ready in the same frame.
    if (level->LevelFileData() && screens->CurrentScreenId() == GameScreen::kScreenId && scroll &&
        scroll->content && game->ActiveLevelData() == level)
      return true;
    // Frames run far faster than the worker threads: give them time, as the real frame loop's
    // vsync does.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Returns home and waits until no level load is listed and the game screen is no longer visible,
// so memory read afterwards is not that of a half-closed level. False means the time ran out or
// there was no screen manager.
bool AppBench::LeaveLevel(double seconds) {
  ScreenManager* screens = ScreenManager::Exists() ? ScreenManager::Instance() : nullptr;
  if (!screens) return false;
  screens->Home();
  auto start = std::chrono::steady_clock::now();
  while (MsSince(start) < seconds * 1000) {
    Pace(Frame());
    LoadManager* loads = LoadManager::Exists() ? LoadManager::Instance() : nullptr;
    GameScreen* game = engine_->FindFirst<GameScreen>();
    // The current screen id alone is not enough: the game screen can still be visible while it
    // fades out over the home screen.
    if (screens->CurrentScreenId() == "main" && loads &&
        loads->GetSortedLevelLoadHandlers().empty() && !(game && game->IsVisible())) {
      loads->Releaser().Flush();
      // A few frames more: textures let go of are destroyed by the device in its next frames.
      for (int i = 0; i < 10; ++i)
        Pace(Frame());
      return true;
    }
  }
  return false;
}

// Pinches with two pointers until the greatest zoom is reached, giving up after 20 pinches. Each
// one spreads the pointers from 100 to 500 pixels apart in 20 moves of 20, with a frame per move
// so that the app handles the steps one by one.
bool AppBench::ZoomToMax() {
  PictureScrollArea* scroll = engine_->FindFirst<PictureScrollArea>();
  if (!scroll) return false;
  const float cx = width_ / 2.0f, cy = height_ * 0.4f;
  for (int pinch = 0; pinch < 20 && scroll->CurrentZoom() < scroll->MaxZoom(); ++pinch) {
    float d = 100;
    Press(0, cx - d / 2, cy);
    Press(1, cx + d / 2, cy);
    Frame();
    for (int i = 0; i < 20; ++i) {
      d += 20;
      Move(0, cx - d / 2, cy);
      Move(1, cx + d / 2, cy);
      Frame();
    }
    Release(0, cx - d / 2, cy);
    Release(1, cx + d / 2, cy);
    Frame();
    // Let the zoom animation of a pinch end (there is none, but a tap-zoom could run).
    Frame();
  }
  if (const char* shot = std::getenv("BENCH_SHOT")) codec::WriteFile(shot, runner_->Capture());
  if (std::getenv("BENCH_LOG"))
    std::printf("zoom %.2f of %.2f (%zu scroll areas)\n", scroll->CurrentZoom(), scroll->MaxZoom(),
                engine_->FindAll<PictureScrollArea>().size());
  return scroll->CurrentZoom() >= scroll->MaxZoom();
}

// Callers give window pixels, as a real pointer event would; the input system works in its own
// coordinates.
Vec2 AppBench::Screen(float x, float y) const {
  return ui_->Input().FromWindowPixels(x, y);
}

void AppBench::Press(int id, float x, float y) {
  ui_->Input().PointerDown(id, Screen(x, y));
}
void AppBench::Move(int id, float x, float y) {
  ui_->Input().PointerMove(id, Screen(x, y));
}
void AppBench::Release(int id, float x, float y) {
  ui_->Input().PointerUp(id, Screen(x, y));
}

PixelBuffer AppBench::Pixels() {
  return runner_->Capture();
}

// Clears the window's own target (null) without running a frame. The caller's next Frame is the
// one that draws the picture whole.
void AppBench::ForceWholeFrame() {
  RenderDevice& device = runner_->GetRenderer().Device();
  RenderTargetScope screen(device, nullptr);
  device.Clear({0, 0, 0, 255});
}

void AppBench::DrawWholeFrames(bool whole) {
  runner_->GetRenderer().DrawWholeFrames(whole);
}

std::int64_t AppBench::LastDrawnPixels() const {
  return runner_->GetRenderer().LastDrawnPixels();
}

// Times one textured quad over the whole window, drawn straight to the device and past the app: a
// yardstick for what one screen of fill costs.
double AppBench::FullScreenQuadFrame() {
  static std::shared_ptr<PixelTexture> texture;
  // The texture is static and shared by later calls, and is made anew only when the window size
  // differs.
  if (!texture || texture->Width() != width_ || texture->Height() != height_) {
    // The pattern's alpha runs from 128 to 255, so most of its pixels are partly transparent.
    PixelBuffer pixels(width_, height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        pixels.Set(x, y,
                   {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                    static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(128 + (x & 127))});
    texture = MakeTexture(pixels);
  }
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  RenderVertex v[4] = {{0, 0, {255, 255, 255, 255}, 0, 0},
                       {w, 0, {255, 255, 255, 255}, 1, 0},
                       {w, h, {255, 255, 255, 255}, 1, 1},
                       {0, h, {255, 255, 255, 255}, 0, 1}};
  const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
  DrawList list;
  list.Add(v, indices, texture);
  RenderDevice& device = runner_->GetRenderer().Device();
  RenderTargetScope screen(device, nullptr);
  // The clock starts after the texture and the list are built, so only the clear, the draw and the
  // read-back are timed.
  auto start = std::chrono::steady_clock::now();
  device.Clear({0, 0, 0, 255});
  device.Draw(list);
  device.ReadPixels({0, 0, 1, 1});
  return MsSince(start);
}

// Counts active list cells that have a level, and through drawn those whose picture belongs to
// that same level. A cell still showing the picture of another level counts as shown but not as
// drawn.
int AppBench::ShownCells(int* drawn) const {
  int shown = 0, done = 0;
  for (LevelListItem* cell : engine_->FindAll<LevelListItem>()) {
    if (!cell->Object().ActiveInHierarchy() || !cell->LevelId()) continue;
    ++shown;
    done += cell->DrawnLevelId() == *cell->LevelId();
  }
  if (drawn) *drawn = done;
  return shown;
}

// Sleeps for the rest of a 60 Hz frame: after a 4 ms frame about 12.7 ms, after one of 16.7 ms or
// longer nothing.
void AppBench::Pace(double frameMs) {
  constexpr double kFrameMs = 1000.0 / 60;
  if (frameMs < kFrameMs)
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kFrameMs - frameMs));
}

namespace {

// The field must include its colon, since only the start of the line is compared. atof skips the
// blanks and stops at the unit: "VmRSS: 204800 kB" gives 200. A missing file or field gives 0.
double StatusMb(const char* field) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return 0;
  char line[256];
  double kb = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file))
    if (std::strncmp(line, field, length) == 0) kb = std::atof(line + length);
  std::fclose(file);
  return kb / 1024;
}

}  // namespace

double RssMb() {
  return StatusMb("VmRSS:");
}

// The kernel's high-water mark for the process so far. It does not fall when memory is released,
// so a peak from an earlier level hides a smaller later one.
double PeakRssMb() {
  return StatusMb("VmHWM:");
}

// Adds up resident memory per kind of mapping. In smaps a header line with the address range comes
// before the fields of its mapping, so the last header seen decides where an Rss line is added.
RssKinds RssByKind() {
  RssKinds kinds;
  std::FILE* file = std::fopen("/proc/self/smaps", "r");
  if (!file) return kinds;
  char line[512];
  double* current = &kinds.anonymous;
  while (std::fgets(line, sizeof line, file)) {
    unsigned long from = 0, to = 0;
    char name[400] = "";
    // Skipped %*s fields are not counted, so a mapping without a name yields 2 and one with a name
    // 3. The dash must come before the first space, as in "7f00-7f10 rw-p", which tells a header
    // from a field line.
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %399s", &from, &to, name) >= 2 &&
        std::strchr(line, '-') < std::strchr(line, ' ')) {
      // Other bracketed names, such as [stack], and mappings without a name count as anonymous.
      current = std::strcmp(name, "[heap]") == 0 ? &kinds.heap
                : name[0] == '/'                 ? &kinds.files
                                                 : &kinds.anonymous;
      continue;
    }
    double kb = 0;
    if (std::sscanf(line, "Rss: %lf kB", &kb) == 1) *current += kb / 1024;
  }
  std::fclose(file);
  return kinds;
}

double Median(std::vector<double> values) {
  return Percentile(std::move(values), 0.5);
}

// Picks the nearest rank without interpolating, from a sorted copy, so the caller's order stays.
// With 20 values and fraction 0.5 the index is 0.5 * 19 + 0.5 = 10, the upper of the two middle
// values. An empty list gives 0.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t i = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(i, values.size() - 1)];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace tintaro::bench
