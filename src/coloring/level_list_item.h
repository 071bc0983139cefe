// A thumbnail cell of the library and My Works grids: holds one load reference on its level's
// content while it shows the level, draws the picture once the content is loaded, and shows the
// completed, started and locked badges with the unlock price. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "foundation/clickable_list_item.h"

namespace tintaro {

class LevelData;
class PictureCreator;

// Whether level content can be fetched now: the engine's content service says so (a local folder
// always, a remote host while the device has a network). False without a content service.
bool LevelContentReachable(const Engine& engine);

class LevelListItem : public RecyclableListItem<LevelData*> {
 public:
  // Authored.
  PictureCreator* pictureCreator = nullptr;
  SceneObject* loadingIndicator = nullptr;
  SceneObject* completedIndicator = nullptr;
  SceneObject* playedIndicator = nullptr;
  SceneObject* lockedIndicator = nullptr;
  SceneObject* coinCostContainer = nullptr;
  Text* coinCostText = nullptr;

  // The level this cell shows.
  const std::optional<std::string>& LevelId() const { return levelId; }
  // The level this cell holds a load reference for (the shown one, or while offline an earlier
  // one not given back yet).
  const std::optional<std::string>& HeldLevelId() const { return heldLevelId_; }

  // RecyclableListItem.
  void Initialize(LevelData* const& level) override;
  void Setup(LevelData* const& level) override;
  void Refresh(LevelData* const& level) override;
  void Removed() override;

  void OnLoadManagerFinished(const std::string& loadedLevelId, bool success);

 protected:
  // Looks up the retry button.
  void Awake() override;
  // Gives back a reference the cell still holds.
  void OnDestroy() override;

 private:
  void Release();
  void UpdateBadges(LevelData& level);
  void ShowBadges(LevelData& level);
  bool CheckConnectivity();
  void SetPictureImage();
  static void SetActive(SceneObject* object, bool active);

  void ReleaseHeldReference();

  std::optional<std::string> levelId;
  Ref<SceneObject> NetretryButton;
  // Kept apart from levelId: a cell set up offline shows a level without holding its content, and
  // releasing levelId then would take away another holder's reference.
  std::optional<std::string> heldLevelId_;
};

}  // namespace tintaro
