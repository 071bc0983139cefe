// Brings a level's content (its parsed level file and region atlases) into memory and shares it:
// one reference-counted load handler per level id. The first LoadLevel starts the load, later ones
// join it, each holder releases its reference, and the content is freed with the last reference.
// Main thread only; only the parse runs on a background worker.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coloring/level_file_data.h"
#include "coloring/level_thumbnail.h"
#include "foundation/background_releaser.h"
#include "foundation/singleton_component.h"
#include "platform/content_service.h"
#include "platform/routine.h"

namespace tintaro {

class Image;
class Text;
class Texture;

class LevelData;

// Called when a load finishes, with the level id and whether it succeeded.
using LoadComplete = std::function<void(const std::string& levelId, bool success)>;

struct LevelLoadHandler {
  enum class State { Loading = 0, Loaded = 1, Released = 2 };

  std::string levelId;
  std::string assetPath;
  int refCount = 1;
  State state = State::Loading;
  std::shared_ptr<const LevelFileData> levelFileData;
  // Index = atlas number; every atlas of a loaded level is there (a missing one fails the load).
  // Empty until the atlases arrived.
  std::vector<ContentOperationPtr> atlasSprites;
  // The same atlases as textures sharing their pixels: one per atlas for every picture that shows
  // the level, so the renderer uploads each once (during the load, ahead of the first frame).
  std::vector<std::shared_ptr<Texture>> atlasTextures;
  // The content service's reason for the failure being reported, if it gave one.
  std::string failureCause;
  std::vector<LoadComplete> loadCompleteCallbacks;
};

// A level's thumbnail content (its region map and region colours, never its atlases), shared by
// the cells that show it.
struct ThumbnailLoadHandler {
  std::string levelId;
  std::string assetPath;
  int refCount = 1;
  bool loaded = false;
  bool wantColours = false;     // the level has fills: its region colours are needed
  bool coloursLoading = false;  // the region colours are on their way
  LevelThumbnailContent content;
  std::vector<LoadComplete> loadCompleteCallbacks;
};

class LoadManager : public SingletonComponent<LoadManager> {
 public:
  // The most atlases one level may ask for; a damaged file announcing more fails its load instead
  // of flooding the content service.
  static constexpr int kMaxAtlases = 1024;
  // Frames a load waits beyond one per atlas for its atlases' uploads before it finishes anyway.
  static constexpr int kPreloadSpareFrames = 8;

  // The content service to load from; by default the engine's (Services::content).
  void SetContentService(ContentService* service) { contentService_ = service; }

  // The content service a routine started with, for use after a wait: the engine's may be
  // replaced meanwhile, and the operations it made went with it. Get() is then null.
  struct HeldContent {
    ContentService* given = nullptr;        // SetContentService's: its giver keeps it
    std::weak_ptr<ContentService> engines;  // else the engine's
    ContentService* Get() const { return given ? given : engines.lock().get(); }
  };
  HeldContent HoldContent() const;

  // Takes a reference on the level's content. True when the content is not ready yet and
  // `loadCompleteCallback` will be called; false when it is loaded already (the callback is
  // neither stored nor called).
  bool LoadLevel(LevelData& levelData, LoadComplete loadCompleteCallback);
  // Gives back one reference; the last one frees the content.
  void ReleaseLevel(const std::string& levelId);
  // The parsed level file while the level is loaded, else null.
  const LevelFileData* GetLevelFileData(const std::string& levelId) const;
  // The same, kept alive for as long as the caller holds it, through reloads and releases (for
  // worker threads reading it).
  std::shared_ptr<const LevelFileData> ShareLevelFileData(const std::string& levelId) const;
  // The parsed level file as soon as the parse is done, while the rest of the level (its atlases)
  // still loads, else null; for set-up work that can start early. Not a sign that it is loaded.
  std::shared_ptr<const LevelFileData> ParsedLevelFileData(const std::string& levelId) const;
  // Region atlas `atlasIndex` of a loaded level, else null.
  const ContentImage* GetRegionSprite(const std::string& levelId, int atlasIndex) const;
  // The same atlas as the texture that pictures draw it with (null where GetRegionSprite is).
  std::shared_ptr<Texture> GetRegionTexture(const std::string& levelId, int atlasIndex) const;
  // Loads every held level again (after a content update), thumbnails included.
  void ReloadAllLevels();

