#include "coloring/level_list_item.h"

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/load_manager.h"
#include "coloring/picture_creator.h"
#include "platform/content_service.h"
#include "platform/log.h"
#include "platform/services.h"

namespace tintaro {

bool LevelContentReachable(const Engine& engine) {
  const ContentService* service = engine.Services().content.get();
  return service && service->IsContentReachable();
}

void LevelListItem::Awake() {
  ClickableListItem::Awake();
  // Only an active button is found; a cell made while it is hidden has none to show.
  NetretryButton = GetEngine().FindObject("NetretryButton");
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
  Release();
  if (!level) return;
  UpdateBadges(*level);
  levelId = level->Id();
  if (!CheckConnectivity()) return;
  Log::Info("尝试加载关卡: " + *levelId);
  LoadManager* loadManager = LoadManager::Instance();
  if (!loadManager) return;
  ReleaseHeldReference();
  Ref<LevelListItem> self(this);
  heldLevelId_ = *levelId;
  const bool loading =
      loadManager->LoadLevel(*level, [self](const std::string& loadedId, bool success) {
        if (LevelListItem* item = self.Get()) item->OnLoadManagerFinished(loadedId, success);
      });
  if (loading) {
    Log::Info("关卡 " + *levelId + " 正在加载");
    if (pictureCreator) pictureCreator->Clear();
    SetActive(loadingIndicator, true);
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
  if (pictureCreator) pictureCreator->RefreshImages();
  SetActive(loadingIndicator, false);
  // The badges follow too: a refresh comes after a level was played, completed, unlocked or
  // deleted, and a cell that stays in view would otherwise keep showing the old state.
  if (LevelContentReachable(GetEngine())) ShowBadges(*level);
}

void LevelListItem::Removed() {
  Release();
}

void LevelListItem::OnLoadManagerFinished(const std::string& loadedLevelId, bool success) {
  if (!CheckConnectivity() || !success || !levelId || loadedLevelId != *levelId) return;
  SetActive(loadingIndicator, false);
  SetPictureImage();
}

// Steps.
void LevelListItem::Release() {
  if (LevelContentReachable(GetEngine())) {
    ReleaseHeldReference();
    if (levelId) {
      levelId.reset();
      SetActive(loadingIndicator, false);
    }
  } else {
    // The reference is kept while offline: the cell still owes it, and gives it back on its next
    // release while online or when it is destroyed.
    SetActive(loadingIndicator, true);
    if (pictureCreator) pictureCreator->Clear();
  }
}

void LevelListItem::ReleaseHeldReference() {
  if (!heldLevelId_) return;
  if (LoadManager* loadManager = LoadManager::Instance()) loadManager->ReleaseLevel(*heldLevelId_);
  heldLevelId_.reset();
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
  if (LevelContentReachable(GetEngine())) {
    ShowBadges(level);
    SetActive(loadingIndicator, false);
  } else {
    SetActive(loadingIndicator, true);
    if (pictureCreator) pictureCreator->Clear();
  }
}

bool LevelListItem::CheckConnectivity() {
  if (LevelContentReachable(GetEngine())) return true;
  Log::Error("设备未连接到互联网，无法加载关卡");
  if (pictureCreator) pictureCreator->Clear();
  if (SceneObject* button = NetretryButton.Get()) button->SetActive(true);
  return false;
}

void LevelListItem::SetPictureImage() {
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

void LevelListItem::SetActive(SceneObject* object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace tintaro
