// Thumbnail content of the load manager: the region map and region colours of a level for the
// library and My Works cells, without the level's atlases.
#include <exception>
#include <stdexcept>

#include "coloring/level_check.h"
#include "coloring/level_data.h"
#include "coloring/level_file_format.h"
#include "coloring/level_file_parser.h"
#include "coloring/level_thumbnail_map.h"
#include "coloring/load_manager.h"
#include "foundation/worker.h"
#include "platform/log.h"

namespace tintaro {

namespace {

// A map larger than this is not a thumbnail: it is made again from the level file instead.
constexpr int kLargestMapSide = 1024;
// Cells draw their thumbnail as it arrives, and at start-up a screenful arrives in one frame (a
// cell at 1080 px wide costs ~1 ms): each frame hands thumbnails over until this much of it has
// gone to them, the rest follow in the next frames.
constexpr std::chrono::milliseconds kThumbnailDrawsPerFrame{6};
constexpr const char* kThumbnailServiceReplaced =
    "The content service was replaced during the thumbnail's load";

// Parses the level file, keeps only the region colours, and makes the map when the content has
// none. On the worker's thread; the results are read after Stopped().
class ThumbnailWorker : public Worker {
 public:
  ThumbnailWorker(std::shared_ptr<const std::string> bytes, bool makeMap)
      : bytes_(std::move(bytes)), makeMap_(makeMap) {}

  std::shared_ptr<const ThumbnailRegions> regions;
  std::shared_ptr<const PixelBuffer> map;

