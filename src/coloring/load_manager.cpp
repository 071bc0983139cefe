#include "coloring/load_manager.h"

#include <algorithm>
#include <exception>

#include "coloring/level_data.h"
#include "coloring/level_file_format.h"
#include "coloring/load_level_file_data_worker.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "platform/services.h"

namespace tintaro {

namespace {

bool AllDone(const std::vector<ContentOperationPtr>& operations) {
  return std::all_of(operations.begin(), operations.end(),
                     [](const ContentOperationPtr& op) { return !op || op->IsDone(); });
}

// A region atlas as a texture, sharing the decoded pixels with the content service's result
// instead of copying them: atlases are large.
class AtlasTexture : public Texture {
 public:
  explicit AtlasTexture(std::shared_ptr<const ContentImage> image) : image_(std::move(image)) {}
  int Width() const override { return image_->width; }
  int Height() const override { return image_->height; }
  const std::uint8_t* Pixels() const override { return image_->rgba.data(); }
  std::uint64_t PixelsVersion() const override { return 1; }

 private:
  std::shared_ptr<const ContentImage> image_;
};

// Makes the texture of every atlas that has arrived and has none yet, and has the renderer upload
// it in the coming frames, while the rest of the level still loads. Without a renderer (tests,
// tools) the textures are only made.
void MakeArrivedTextures(const std::vector<ContentOperationPtr>& atlases,
                         std::vector<std::shared_ptr<Texture>>& textures, Renderer* renderer) {
  textures.resize(atlases.size());
  for (std::size_t n = 0; n < atlases.size(); ++n) {
    if (textures[n] || !atlases[n] || !atlases[n]->IsDone() || !atlases[n]->Succeeded()) continue;
    std::shared_ptr<const ContentImage> image = atlases[n]->SharedImage();
    if (!image || image->width <= 0 || image->height <= 0) continue;
    textures[n] = std::make_shared<AtlasTexture>(std::move(image));
    if (renderer) renderer->Preload(textures[n]);
  }
}

}  // namespace

// Creation.

void LoadManager::Awake() {
  SingletonComponent<LoadManager>::Awake();
  levelLoadHandlers.clear();
  StartPreDownload();
}

ContentService* LoadManager::Content() const {
  return contentService_ ? contentService_ : GetEngine().Services().content.get();
}

LoadManager::HeldContent LoadManager::HoldContent() const {
  if (contentService_) return {contentService_, {}};
  return {nullptr, GetEngine().Services().content.Weak()};
}

// References.

bool LoadManager::LoadLevel(LevelData& levelData, LoadComplete loadCompleteCallback) {
  const std::string& id = levelData.Id();
  auto found = levelLoadHandlers.find(id);
  if (found == levelLoadHandlers.end()) {
    HandlerPtr handler = CreateLoadHandler(levelData, std::move(loadCompleteCallback));
    levelLoadHandlers[id] = handler;
    StartRoutine(Load(handler));
    return true;
  }
  LevelLoadHandler& handler = *found->second;
  ++handler.refCount;
  if (handler.state == LevelLoadHandler::State::Loaded) return false;
  handler.loadCompleteCallbacks.push_back(std::move(loadCompleteCallback));
  return true;
}

void LoadManager::ReleaseLevel(const std::string& levelId) {
  auto found = levelLoadHandlers.find(levelId);
  if (found == levelLoadHandlers.end()) return;
  HandlerPtr handler = found->second;
  if (--handler->refCount == 0) {
    Release(*handler);
    levelLoadHandlers.erase(found);
  }
}

LoadManager::HandlerPtr LoadManager::CreateLoadHandler(LevelData& levelData,
                                                       LoadComplete callback) {
  auto handler = std::make_shared<LevelLoadHandler>();
  handler->levelId = levelData.Id();
  handler->assetPath = levelData.AssetPath();
  handler->refCount = 1;
  handler->state = LevelLoadHandler::State::Loading;
  handler->loadCompleteCallbacks.push_back(std::move(callback));
  return handler;
}

// Access.

const LevelLoadHandler* LoadManager::FindHandler(const std::string& levelId) const {
  auto found = levelLoadHandlers.find(levelId);
  return found == levelLoadHandlers.end() ? nullptr : found->second.get();
}

const LevelFileData* LoadManager::GetLevelFileData(const std::string& levelId) const {
  const LevelLoadHandler* handler = FindHandler(levelId);
  if (!handler || handler->state != LevelLoadHandler::State::Loaded) return nullptr;
  return handler->levelFileData.get();
}

std::shared_ptr<const LevelFileData> LoadManager::ShareLevelFileData(
    const std::string& levelId) const {
  const LevelLoadHandler* handler = FindHandler(levelId);
  if (!handler || handler->state != LevelLoadHandler::State::Loaded) return nullptr;
  return handler->levelFileData;
}

std::shared_ptr<const LevelFileData> LoadManager::ParsedLevelFileData(
    const std::string& levelId) const {
  const LevelLoadHandler* handler = FindHandler(levelId);
  if (!handler || handler->state == LevelLoadHandler::State::Released) return nullptr;
  return handler->levelFileData;
}

const ContentImage* LoadManager::GetRegionSprite(const std::string& levelId, int atlasIndex) const {
  const LevelLoadHandler* handler = FindHandler(levelId);
  if (!handler || handler->state != LevelLoadHandler::State::Loaded) return nullptr;
  if (atlasIndex >= 0 && atlasIndex < static_cast<int>(handler->atlasSprites.size())) {
    const ContentOperationPtr& atlas = handler->atlasSprites[static_cast<std::size_t>(atlasIndex)];
    return atlas ? atlas->Image() : nullptr;
  }
  Log::Error("[LoadManager] GetRegionSprite: Invalid region index " + std::to_string(atlasIndex) +
             " for level " + levelId + ".");
  return nullptr;
}

std::shared_ptr<Texture> LoadManager::GetRegionTexture(const std::string& levelId,
                                                       int atlasIndex) const {
  const LevelLoadHandler* handler = FindHandler(levelId);
  if (!handler || handler->state != LevelLoadHandler::State::Loaded || atlasIndex < 0 ||
      atlasIndex >= static_cast<int>(handler->atlasTextures.size()))
    return nullptr;
  return handler->atlasTextures[static_cast<std::size_t>(atlasIndex)];
}

void LoadManager::ReloadAllLevels() {
  std::vector<HandlerPtr> handlers;
  for (auto& [id, handler] : levelLoadHandlers)
    handlers.push_back(handler);
  for (const HandlerPtr& handler : handlers) {
    if (handler->state == LevelLoadHandler::State::Loaded) Release(*handler);
    StartRoutine(Load(handler));
  }
  ReloadThumbnails();
}

std::vector<const LevelLoadHandler*> LoadManager::GetSortedLevelLoadHandlers() const {
  std::vector<const LevelLoadHandler*> sorted;
  for (const auto& [id, handler] : levelLoadHandlers)
    sorted.push_back(handler.get());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const LevelLoadHandler* a, const LevelLoadHandler* b) {
                     bool aLoading = a->state == LevelLoadHandler::State::Loading;
                     bool bLoading = b->state == LevelLoadHandler::State::Loading;
                     if (aLoading != bLoading) return aLoading;
                     return a->refCount > b->refCount;
                   });
  return sorted;
}