  // Thumbnails (load_manager_thumbnails.cpp), for the library and My Works cells: a level's
  // region map (thumb.png beside the level file, or made from the level file when the content has
  // none) and its region colours, counted and shared like the full content but apart from it, so
  // a cell never holds atlases. Fetching, parsing and drawing the map run off the main thread.
  // Same contract as LoadLevel: true when `loadCompleteCallback` will be called. Without
  // `withColours` (the player has filled nothing in the level) only the picture's size is read
  // beside the map, and no parse runs.
  bool LoadThumbnail(LevelData& levelData, LoadComplete loadCompleteCallback,
                     bool withColours = true);
  void ReleaseThumbnail(const std::string& levelId);
  // The thumbnail while it is loaded, else null.
  const LevelThumbnailContent* GetThumbnail(const std::string& levelId) const;
  // A thumbnail loaded without its region colours (the level had no fills then) gets them: from
  // the full content when it is loaded, else read and parsed off the main thread; its content's
  // version changes when they arrive.
  void NeedThumbnailColours(const std::string& levelId);
  // Loads every held thumbnail again (ReloadAllLevels does too).
  void ReloadThumbnails();
  // The thumbnail handler of a level id, or null (diagnostics, tests).
  const ThumbnailLoadHandler* FindThumbnail(const std::string& levelId) const {
    auto found = thumbnailHandlers_.find(levelId);
    return found == thumbnailHandlers_.end() ? nullptr : found->second.get();
  }
  // Thumbnails held, and whether any of them is still loading (tests, diagnostics).
  std::size_t ThumbnailCount() const { return thumbnailHandlers_.size(); }
  bool ThumbnailsLoading() const;

  // Start-up pre-download (load_manager_predownload.cpp).
  // Authored: the progress bar (an image filled 0..1), its percentage text and their container,
  // and the panel shown in the container's place near the end. All optional.
  Image* progressBar = nullptr;
  Text* progressText = nullptr;
  SceneObject* progressUI = nullptr;
  // The daily-reward panel's place: shown when the pre-download reaches 95 %. The panel itself
  // belongs to the daily reward; the load manager only switches this object on.
  SceneObject* dailyRewardPanel = nullptr;
  bool isprogressBarable = false;
  // Downloads every file of `label` while reporting its fraction each frame, then starts
  // CheckAndUpdateAssets("2").
  Routine PreDownloadAssets(std::string label, std::function<void(float)> onProgress);
  Routine CheckAndUpdateAssets(std::string label);
  void OnDownloadProgress(float progress);
  // The last fraction reported (0 before the first report).
  float PreDownloadProgress() const { return preDownloadProgress_; }
  // The percentage shown for a fraction: progress × 100 in single precision, halves to even.
  static int ProgressPercent(float progress);
  // Why the level's most recent load failed (the content service's reason included), or empty
  // when it has not failed since its last success. For the failed-load message on screen.
  std::string GetLoadError(const std::string& levelId) const {
    auto found = loadErrors_.find(levelId);
    return found == loadErrors_.end() ? std::string() : found->second;
  }
  // All handlers, those still loading first, then by refCount descending (diagnostics).
  std::vector<const LevelLoadHandler*> GetSortedLevelLoadHandlers() const;
  // The handler of a level id, or null (diagnostics, tests).
  const LevelLoadHandler* FindHandler(const std::string& levelId) const;
  // Where parsed levels are freed once their last holder lets go (tests, diagnostics).
  BackgroundReleaser& Releaser() const { return *releaser_; }
  // A parsed level shared the way loads share it: the last reference let go hands it to
  // `releaser`, which frees it on its own thread.
  static std::shared_ptr<const LevelFileData> ShareLevel(
      LevelFileData data, const std::shared_ptr<BackgroundReleaser>& releaser);

 protected:
  void Awake() override;

 private:
  using HandlerPtr = std::shared_ptr<LevelLoadHandler>;

  ContentService* Content() const;
  HandlerPtr CreateLoadHandler(LevelData& levelData, LoadComplete callback);
  // The asynchronous load; any error it raises still ends in LoadFinished.
  Routine Load(HandlerPtr handler);
  Routine LoadSteps(HandlerPtr handler, std::string& errorMessage, bool& finished);
  void LoadFinished(const HandlerPtr& handler, const std::string& errorMessage);
  void Release(LevelLoadHandler& handler);
  // Starts PreDownloadAssets("1") (load_manager_predownload.cpp).
  void StartPreDownload();
  using ThumbnailPtr = std::shared_ptr<ThumbnailLoadHandler>;
  Routine LoadThumbnailRoutine(ThumbnailPtr handler);
  Routine LoadThumbnailSteps(ThumbnailPtr handler, std::string& errorMessage);
  void ThumbnailFinished(const ThumbnailPtr& handler, const std::string& errorMessage);
  // Whether this frame may still hand a loaded thumbnail to its cells, and the handing over
  // timed against the frame's share.
  bool ThumbnailDrawSlot();
  void FinishLoadedThumbnail(const ThumbnailPtr& handler);
  Routine LoadThumbnailColours(ThumbnailPtr handler);

  std::map<std::string, HandlerPtr> levelLoadHandlers;
  // Frees a released level off the main thread: a big level's memory takes milliseconds to give
  // back. Held by pointer so that a level outliving the manager is simply freed where it is let go.
  std::shared_ptr<BackgroundReleaser> releaser_ = std::make_shared<BackgroundReleaser>();
  ContentService* contentService_ = nullptr;
  std::map<std::string, std::string> loadErrors_;  // level id -> reason
  std::map<std::string, ThumbnailPtr> thumbnailHandlers_;
  std::int64_t thumbnailFrame_ = -1;
  std::chrono::steady_clock::duration thumbnailFrameSpent_{};
  float preDownloadProgress_ = 0;
};

}  // namespace tintaro