 protected:
  void Begin() override {}
  void DoWork() override {
    LevelFileData data = ParseLevelFileContents(bytes_ ? std::string_view(*bytes_) : "");
    std::string problem;
    if (!LevelCheck::Check(data, &problem)) throw std::runtime_error(problem);
    regions = std::make_shared<const ThumbnailRegions>(ThumbnailRegions::From(data));
    if (makeMap_) {
      RegionThumbnail made = MakeRegionThumbnail(data);
      auto buffer = std::make_shared<PixelBuffer>();
      buffer->width = made.width;
      buffer->height = made.height;
      buffer->rgba = std::move(made.rgba);
      map = std::move(buffer);
    }
    // The parsed runs are freed here, not on the main thread.
    data = {};
    Stop();
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  bool makeMap_;
};

// The picture's size from the first two values of a level file, or false.
bool ReadPictureSize(const std::string* bytes, ThumbnailRegions& out) {
  if (!bytes || bytes->size() < 2 * level_file::kValueSize) return false;
  std::int32_t values[2];
  for (int i = 0; i < 2; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes->data()) + i * 4;
    values[i] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  }
  if (values[0] <= 0 || values[1] <= 0) return false;
  out.imageWidth = values[0];
  out.imageHeight = values[1];
  return true;
}

bool UsableMap(const ContentImage* image) {
  return image && !image->Empty() && image->width <= kLargestMapSide &&
         image->height <= kLargestMapSide;
}

}  // namespace

bool LoadManager::LoadThumbnail(LevelData& levelData, LoadComplete loadCompleteCallback,
                                bool withColours) {
  const std::string& id = levelData.Id();
  auto found = thumbnailHandlers_.find(id);
  if (found == thumbnailHandlers_.end()) {
    auto handler = std::make_shared<ThumbnailLoadHandler>();
    handler->levelId = id;
    handler->assetPath = levelData.AssetPath();
    handler->wantColours = withColours;
    handler->loadCompleteCallbacks.push_back(std::move(loadCompleteCallback));
    thumbnailHandlers_[id] = handler;
    StartRoutine(LoadThumbnailRoutine(handler));
    return true;
  }
  ThumbnailLoadHandler& handler = *found->second;
  ++handler.refCount;
  if (withColours) handler.wantColours = true;
  if (handler.loaded) return false;
  handler.loadCompleteCallbacks.push_back(std::move(loadCompleteCallback));
  return true;
}

void LoadManager::ReleaseThumbnail(const std::string& levelId) {
  auto found = thumbnailHandlers_.find(levelId);
  if (found == thumbnailHandlers_.end()) return;
  if (--found->second->refCount <= 0) {
    found->second->content = {};
    thumbnailHandlers_.erase(found);
  }
}

const LevelThumbnailContent* LoadManager::GetThumbnail(const std::string& levelId) const {
  auto found = thumbnailHandlers_.find(levelId);
  if (found == thumbnailHandlers_.end() || !found->second->loaded) return nullptr;
  return &found->second->content;
}

void LoadManager::ReloadThumbnails() {
  std::vector<ThumbnailPtr> handlers;
  for (auto& [id, handler] : thumbnailHandlers_)
    handlers.push_back(handler);
  // The content stays shown until the new one has arrived; its version then changes.
  for (const ThumbnailPtr& handler : handlers)
    StartRoutine(LoadThumbnailRoutine(handler));
}

bool LoadManager::ThumbnailsLoading() const {
  for (const auto& [id, handler] : thumbnailHandlers_)
    if (!handler->loaded) return true;
  return false;
}

Routine LoadManager::LoadThumbnailRoutine(ThumbnailPtr handler) {
  std::string errorMessage;
  try {
    co_await LoadThumbnailSteps(handler, errorMessage);
  } catch (const std::exception& e) {
    errorMessage = std::string("Unexpected error while loading the thumbnail: ") + e.what();
  } catch (...) {
    errorMessage = "Unexpected error while loading the thumbnail";
  }
  if (handler->refCount <= 0 || errorMessage.empty()) co_return;
  if (handler->loaded) {
    // A reload that failed keeps the thumbnail shown so far.
    Log::Warning("[LoadManager] Thumbnail of " + handler->levelId +
                 " was not reloaded: " + errorMessage);
    co_return;
  }
  ThumbnailFinished(handler, errorMessage);
}

Routine LoadManager::LoadThumbnailSteps(ThumbnailPtr handler, std::string& errorMessage) {
  const HeldContent held = HoldContent();
  ContentService* content = held.Get();
  if (!content) {
    errorMessage = "No content service";
    co_return;
  }
  // The map and the level file at once; both are read (and the map decoded) on the content
  // service's threads. A service replaced meanwhile took its operations with it: the thumbnail
  // fails (the cell asks again later, from the new one) and nothing is given back to it.
  ContentOperationPtr map = content->LoadImage(level_file::ThumbnailAddress(handler->assetPath));
  ContentOperationPtr file = content->LoadBytes(level_file::LevelFileAddress(handler->assetPath));
  co_await WaitUntil([&] { return (map->IsDone() && file->IsDone()) || !held.Get(); });
  if (!held.Get()) {
    errorMessage = kThumbnailServiceReplaced;
    co_return;
  }
  std::shared_ptr<const ContentImage> mapImage =
      map->Succeeded() && UsableMap(map->Image()) ? map->SharedImage() : nullptr;
  content->Release(map);
  if (!file->Succeeded() || !file->Bytes()) {
    errorMessage = "Failed to load bytes.bytes file: " + file->Error();
    content->Release(file);
    co_return;
  }
  if (handler->refCount <= 0) {
    content->Release(file);
    co_return;
  }
  // Without fills a map needs only the picture's size: no parse.
  ThumbnailRegions sizeOnly;
  if (mapImage && !handler->wantColours && ReadPictureSize(file->Bytes(), sizeOnly)) {
    content->Release(file);
    handler->content.map = mapImage;
    handler->content.regions = std::make_shared<const ThumbnailRegions>(std::move(sizeOnly));
    if (!ThumbnailDrawSlot()) co_await WaitUntil([this] { return ThumbnailDrawSlot(); });
    if (handler->refCount > 0) FinishLoadedThumbnail(handler);
    co_return;
  }
  // Content made before thumbnails existed (or a user's level without one) still gets its
  // thumbnail, drawn from the level file on the worker.
  auto worker = std::make_shared<ThumbnailWorker>(file->SharedBytes(), !mapImage);
  worker->StartWorker();
  co_await WaitUntil([&worker] { return worker->Stopped(); });
  if (!held.Get()) {
    errorMessage = kThumbnailServiceReplaced;
    co_return;
  }
  content->Release(file);
  if (worker->Failed()) {
    errorMessage = "Failed to parse bytes.bytes file: " + worker->Error();
    co_return;
  }
  if (handler->refCount <= 0) co_return;
  handler->content.map = mapImage ? mapImage : worker->map;
  handler->content.regions = worker->regions;
  if (!ThumbnailDrawSlot()) co_await WaitUntil([this] { return ThumbnailDrawSlot(); });
  if (handler->refCount > 0) FinishLoadedThumbnail(handler);
}

bool LoadManager::ThumbnailDrawSlot() {
  const std::int64_t frame = GetEngine().Time().frameCount;
  if (frame != thumbnailFrame_) {
    thumbnailFrame_ = frame;
    thumbnailFrameSpent_ = {};
  }
  return thumbnailFrameSpent_ < kThumbnailDrawsPerFrame;
}

void LoadManager::FinishLoadedThumbnail(const ThumbnailPtr& handler) {
  const auto start = std::chrono::steady_clock::now();
  ThumbnailFinished(handler, {});
  thumbnailFrameSpent_ += std::chrono::steady_clock::now() - start;
}

void LoadManager::NeedThumbnailColours(const std::string& levelId) {
  auto found = thumbnailHandlers_.find(levelId);
  if (found == thumbnailHandlers_.end()) return;
  ThumbnailPtr handler = found->second;
  handler->wantColours = true;
  if (!handler->loaded || handler->content.HasColours() || handler->coloursLoading) return;
  if (std::shared_ptr<const LevelFileData> file = ShareLevelFileData(levelId)) {
    handler->content.regions =
        std::make_shared<const ThumbnailRegions>(ThumbnailRegions::From(*file));
    ++handler->content.version;
    return;
  }
  handler->coloursLoading = true;
  StartRoutine(LoadThumbnailColours(handler));
}

Routine LoadManager::LoadThumbnailColours(ThumbnailPtr handler) {
  const HeldContent held = HoldContent();
  ContentService* content = held.Get();
  if (!content) co_return;
  ContentOperationPtr file = content->LoadBytes(level_file::LevelFileAddress(handler->assetPath));
  co_await WaitUntil([&] { return file->IsDone() || !held.Get(); });
  if (!held.Get()) {
    handler->coloursLoading = false;
    co_return;
  }
  if (!file->Succeeded() || !file->Bytes() || handler->refCount <= 0) {
    if (!file->Succeeded())
      Log::Warning("[LoadManager] Thumbnail colours of " + handler->levelId +
                   " did not load: " + file->Error());
    content->Release(file);
    handler->coloursLoading = false;
    co_return;
  }
  auto worker = std::make_shared<ThumbnailWorker>(file->SharedBytes(), false);
  worker->StartWorker();
  co_await WaitUntil([&worker] { return worker->Stopped(); });
  if (held.Get()) content->Release(file);
  handler->coloursLoading = false;
  if (worker->Failed()) {
    Log::Warning("[LoadManager] Thumbnail colours of " + handler->levelId +
                 " did not load: " + worker->Error());
    co_return;
  }
  if (handler->refCount <= 0) co_return;
  handler->content.regions = worker->regions;
  ++handler->content.version;
}

void LoadManager::ThumbnailFinished(const ThumbnailPtr& handler, const std::string& errorMessage) {
  const bool success = errorMessage.empty();
  if (success) {
    handler->loaded = true;
    ++handler->content.version;
  } else {
    Log::Error("[LoadManager] Error loading thumbnail: Id " + handler->levelId + ", AssetPath " +
               handler->assetPath + ", Error: " + errorMessage);
    auto found = thumbnailHandlers_.find(handler->levelId);
    if (found != thumbnailHandlers_.end() && found->second == handler)
      thumbnailHandlers_.erase(found);
  }
  std::vector<LoadComplete> callbacks = std::move(handler->loadCompleteCallbacks);
  handler->loadCompleteCallbacks.clear();
  for (const LoadComplete& callback : callbacks)
    if (callback) callback(handler->levelId, success);
}

}  // namespace tintaro