// Loading.

Routine LoadManager::Load(HandlerPtr handler) {
  std::string errorMessage;
  bool finished = false;
  try {
    co_await LoadSteps(handler, errorMessage, finished);
  } catch (const std::exception& e) {
    // Whatever goes wrong inside the routine still reports the load as failed, so no holder is
    // left waiting on a handler stuck in Loading.
    errorMessage = std::string("Unexpected error while loading: ") + e.what();
    finished = false;
  } catch (...) {
    errorMessage = "Unexpected error while loading";
    finished = false;
  }
  if (!finished) LoadFinished(handler, errorMessage.empty() ? "Load ended early" : errorMessage);
}

Routine LoadManager::LoadSteps(HandlerPtr handler, std::string& errorMessage, bool& finished) {
  const HeldContent held = HoldContent();
  ContentService* content = held.Get();
  if (!content) {
    errorMessage = "No content service";
    co_return;
  }
  // After each wait: the service may have been replaced meanwhile, and what it was loading went
  // with it (its operations never finish). The load then fails, and a retry uses the new one.
  const auto replaced = [&held, &content, &errorMessage] {
    content = held.Get();
    if (!content) errorMessage = "The content service was replaced during the load";
    return content == nullptr;
  };

  // 1-2. The level file, and with it every atlas that the content service lists for the level
  // (the first one when it cannot tell), so that they are read and decoded on its threads while
  // the file arrives and parses instead of after the parse, which says how many there are.
  ContentOperationPtr file = content->LoadBytes(level_file::LevelFileAddress(handler->assetPath));
  std::vector<ContentOperationPtr> early;
  for (int n = 0; n < kMaxAtlases; ++n) {
    const std::string address = level_file::AtlasAddress(handler->assetPath, n);
    const std::optional<bool> listed = content->HasContent(address);
    if (listed == false || (n > 0 && !listed)) break;
    early.push_back(content->LoadImage(address));
  }
  const auto releaseEarly = [&early, &content] {
    for (const ContentOperationPtr& atlas : early)
      content->Release(atlas);
  };
  Renderer* renderer = GetEngine().Services().renderer.get();
  std::vector<std::shared_ptr<Texture>> textures;
  // Conditions capture by reference: g++ 12 destroys a by-value capture of a lambda temporary in a
  // co_await expression twice.
  co_await WaitUntil([&] {
    MakeArrivedTextures(early, textures, renderer);
    return file->IsDone() || !held.Get();
  });
  if (replaced()) co_return;
  if (!file->Succeeded() || !file->Bytes()) {
    // The content service's reason (status, "got N bytes of M", hash, time-out) goes with it.
    handler->failureCause = file->Error();
    content->Release(file);
    releaseEarly();
    errorMessage = "Failed to load bytes.bytes file";
    co_return;
  }

  // 3-4. The parse, on the worker. Its end is seen in the first frame after it, not on a slower
  // poll.
  auto worker = std::make_shared<LoadLevelFileDataWorker>(file->SharedBytes());
  worker->StartWorker();
  co_await WaitUntil([&] {
    MakeArrivedTextures(early, textures, renderer);
    return worker->Stopped() || !held.Get();
  });
  if (replaced()) co_return;

  // 5. The result; the file's bytes go back to the content service.
  content->Release(file);
  if (worker->Failed()) {
    releaseEarly();
    errorMessage = "Failed to parse bytes.bytes file: " + worker->Error();
    co_return;
  }
  handler->levelFileData = ShareLevel(std::move(worker->outLevelFileData), releaser_);

  // 6. Every holder let go during the parse.
  if (handler->refCount == 0) {
    releaseEarly();
    Release(*handler);
    finished = true;
    co_return;
  }

  // 7. All atlases at once: those asked for early, and the rest now. Early ones the level does
  // not use go back.
  int atlases = handler->levelFileData->atlases;
  if (atlases > kMaxAtlases) {
    releaseEarly();
    errorMessage = "The level file asks for " + std::to_string(atlases) + " atlases (at most " +
                   std::to_string(kMaxAtlases) + ")";
    co_return;
  }
  atlases = std::max(atlases, 0);
  std::vector<ContentOperationPtr> requests;
  for (int n = 0; n < atlases; ++n)
    requests.push_back(n < static_cast<int>(early.size())
                           ? early[static_cast<std::size_t>(n)]
                           : content->LoadImage(level_file::AtlasAddress(handler->assetPath, n)));
  for (std::size_t n = static_cast<std::size_t>(atlases); n < early.size(); ++n)
    content->Release(early[n]);
  textures.resize(std::min(textures.size(), requests.size()));
  // Each atlas is uploaded as it arrives, so the picture can show in the frame the load ends.
  co_await WaitUntil([&] {
    MakeArrivedTextures(requests, textures, renderer);
    return AllDone(requests) || !held.Get();
  });
  if (replaced()) co_return;
  MakeArrivedTextures(requests, textures, renderer);
  // A level without one of its atlases cannot be drawn or played (its regions have no shapes), so
  // a missing or refused atlas fails the load with the content service's reason, which the player
  // sees with a way to try again.
  int missing = -1;
  for (std::size_t n = 0; n < requests.size() && missing < 0; ++n)
    if (!requests[n]->Succeeded() || !requests[n]->Image()) missing = static_cast<int>(n);
  if (missing >= 0 && handler->refCount != 0) {
    handler->failureCause = requests[static_cast<std::size_t>(missing)]->Error();
    for (const ContentOperationPtr& request : requests)
      content->Release(request);
    errorMessage = "Failed to load region atlas " + std::to_string(missing);
    co_return;
  }
  // The level counts as loaded once the rest of its atlases fit in one frame's uploads, so that
  // its first frame shows the whole picture rather than a few frames of it with atlases missing.
  // The renderer uploads a budget a frame, in bands of rows; the bound (the frames that budget
  // needs, and a few) only covers one that draws no frames.
  int uploadFrames = -1;
  auto uploadsFit = [&] {
    Renderer* current = GetEngine().Services().renderer.get();
    if (!current || handler->refCount == 0) return true;
    if (uploadFrames < 0) {
      std::int64_t all = 0;
      for (const std::shared_ptr<Texture>& texture : textures)
        if (texture) all += current->Device().BytesToUpload(*texture);
      const std::int64_t perFrame =
          std::max<std::int64_t>(current->Device().UploadBytesPerFrame(), 1);
      uploadFrames = static_cast<int>(std::min<std::int64_t>(all / perFrame, 10000)) +
                     static_cast<int>(textures.size()) + kPreloadSpareFrames;
    }
    if (uploadFrames-- <= 0) return true;
    std::int64_t waiting = 0;
    for (const std::shared_ptr<Texture>& texture : textures)
      if (texture) waiting += current->Device().BytesToUpload(*texture);
    return waiting <= current->Device().UploadBytesPerFrame();
  };
  if (!uploadsFit()) co_await WaitUntil([&uploadsFit] { return uploadsFit(); });
  if (replaced()) co_return;
  // A parallel load (a reload while loading) may have stored atlases already.
  for (const ContentOperationPtr& old : handler->atlasSprites)
    content->Release(old);
  handler->atlasSprites = std::move(requests);
  handler->atlasTextures = std::move(textures);

  // 8.
  if (handler->refCount != 0)
    LoadFinished(handler, {});
  else
    Release(*handler);
  finished = true;
}

