/*
 * Builds the objects that run the game behind the screens and fills them from the settings, the
 * catalogue and the asset folder. Most managers are components of one "managers" object; sound has
 * a child object of its own, and the share image gets a separate camera, canvas and picture.
 * Events link some of them: a save notifies the progress sync, and a simulated level click returns
 * to the game manager. Only the screen and popup managers are handed back, for the caller to work
 * with.
 */
#include "scene_managers.h"

#include "app_settings.h"
#include "coloring/game_manager.h"
#include "coloring/load_manager.h"
#include "coloring/picture_creator.h"
#include "coloring/screenshot_manager.h"
#include "coloring/share_manager.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup_manager.h"
#include "foundation/save_manager.h"
#include "foundation/screen_manager.h"
#include "foundation/sound_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/progress_sync.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Adds the sounds in the order of the settings. One that fails to load costs a warning and its own
// entry, not the start of the program: with three entries and a bad second file, the first and
// third remain.
void LoadSounds(SoundManager& sounds, const AppSettings& settings,
                const std::filesystem::path& assets) {
  AudioDevice& device = sounds.GetEngine().Services().Audio();
  for (const SoundEntry& entry : settings.sounds) {
    std::string error;
    AudioClipPtr clip = device.Load(assets / entry.file, &error);
    if (!clip) {
      Log::Warning("[App] Sound \"" + entry.id + "\" left out: " + error);
      continue;
    }
    SoundManager::SoundInfo info;
    info.id = entry.id;
    // The entry takes over this function's hold on the clip, so `clip` must not be used below this
    // line.
    info.audioClip = std::move(clip);
    info.type = entry.music ? SoundManager::SoundType::Music : SoundManager::SoundType::SoundEffect;
    info.playAndLoopOnStart = entry.loop;
    info.clipVolume = entry.volume;
    sounds.soundInfos.push_back(std::move(info));
  }
}

// The off-screen picture of the share image: a square frame on a canvas that draws only into the
// render target.
void BuildScreenshotCanvas(Engine& engine) {
  Camera& camera = engine.CreateObject("screenshot_camera").AddComponent<Camera>();
  SceneObject& canvasObject = engine.CreateObject("screenshot_canvas");
  Canvas& canvas = MakeCanvas(canvasObject, -10);
  SceneObject& frame =
      AddAt(engine, canvasObject, "screenshot_frame", {0.5f, 0.5f}, {0, 0}, {1000, 1000});
  SceneObject& picture = AddRect(engine, frame, "screenshot_picture");
  ScreenshotManager& screenshots =
      engine.CreateObject("screenshots").AddComponent<ScreenshotManager>();
  // The manager is handed the camera, the canvas and the picture's creator here, so the three
  // objects above have to exist first.
  screenshots.screenshotCamera = &camera;
  screenshots.screenshotCanvas = &canvas;
  screenshots.pictureCreator = &picture.AddComponent<PictureCreator>();
}

}  // namespace

SceneManagers BuildSceneManagers(Engine& engine, const AppSettings& settings,
                                 const std::filesystem::path& assets,
                                 const std::vector<CategoryData>& categories) {
  SceneObject& managers = engine.CreateObject("managers");
  SaveManager& save = managers.AddComponent<SaveManager>();
  save.saveInterval = settings.saveInterval;
  save.enableEncryption = settings.enableEncryption;
  // Each save of the progress goes up to the player's account (debounced there).
  save.OnSaved += [&engine] { engine.Services().ProgressSync().LocalSaved(); };
  managers.AddComponent<GameEventManager>();
  CurrencyManager& currencies = managers.AddComponent<CurrencyManager>();
  currencies.currencyInfos = settings.currencies;
  LoadSounds(managers.CreateChild("sound_manager").AddComponent<SoundManager>(), settings, assets);
  managers.AddComponent<LoadManager>();
  GameManager& game = managers.AddComponent<GameManager>();
  game.categories = categories;
  game.awardHints = settings.awardHints;
  // The handler is stored in the very manager it calls, so it holds a Ref and tests it before the
  // call instead of relying on a raw pointer.
  Ref<GameManager> self(&game);
  game.onSimulateLevelClick += [self](int category, int level) {
    if (self) self->SimulateLevelClick(category, level);
  };
  ShareManager& share = managers.AddComponent<ShareManager>();
  share.androidGallaryImageName = settings.Text("galleryImageName");
  share.androidGallaryImageDescription = settings.Text("galleryImageDescription");
  // The other managers are not returned; code such as the account panel finds the game, currency
  // and event managers through their Instance().
  SceneManagers out;
  out.screens = &managers.AddComponent<ScreenManager>();
  out.popups = &managers.AddComponent<PopupManager>();
  BuildScreenshotCanvas(engine);
  return out;
}

}  // namespace tintaro::app
