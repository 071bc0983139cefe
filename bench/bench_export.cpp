// bench_export: saving a finished 2048 × 2048 picture to the gallery on a 1080 × 1920 screen, from
// the press of the save button to the PNG written in the pictures folder: the off-screen capture
// at the end of the next frame, the read-back of the picture's rectangle, the PNG encoding of the
// share file and the gallery copy. Baselines measured in the same run: an empty frame and the
// general PNG codec (SDL2_image) on the same captured picture.
//
// Usage: bench_export [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/level_data.h"
#include "coloring/level_file_format.h"
#include "coloring/level_file_writer.h"
#include "coloring/load_manager.h"
#include "coloring/picture_creator.h"
#include "coloring/screenshot_manager.h"
#include "coloring/share_manager.h"
#include "platform/codec.h"
#include "platform/content_service.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/memory_content_service.h"
#include "platform/native_share.h"
#include "platform/png_writer.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tintaro {
namespace {

using Clock = std::chrono::steady_clock;
// The grid has 32 cells a side, so a cell is 2048 / 32 = 64 pixels and the level has 1024 regions.
// kImage must stay a multiple of kCells, or the cells no longer reach the picture's right and
// bottom edges.
constexpr int kScreenWidth = 1080, kScreenHeight = 1920, kImage = 2048, kCells = 32;
constexpr int kColours = 12;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy to sort, so the caller's samples keep their order. An even count gives the
// upper of the two middle values, and an empty list gives 0, which is what a stage that never ran
// prints.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A 2048 × 2048 picture of 32 × 32 square regions with two-pixel outlines, twelve colours.
void AddGridLevel(MemoryContentService& content, const std::string& assetPath) {
  LevelFileData data;
  data.imageWidth = data.imageHeight = kImage;
  // The odd multipliers keep the colours apart while wrapping at 256: colour 0 is black, and
  // colour 5 gets 265 % 256 = 9, 485 % 256 = 229 and 755 % 256 = 243.
  for (int k = 0; k < kColours; ++k)
    data.colors.push_back(
        {(k * 53 % 256) / 255.0f, (k * 97 % 256) / 255.0f, (k * 151 % 256) / 255.0f, 1});
  // The atlas starts fully transparent, and only the pixels inside a region are made opaque below,
  // so the outlines stay clear.
  auto atlas = std::make_shared<ContentImage>(kImage, kImage, Rgba8{255, 255, 255, 0});
  const int cell = kImage / kCells, gap = 2;
  for (int i = 0; i < kCells * kCells; ++i) {
    Region r;
    r.id = i;
    // 7 and 12 share no factor, so any twelve regions in a row use all twelve colours: 0, 7, 2, 9
    // and so on. The colouring loop in main repeats this formula and must change with it.
    r.colorIndex = (i * 7) % kColours;
    const int cx = i % kCells, cy = i / kCells;
    // The bounds are inclusive. Cell 0 spans 2 to 61, which is 60 pixels, and cell 1 starts at 66,
    // so pixels 62 to 65 between them belong to no region.
    r.bounds = RegionBounds(cx * cell + gap, cy * cell + gap, (cx + 1) * cell - 1 - gap,
                            (cy + 1) * cell - 1 - gap);
    r.numberX = cx * cell + cell / 2;
    r.numberY = cy * cell + cell / 2;
    r.numberSize = cell - 2 * gap;
    // A square needs one run per row, from minX to maxX inclusive, so region 0 has 60 rows of one
    // run each.
    for (int y = r.bounds.minY; y <= r.bounds.maxY; ++y)
      r.pixelsInRegion.push_back({{r.bounds.minX, r.bounds.maxX}});
    r.atlasUvs = {
        static_cast<float>(r.bounds.minX) / kImage, static_cast<float>(r.bounds.minY) / kImage,
        static_cast<float>(r.bounds.maxX) / kImage, static_cast<float>(r.bounds.maxY) / kImage};
    // The atlas image is filled with its rows upside down relative to the level's y: y = 2 lands
    // in row 2045.
    for (int y = r.bounds.minY; y <= r.bounds.maxY; ++y)
      for (int x = r.bounds.minX; x <= r.bounds.maxX; ++x)
        atlas->Set(x, kImage - 1 - y, {255, 255, 255, 255});
    data.regions.push_back(std::move(r));
  }
  std::string bytes, error;
  if (!EncodeLevelFile(data, bytes, &error)) std::fprintf(stderr, "level: %s\n", error.c_str());
  // The level file and its atlas page are stored under addresses derived from the same assetPath,
  // which has to match the path in the level's TextAsset in main.
  content.files[level_file::LevelFileAddress(assetPath)] =
      std::make_shared<const std::string>(std::move(bytes));
  content.images[level_file::AtlasAddress(assetPath, 0)] = atlas;
}

// Falls back to the exact backend with a note on stderr when the accelerated one cannot be made.
// Times from the two are not comparable, so check the renderer name that main prints.
std::unique_ptr<RenderDevice> MakeDevice() {
  std::string error;
  if (auto device = CreateHeadlessDevice(RenderBackend::HeadlessAccelerated,
                                         {kScreenWidth, kScreenHeight}, &error))
    return device;
  std::fprintf(stderr, "accelerated backend unavailable (%s); using the exact one\n",
               error.c_str());
  return CreateHeadlessDevice(RenderBackend::HeadlessExact, {kScreenWidth, kScreenHeight});
}

}  // namespace
}  // namespace tintaro