void LoadManager::LoadFinished(const HandlerPtr& handler, const std::string& errorMessage) {
  bool success = errorMessage.empty();
  if (success) {
    handler->state = LevelLoadHandler::State::Loaded;
    loadErrors_.erase(handler->levelId);
  } else {
    Log::Error("[LoadManager] Error loading level: Id " + handler->levelId + ", AssetPath " +
               handler->assetPath + ", Error: " + errorMessage);
    std::string& error = loadErrors_[handler->levelId];
    error = errorMessage;
    if (!handler->failureCause.empty()) {
      Log::Error("[LoadManager] Cause: " + handler->failureCause);
      error += ": " + handler->failureCause;
      handler->failureCause.clear();
    }
    // Only this handler: after a release a new handler of the same id may be in the map.
    auto found = levelLoadHandlers.find(handler->levelId);
    if (found != levelLoadHandlers.end() && found->second == handler)
      levelLoadHandlers.erase(found);
    Release(*handler);
  }
  std::vector<LoadComplete> callbacks = std::move(handler->loadCompleteCallbacks);
  handler->loadCompleteCallbacks.clear();
  // Holders that all released while the load ran are not called back, on failure as on success.
  if (handler->refCount <= 0) return;
  for (const LoadComplete& callback : callbacks)
    if (callback) callback(handler->levelId, success);
}

std::shared_ptr<const LevelFileData> LoadManager::ShareLevel(
    LevelFileData data, const std::shared_ptr<BackgroundReleaser>& releaser) {
  // Whoever lets go of the level last (the handler, the game's hit-test grid) frees it through
  // the releaser; without one (the manager is gone) it is freed where it is let go.
  return std::shared_ptr<const LevelFileData>(
      new LevelFileData(std::move(data)),
      [weak = std::weak_ptr<BackgroundReleaser>(releaser)](const LevelFileData* level) {
        std::shared_ptr<const LevelFileData> owned(level);
        if (std::shared_ptr<BackgroundReleaser> alive = weak.lock())
          alive->Dispose(std::move(owned));
      });
}

void LoadManager::Release(LevelLoadHandler& handler) {
  ContentService* content = Content();
  for (const ContentOperationPtr& atlas : handler.atlasSprites)
    if (atlas && content) content->Release(atlas);
  handler.atlasSprites.clear();
  handler.atlasTextures.clear();
  handler.levelFileData.reset();
  handler.state = LevelLoadHandler::State::Released;
}

}  // namespace tintaro
