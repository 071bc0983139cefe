/*
 * Shows one level in a popup: OnShowing checks the input, chooses the buttons from the level's
 * state, sets the title and requests the preview. The preview is either ready at once or arrives
 * through OnLoadManagerFinished, and both paths draw it with SetPictureImage. levelData stands for
 * the level being held; ReleaseLevel gives it back and clears the pointer, so calling it again
 * does nothing.
 */
#include "coloring/select_level_popup.h"

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/load_manager.h"
#include "coloring/picture_creator.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

// Showing and hiding.
void SelectLevelPopup::OnShowing(const Payload& inData) {
  Popup::OnShowing(inData);
  ReleaseLevel();  // a level still held from an earlier opening
  // The size and types are checked before any cast, because std::any_cast throws on a wrong type.
  // A null level is refused as well, and levelData then stays null.
  if (inData.size() < 2 || inData[0].type() != typeid(LevelData*) ||
      inData[1].type() != typeid(bool) || !std::any_cast<LevelData*>(inData[0])) {
    Log::Error("[SelectLevelPopup] Expected [LevelData*, bool] as the popup's input.");
    return;
  }
  levelData = std::any_cast<LevelData*>(inData[0]);
  const bool isLocked = std::any_cast<bool>(inData[1]);
  bool completed = false, started = false;
  if (!isLocked) {
    const LevelSaveData* save = levelData->LevelSaveData();
    completed = save && save->isCompleted;
    GameManager* gameManager = GameManager::Instance();
    started = !completed && gameManager && gameManager->IsLevelPlaying(levelData->Id());
  }
  // A locked level shows only the unlock button, a completed one delete and restart, and one in
  // play continue, delete and restart. An unlocked level that is neither shows none of the four.
  SetActive(continueButton, started);
  SetActive(deleteButton, completed || started);
  SetActive(restartButton, completed || started);
  SetActive(unlockButton, isLocked);
  if (isLocked && unlockAmountText)
    unlockAmountText->SetText(std::to_string(levelData->coinsToUnlock));
  ShowTitle();
  LoadPreview();
  GetEngine().Services().Analytics().LogEvent(
      kSelectContentEvent,
      {{kContentIdParameter, levelData->Id()}, {kContentTypeParameter, "level"}});
}

void SelectLevelPopup::OnHiding(bool cancelled) {
  Popup::OnHiding(cancelled);
  ReleaseLevel();
}

void SelectLevelPopup::OnDestroy() {
  // ReleaseLevel asks for the manager's instance, so it is called only while one exists; the
  // pointer is cleared either way.
  if (LoadManager::Exists()) ReleaseLevel();
  levelData = nullptr;
  Popup::OnDestroy();
}

// The preview.
void SelectLevelPopup::LoadPreview() {
  const std::string& id = levelData->Id();
  Log::Info("尝试加载缩略图关卡: " + id);
  LoadManager* loadManager = LoadManager::Instance();
  if (!loadManager) return;
  // The callback may run after the popup is gone, so it holds a Ref and does nothing when that
  // yields null.
  Ref<SelectLevelPopup> self(this);
  const bool loading =
      loadManager->LoadLevel(*levelData, [self](const std::string& levelId, bool success) {
        if (SelectLevelPopup* popup = self.Get()) popup->OnLoadManagerFinished(levelId, success);
      });
  if (loading) {
    Log::Info("缩略图关卡 " + id + " 正在加载");
    SetActive(loadingIndicator, true);
  } else {
    Log::Info("缩略图关卡 " + id + " 已加载，直接设置图片");
    SetPictureImage();
    SetActive(loadingIndicator, false);
  }
}

void SelectLevelPopup::OnLoadManagerFinished(const std::string& levelId, bool success) {
  // The popup may have closed or moved on to another level while this one loaded, so results for a
  // different id are ignored.
  if (!success || !levelData || levelId != levelData->Id()) return;
  SetActive(loadingIndicator, false);
  SetPictureImage();
}

void SelectLevelPopup::SetPictureImage() {
  const LevelFileData* data = levelData ? levelData->LevelFileData() : nullptr;
  if (!data || !pictureContainer || !pictureCreator || data->imageWidth <= 0 ||
      data->imageHeight <= 0)
    return;
  const float w = static_cast<float>(data->imageWidth);
  const float h = static_cast<float>(data->imageHeight);
  // The longer side gets containerSize and the other shrinks in proportion: a 1000 x 500 picture
  // with containerSize 400 gets a frame of 400 x 200. The size check above keeps zero out of these
  // divisions.
  const Vec2 frame{containerSize * (h > w ? w / h : 1), containerSize * (w > h ? h / w : 1)};
  pictureContainer->SetSizeDelta(frame);
  PictureCreator::Fit(pictureCreator->RectT(), frame, data->imageWidth, data->imageHeight);
  pictureCreator->Setup(levelData->Id(), nullptr, 2);
}

void SelectLevelPopup::ReleaseLevel() {
  if (!levelData) return;
  // Balances the LoadLevel call in LoadPreview. The id is read from levelData, so the pointer is
  // cleared afterwards.
  if (LoadManager* loadManager = LoadManager::Instance())
    loadManager->ReleaseLevel(levelData->Id());
  levelData = nullptr;
}

// Levels carry no name of their own, so the title is the category the level belongs to.
void SelectLevelPopup::ShowTitle() {
  if (!titleText) return;
  // The search does not stop at a match, so a level listed in several categories gets the name of
  // the last one; a level in none gets an empty title.
  std::string title;
  if (GameManager* gameManager = GameManager::Instance())
    for (const CategoryData& category : gameManager->categories)
      for (const auto& level : category.levels)
        if (level.get() == levelData) title = category.displayName;
  titleText->SetText(title);
}

void SelectLevelPopup::SetActive(SceneObject* object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace tintaro
