#include "coloring/level_list_item.h"

#include <algorithm>
#include <cmath>

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_file_format.h"
#include "coloring/level_thumbnail.h"
#include "coloring/load_manager.h"
#include "coloring/picture_creator.h"
#include "platform/content_service.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

bool LevelContentReachable(const Engine& engine) {
  const ContentService* service = engine.Services().content.get();
  return service && service->IsContentReachable();
}

bool LevelContentReachable(const Engine& engine, const std::string& assetPath) {
  const ContentService* service = engine.Services().content.get();
  return service && service->IsAddressReachable(level_file::LevelFileAddress(assetPath));
}

void LevelListItem::Awake() {
  ClickableListItem::Awake();
  // Only an active button is found; a cell made while it is hidden has none to show.
  NetretryButton = GetEngine().FindObject("NetretryButton");
  if (failedRetryButton) {
    Ref<LevelListItem> self(this);
    failedRetryButton->onClick += [self] {
      if (LevelListItem* item = self.Get()) item->RetryNow();
    };
  }
}

void LevelListItem::OnDestroy() {
  if (LoadManager::Exists()) ReleaseHeldReference();
  heldLevelId_.reset();
  levelId.reset();
  ClickableListItem::OnDestroy();
}

// Item operations.
void LevelListItem::Initialize(LevelData* const& level) {
  if (level) Log::Info("LevelData ID: " + level->Id());
}

void LevelListItem::Setup(LevelData* const& level) {
  if (!level || !levelId || level->Id() != *levelId) {
    retryWait_ = 0;
    failed_ = false;
  }
  retryAt_ = -1;
  Release();
  level_ = level;
  if (!level) return;
  assetPath_ = level->AssetPath();
  UpdateBadges(*level);
  levelId = level->Id();
  if (!CheckConnectivity()) return;
  Log::Info("尝试加载关卡: " + *levelId);
  LoadManager* loadManager = LoadManager::Instance();
  if (!loadManager) return;
  ReleaseHeldReference();
  Ref<LevelListItem> self(this);
  heldLevelId_ = *levelId;
  LoadComplete done = [self](const std::string& loadedId, bool success) {
    if (LevelListItem* item = self.Get()) item->OnLoadManagerFinished(loadedId, success);
  };
  const bool loading = UsesThumbnail()
                           ? loadManager->LoadThumbnail(*level, std::move(done), HasFills(*level))
                           : loadManager->LoadLevel(*level, std::move(done));
  if (loading) {
    Log::Info("关卡 " + *levelId + " 正在加载");
    ClearPicture();
    SetActive(loadingIndicator, !failed_);
  } else {
    SetActive(loadingIndicator, false);
    Log::Info("关卡 " + *levelId + " 已加载，设置图片");
    SetPictureImage();
  }
}

void LevelListItem::Refresh(LevelData* const& level) {
  if (!level) return;
  if (!levelId || level->Id() != *levelId) {
    Setup(level);
    return;
  }
  if (UsesThumbnail())
    DrawThumbnail();
  else if (pictureCreator)
    pictureCreator->RefreshImages();
  SetActive(loadingIndicator, false);
  // The badges follow too: a refresh comes after a level was played, completed, unlocked or
  // deleted, and a cell that stays in view would otherwise keep showing the old state.
  if (Reachable()) ShowBadges(*level);
}

void LevelListItem::Removed() {
  failed_ = false;
  Release();
}

void LevelListItem::RetryNow() {
  if (!level_ || !failed_) return;
  failed_ = false;
  retryWait_ = 0;
  Retry();
}

void LevelListItem::Retry() {
  Log::Info("Retrying the content of level " + level_->Id());
  LevelData* const level = level_;  // Setup takes a reference, and its release clears level_
  Setup(level);
}

void LevelListItem::ShowFailure() {
  const bool shown = failed_ && level_ && Reachable();
  SetActive(failedIndicator, shown);
  if (shown) SetActive(loadingIndicator, false);
}