int main(int argc, char** argv) {
  using namespace tintaro;
  // The final 0 keeps a value already in the environment, so a caller can still pick another
  // driver. Both variables have to be set before SDL starts its video or audio.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Log::SetStderrLevel(LogLevel::Error);
  // A count of 0, a negative one or text that is no number becomes one run, so the measuring loops
  // below have at least one pass.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  namespace fs = std::filesystem;
  // The process id keeps the folders of benchmarks running at the same time apart.
  const fs::path temp = fs::temp_directory_path() / ("bench_export_" + std::to_string(getpid()));
  fs::create_directories(temp);
  files::SetDataFolder(temp / "data");
  DesktopShareOptions shareOptions;
  shareOptions.picturesFolder = temp / "Pictures";
  shareOptions.opener.clear();

  // Declared outside the engine's block because the loader keeps a pointer to it, so it has to
  // outlive the engine.
  MemoryContentService content;
  AddGridLevel(content, "levels/big");

  int exitCode = 0;
  {
    Engine engine;
    UISystem& ui = engine.Services().ui.Emplace(engine);
    Renderer& renderer = engine.Services().renderer.Emplace(MakeDevice());
    engine.Services().share.Set(CreateDesktopNativeShare(shareOptions));
    ui.SetScreenSize(kScreenWidth, kScreenHeight);
    // Drawing happens only through this hook, so each engine.Step below includes a rendered frame
    // in its time.
    engine.AddHook(FrameStage::Render, [&] { renderer.RenderFrame(engine); });
    std::printf("bench_export: %d x %d level, %d regions, %d x %d screen, %s renderer\n", kImage,
                kImage, kCells * kCells, kScreenWidth, kScreenHeight,
                renderer.Device().DriverName().c_str());

    // The managers and the screenshot canvas: a 600 × 600 frame at scale factor 1.5 (the
    // reference resolution of 720 × 1280 on this screen), as on a phone.
    SceneObject& managers = engine.CreateObject("managers");
    auto& loader = managers.AddComponent<LoadManager>();
    loader.SetContentService(&content);
    auto& game = managers.AddComponent<GameManager>();
    // The second line of the text is the asset path that AddGridLevel was given. The id "big" is
    // also the key for FindHandler when loading fails.
    auto level = std::make_shared<LevelData>(TextAsset{"big", "big\nlevels/big"});
    game.categories.push_back({"Bench", {level}});
    auto& share = managers.AddComponent<ShareManager>();
    share.androidGallaryImageName = "Bench picture";
    SceneObject& cameraObject = engine.CreateObject("screenshot_camera");
    Camera& camera = cameraObject.AddComponent<Camera>();
    SceneObject& canvasObject = engine.CreateObject("screenshot_canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.referenceResolution = {720, 1280};
    SceneObject& frameObject = engine.CreateObject("frame", &canvasObject);
    frameObject.GetOrAddComponent<RectTransform>().SetSizeDelta({600, 600});
    SceneObject& pictureObject = engine.CreateObject("picture", &frameObject);
    pictureObject.GetOrAddComponent<RectTransform>();
    auto& creator = pictureObject.AddComponent<PictureCreator>();
    auto& screenshots = managers.AddComponent<ScreenshotManager>();
    screenshots.screenshotCamera = &camera;
    screenshots.screenshotCanvas = &canvas;
    screenshots.pictureCreator = &creator;

    // The game screen's save button; the rest of the screen plays no part in the export.
    GameScreen& gameScreen = engine.CreateObject("game_screen").AddComponent<GameScreen>();
    int savesReported = 0;
    // The log line is the benchmark's only sign that a save has finished. The text is compared
    // whole, so rewording that message makes each export count as failed.
    Log::Handle logHandle = Log::Subscribe([&](LogLevel, std::string_view text) {
      if (text == "OnSaveToPhotosResponse called, success: True") ++savesReported;
    });

    game.StartLevel(level.get());
    // The parse runs on the worker thread: give it real time.
    auto loadStart = Clock::now();
    // The 60 second limit ends the wait for a level that never loads, and the check below then
    // reports the state of its handler.
    while (!level->LevelFileData() && Clock::now() - loadStart < std::chrono::seconds(60)) {
      engine.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("level loaded in %.0f ms\n", Ms(Clock::now() - loadStart));
    if (!level->LevelFileData()) {
      const LevelLoadHandler* handler = loader.FindHandler("big");
      std::printf(
          "the level did not load (%s)\n",
          handler ? (handler->state == LevelLoadHandler::State::Loading ? "loading" : "released")
                  : "no handler");
      // The failure path prints the headline in its usual form, with 0 as the time, and the exit
      // code tells it from a real result.
      std::printf("export: 0 ms\n");
      return 1;
    }
    // Colour two thirds of the regions, so the picture has fills, white regions and outlines.
    const int cell = kImage / kCells;
    // Skipping i % 3 == 2 leaves 341 of the 1024 regions white and fills 683. The point passed is
    // the middle of the cell: region 33 is in column 1 of row 1, so it is coloured at (96, 96).
    for (int i = 0; i < kCells * kCells; ++i) {
      if (i % 3 == 2) continue;
      bool completed, hint, coins;
      game.TryColorRegion((i % kCells) * cell + cell / 2, (i / kCells) * cell + cell / 2,
                          (i * 7) % kColours, completed, hint, coins);
    }
    // These frames are not timed, which keeps the first ones after the colouring out of the
    // empty-frame baseline.
    engine.StepFrames(3, 1.0 / 60);

    // Baselines: a frame with nothing to capture, and a read-back of the whole screen.
    std::vector<double> emptyFrames, screenReads;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      engine.Step(1.0 / 60);
      emptyFrames.push_back(Ms(Clock::now() - t0));
      t0 = Clock::now();
      PixelBuffer screen = renderer.ReadScreen();
      screenReads.push_back(Ms(Clock::now() - t0));
    }

    // The export: the press of the save button, then frames until the gallery holds the picture.
    std::vector<double> exports, encodes, codecEncodes;
    for (int i = 0; i < runs; ++i) {
      // The count before the press is kept because savesReported grows over all runs; a change
      // means that this run's save was reported.
      const int before = savesReported;
      auto t0 = Clock::now();
      gameScreen.OnSaveToDevice();
      // The wait is counted in frames, at most ten, and it stops after the step in which the
      // success line arrives. The time therefore includes the whole of that last frame.
      for (int f = 0; f < 10 && savesReported == before; ++f)
        engine.Step(1.0 / 60);
      exports.push_back(Ms(Clock::now() - t0));
      if (savesReported == before) {
        std::printf("the export failed\n");
        exitCode = 1;
        break;
      }
    }
    // The subscriber refers to savesReported by reference, so it has to be removed before that
    // variable goes out of scope.
    Log::Unsubscribe(logHandle);

    // Where the time goes: the capture alone, and the encoders on its picture.
    std::vector<double> captures;
    std::shared_ptr<PixelTexture> lastCapture;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      // The clock stops inside the callback, so the rest of the frame is not counted. The callback
      // uses t0 by reference and therefore has to run within this iteration, during the single
      // step below.
      screenshots.GetShareableTexture(level.get(), [&](std::shared_ptr<PixelTexture> texture) {
        captures.push_back(Ms(Clock::now() - t0));
        lastCapture = std::move(texture);
      });
      engine.Step(1.0 / 60);
    }
    // Without a captured picture both encoder lists stay empty and their medians print as 0.
    if (lastCapture) {
      // Both encoders get this one buffer, so their times differ only by the encoding.
      PixelBuffer pixels = PixelsOf(*lastCapture);
      for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        auto fast = png::Encode(pixels);
        encodes.push_back(Ms(Clock::now() - t0));
        if (i == 0 && fast)
          std::printf("picture %d x %d, PNG %zu bytes\n", pixels.width, pixels.height,
                      fast->size());
      }
      // The baseline codec is timed at most three times, so the default of 7 runs still gives 3
      // samples here.
      for (int i = 0; i < std::min(runs, 3); ++i) {
        auto t0 = Clock::now();
        auto slow = codec::EncodePng(pixels);
        codecEncodes.push_back(Ms(Clock::now() - t0));
      }
    }
    // Counts what is really on disk, as a check beside the log line that ends each timed export.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp / "Pictures" / "Tintaro"))
      ++files;
    std::printf("gallery files written: %zu\n", files);
    std::printf("empty frame (baseline): %.2f ms\n", Median(emptyFrames));
    std::printf("read-back of the whole screen (baseline): %.2f ms\n", Median(screenReads));
    std::printf("request to captured texture: %.2f ms\n", Median(captures));
    std::printf("PNG encode, libspng level 1: %.2f ms\n", Median(encodes));
    std::printf("PNG encode, SDL2_image (baseline): %.2f ms\n", Median(codecEncodes));
    std::printf("export (median of %d): %.2f ms\n", runs, Median(exports));
    std::printf("export: %.1f ms\n", Median(exports));
    engine.Shutdown();
  }
  std::error_code ec;
  // With an error code passed in, a failed removal neither throws nor changes the exit code.
  fs::remove_all(temp, ec);
  return exitCode;
}
