// A thumbnail cell of the library and My Works grids: holds one load reference on its level's
// content while it shows the level, draws the picture once the content is loaded, and shows the
// completed, started and locked badges with the unlock price. With a thumbnail image the cell
// holds only the level's thumbnail (its region map, LoadManager::LoadThumbnail) and draws it with
// the player's progress at the cell's pixel size; without one it draws the full level with its
// picture creator. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/clickable_list_item.h"

namespace tintaro {

class Button;
class LevelData;
class PictureCreator;
class PixelTexture;
class RawImage;

// Whether level content can be fetched now: the engine's content service says so (a local folder
// always, a remote host while the device has a network). False without a content service.
bool LevelContentReachable(const Engine& engine);
// The same for one level's content (`assetPath`): the player's own pictures are on the device.
bool LevelContentReachable(const Engine& engine, const std::string& assetPath);

class LevelListItem : public RecyclableListItem<LevelData*> {
 public:
  // Authored.
  PictureCreator* pictureCreator = nullptr;
  // Draws the thumbnail instead of the picture creator when set; sized inside its parent's
  // rectangle by the fitting rule.
  RawImage* thumbnailImage = nullptr;
  SceneObject* loadingIndicator = nullptr;
  // Shown instead of the loading indicator when the level's content failed to load although it
  // is reachable (a broken or missing level file, a host refusing it): the picture cannot be
  // shown, and a tap on its button (`failedRetryButton`, inside it) asks again at once.
  SceneObject* failedIndicator = nullptr;
  Button* failedRetryButton = nullptr;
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
  // Whether the shown level failed to load and the cell shows so (until a load succeeds).
  bool LoadFailed() const { return failed_; }
  // Asks for the shown level's content again now (the failed look's button).
  void RetryNow();

  // The level whose thumbnail is drawn, empty while none is (tests, the dump).
  const std::string& DrawnLevelId() const { return drawnLevelId_; }
  // The thumbnail's drawn size in pixels (0 x 0 while none is drawn), for tests and the dump.
  int ThumbnailWidth() const;
  int ThumbnailHeight() const;

 protected:
  // Looks up the retry button and wires the failed look's one.
  void Awake() override;
  // Draws the thumbnail again when the cell's size on screen changed, and asks again for content
  // that failed to load.
  void LateUpdate() override;
  // Gives back a reference the cell still holds.
  void OnDestroy() override;

 private:
  void Release();
  void UpdateBadges(LevelData& level);
  void ShowBadges(LevelData& level);
  bool CheckConnectivity();
  void SetPictureImage();
  void DrawThumbnail();
  void ClearPicture();
  bool UsesThumbnail() const { return thumbnailImage != nullptr; }
  // Whether the player has filled any region of the level.
  static bool HasFills(LevelData& level);
  static void SetActive(SceneObject* object, bool active);
  // Shows the failed look (and no loading indicator) when the load failed and the content is
  // reachable; hides it otherwise.
  void ShowFailure();

  void ReleaseHeldReference();
  // Sets the shown level up again (its content asked for anew).
  void Retry();
  // Whether the shown level's content can be fetched now.
  bool Reachable() const;

  std::optional<std::string> levelId;
  // The shown level (the list's entry) and its content's address, for reachability and retries.
  LevelData* level_ = nullptr;
  std::string assetPath_;
  // Content that failed to load (the content host down or unreachable) is asked for again while
  // the level is shown: after kFirstRetry seconds of game time, doubling up to kLongestRetry.
  // These quiet retries keep the failed look; only the player's retry shows the loading indicator.
  static constexpr double kFirstRetry = 2, kLongestRetry = 60;
  double retryAt_ = -1;
  double retryWait_ = 0;
  bool failed_ = false;
  Ref<SceneObject> NetretryButton;
  // Kept apart from levelId: a cell set up offline shows a level without holding its content, and
  // releasing levelId then would take away another holder's reference.
  std::optional<std::string> heldLevelId_;
  std::shared_ptr<PixelTexture> thumbnailTexture_;
  std::string drawnLevelId_;
  std::uint64_t drawnVersion_ = 0;
  float drawnFrameWidth_ = 0, drawnFrameHeight_ = 0;
};

}  // namespace tintaro