void LevelListItem::OnLoadManagerFinished(const std::string& loadedLevelId, bool success) {
  if (!levelId || loadedLevelId != *levelId) return;
  if (!success) {
    // A failed thumbnail is dropped by the load manager: this cell holds no reference any more.
    if (UsesThumbnail() && heldLevelId_ == loadedLevelId) heldLevelId_.reset();
    retryWait_ = retryWait_ == 0 ? kFirstRetry : std::min(retryWait_ * 2, kLongestRetry);
    retryAt_ = GetEngine().Time().unscaledTime + retryWait_;
    // Not loading any more: while the content is reachable the cell says it cannot show the
    // picture (offline, the loading indicator and the screen's retry button stay).
    failed_ = true;
    ShowFailure();
    return;
  }
  retryWait_ = 0;
  failed_ = false;
  ShowFailure();
  if (!CheckConnectivity()) return;
  SetActive(loadingIndicator, false);
  SetPictureImage();
}

// Steps.
void LevelListItem::Release() {
  if (Reachable()) {
    ReleaseHeldReference();
    if (levelId) {
      levelId.reset();
      level_ = nullptr;
      SetActive(loadingIndicator, false);
    }
  } else {
    // The reference is kept while offline: the cell still owes it, and gives it back on its next
    // release while online or when it is destroyed.
    SetActive(loadingIndicator, true);
    ClearPicture();
  }
  ShowFailure();
}

void LevelListItem::ReleaseHeldReference() {
  if (!heldLevelId_) return;
  if (LoadManager* loadManager = LoadManager::Instance()) {
    if (UsesThumbnail())
      loadManager->ReleaseThumbnail(*heldLevelId_);
    else
      loadManager->ReleaseLevel(*heldLevelId_);
  }
  heldLevelId_.reset();
}

bool LevelListItem::Reachable() const {
  return assetPath_.empty() ? LevelContentReachable(GetEngine())
                            : LevelContentReachable(GetEngine(), assetPath_);
}

bool LevelListItem::HasFills(LevelData& level) {
  GameManager* gameManager = GameManager::Exists() ? GameManager::Instance() : nullptr;
  return gameManager && !gameManager->GetLevelSaveData(level.Id()).coloredRegions.Empty();
}

void LevelListItem::ShowBadges(LevelData& level) {
  LevelSaveData* save = level.LevelSaveData();
  const bool locked = level.locked && !(save && save->isUnlocked);
  GameManager* gameManager = GameManager::Exists() ? GameManager::Instance() : nullptr;
  const bool started = gameManager && gameManager->IsLevelPlaying(level.Id());
  const bool completed = save && save->isCompleted;
  SetActive(completedIndicator, completed);
  SetActive(playedIndicator, started && !completed);
  SetActive(lockedIndicator, locked);
  SetActive(coinCostContainer, locked);
  if (coinCostText) coinCostText->SetText(std::to_string(level.coinsToUnlock));
}

void LevelListItem::UpdateBadges(LevelData& level) {
  if (Reachable()) {
    ShowBadges(level);
    SetActive(loadingIndicator, false);
  } else {
    SetActive(loadingIndicator, true);
    ClearPicture();
  }
  ShowFailure();
}

bool LevelListItem::CheckConnectivity() {
  if (Reachable()) return true;
  Log::Error("设备未连接到互联网，无法加载关卡");
  ClearPicture();
  if (SceneObject* button = NetretryButton.Get()) button->SetActive(true);
  return false;
}

void LevelListItem::SetPictureImage() {
  if (UsesThumbnail()) {
    DrawThumbnail();
    return;
  }
  if (!pictureCreator || !levelId) return;
  LoadManager* loadManager = LoadManager::Instance();
  const LevelFileData* data = loadManager ? loadManager->GetLevelFileData(*levelId) : nullptr;
  if (!data) return;
  RectTransform& rect = pictureCreator->RectT();
  const RectTransform* frame = rect.ParentRect();
  PictureCreator::Fit(rect, frame ? frame->Size() : rect.Size(), data->imageWidth,
                      data->imageHeight);
  pictureCreator->Setup(*levelId, nullptr, 2);
}

void LevelListItem::DrawThumbnail() {
  if (!thumbnailImage || !levelId) return;
  LoadManager* loadManager = LoadManager::Instance();
  const LevelThumbnailContent* thumbnail =
      loadManager ? loadManager->GetThumbnail(*levelId) : nullptr;
  if (!thumbnail || !thumbnail->map || !thumbnail->regions) return;
  const LevelSaveData* save = nullptr;
  if (GameManager::Exists())
    if (GameManager* gameManager = GameManager::Instance())
      save = &gameManager->GetLevelSaveData(*levelId);
  const bool filled = save && !save->coloredRegions.Empty();
  // Fills need the region colours, which a thumbnail loaded before any fill has not read yet;
  // until they arrive it is drawn unfilled. Asking may replace the thumbnail's regions at once (the
  // level is loaded), so they are taken only after it, and held while they are drawn.
  if (filled && !thumbnail->HasColours()) loadManager->NeedThumbnailColours(*levelId);
  const std::shared_ptr<const ThumbnailRegions> heldRegions = thumbnail->regions;
  const auto heldMap = thumbnail->map;
  if (!heldRegions || !heldMap) return;
  const ThumbnailRegions& regions = *heldRegions;
  RectTransform& rect = thumbnailImage->RectT();
  const RectTransform* frame = rect.ParentRect();
  if (!frame || regions.imageWidth <= 0 || regions.imageHeight <= 0) return;
  // The fitting rule in the frame, then the picture composed at the pixels it covers on screen.
  const float scale =
      PictureCreator::Fit(rect, frame->Size(), regions.imageWidth, regions.imageHeight);
  const Rect onScreen = frame->WorldRect();
  drawnFrameWidth_ = onScreen.width;
  drawnFrameHeight_ = onScreen.height;
  const float pixelsPerUnit = frame->Size().x > 0 ? onScreen.width / frame->Size().x : 1.0f;
  int width = 1, height = 1;
  ThumbnailComposeSize(*heldMap, regions.imageWidth * scale * pixelsPerUnit,
                       regions.imageHeight * scale * pixelsPerUnit, width, height);
  static const std::vector<int> kNone;
  drawnVersion_ = thumbnail->version;
  if (heldMap->Empty()) return;
  // Composed straight into the texture's pixels (the size is within the map's). Once drawn they
  // live on the GPU only: a new composition writes every pixel again.
  if (!thumbnailTexture_ || thumbnailTexture_->Width() != width ||
      thumbnailTexture_->Height() != height) {
    thumbnailTexture_ = std::make_shared<PixelTexture>(width, height);
    thumbnailTexture_->releaseAfterUpload = true;
  }
  ComposeThumbnailInto(*heldMap, regions, filled ? save->coloredRegions.Ids() : kNone, width,
                       height, thumbnailTexture_->MutablePixels());
  thumbnailTexture_->MarkChanged();
  thumbnailImage->SetTexture(thumbnailTexture_);
  thumbnailImage->SetEnabled(true);
  drawnLevelId_ = *levelId;
}

void LevelListItem::ClearPicture() {
  if (pictureCreator) pictureCreator->Clear();
  if (thumbnailImage) {
    thumbnailImage->SetEnabled(false);
    thumbnailImage->SetTexture(nullptr);
  }
  thumbnailTexture_.reset();
  drawnLevelId_.clear();
  drawnFrameWidth_ = drawnFrameHeight_ = 0;
}

void LevelListItem::LateUpdate() {
  if (retryAt_ >= 0 && level_ && GetEngine().Time().unscaledTime >= retryAt_ && Reachable()) {
    Retry();
    return;
  }
  if (!thumbnailImage || !thumbnailTexture_ || drawnLevelId_.empty()) return;
  const RectTransform* frame = thumbnailImage->RectT().ParentRect();
  if (!frame) return;
  const Rect onScreen = frame->WorldRect();
  LoadManager* loadManager = LoadManager::Exists() ? LoadManager::Instance() : nullptr;
  const LevelThumbnailContent* thumbnail =
      loadManager ? loadManager->GetThumbnail(drawnLevelId_) : nullptr;
  // Drawn again when the cell's size on screen changed, the region colours arrived or the GPU
  // lost the only copy of the picture.
  if (std::abs(onScreen.width - drawnFrameWidth_) >= 1 ||
      std::abs(onScreen.height - drawnFrameHeight_) >= 1 ||
      (thumbnail && thumbnail->version != drawnVersion_) || thumbnailTexture_->PixelsLost())
    DrawThumbnail();
}

int LevelListItem::ThumbnailWidth() const {
  return thumbnailTexture_ ? thumbnailTexture_->Width() : 0;
}

int LevelListItem::ThumbnailHeight() const {
  return thumbnailTexture_ ? thumbnailTexture_->Height() : 0;
}

void LevelListItem::SetActive(SceneObject* object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace tintaro
