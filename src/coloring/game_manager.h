// The picture game's manager: holds the authored catalogue, decides what picking a level does
// (start it, or ask first when it is locked or has progress), starts levels, applies the colouring
// rule to taps, pays each level's completion award once, unlocks levels for coins, deletes
// progress, lists the player's works and keeps all progress in the save section "game_manager".
// Level events go out on the game event bus. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "coloring/level_data.h"
#include "coloring/region_grid.h"
#include "foundation/save_manager.h"
#include "platform/callback.h"
#include "platform/payload.h"

namespace tintaro {

// A set of level ids that iterates in insertion order.
class OrderedStringSet {
 public:
  // False when the id was present already.
  bool Add(const std::string& id);
  bool Contains(const std::string& id) const { return members_.contains(id); }
  std::size_t Size() const { return order_.size(); }
  const std::vector<std::string>& Ids() const { return order_; }

 private:
  std::vector<std::string> order_;
  std::unordered_set<std::string> members_;
};

class GameManager : public SaveableManager<GameManager>, public ILevelProgressStore {
 public:
  // Authored.
  std::vector<CategoryData> categories;
  bool awardHints = false;        // a first completion also gives one hint
  bool isLevelsReversed = false;  // levels within each category in reversed order
  // Raised by OnSimulateLevelButtonClick; its usual listener is SimulateLevelClick.
  CallbackList<void(int categoryIndex, int levelIndex)> onSimulateLevelClick;

  // Catalogue.
  std::vector<CategoryData>& Categories() { return categories; }
  // Every level of every category in catalogue order; orders the categories on first use.
  const std::vector<LevelData*>& AllLevels();
  // Flips isLevelsReversed and orders the categories again.
  void ToggleLevelOrder();
  // Adds a level to the first category marked playerMade, puts the lists in order again and sends
  // "LevelAdded" with [LevelData*]. Null (with an error logged) when there is no such category or
  // the id is taken. The category must exist from the start: views hold its list.
  LevelData* AddPlayerLevel(std::shared_ptr<LevelData> level);
  // Grows each time the level lists are put in order (they are reordered in place), so views
  // holding a copy of a list can tell that it changed.
  std::uint64_t LevelOrderVersion() const { return levelOrderVersion_; }

  // Playing.
  // The level being played, or null.
  LevelData* ActiveLevelData() const { return activeLevelData_; }
  // The player picked a level: starts it, or asks through the popup "level_selected" with
  // [LevelData*, bool needsUnlock] when it is locked or has progress.
  void LevelSelected(LevelData* levelData);
  // Makes the level active, loads its content, sends "LevelLoading" or "LevelLoadFinished" and
  // shows the screen "game".
  void StartLevel(LevelData* levelData);
  // Applies a tap at picture pixel (x, y) with the selected palette index. True when it coloured a
  // region; then also whether it completed the level and which awards it paid.
  bool TryColorRegion(int x, int y, int colorIndex, bool& levelCompleted, bool& hintAwarded,
                      bool& coinsAwarded);
  // The region under the pixel in the active level's content, or null (also for the screen's
  // answer to a tap that colours nothing).
  const Region* GetRegionAt(const LevelFileData& data, int x, int y);

  // Progress.
  // The progress record of an id, created (without progress) on first request; never null.
  LevelSaveData& GetLevelSaveData(const std::string& levelId) override;
  // The id has progress (started or completed).
  bool IsLevelPlaying(const std::string& levelId) const;
  // The player's own pictures not started yet, newest first; then completed levels in catalogue
  // order, then started-but-unfinished ones in catalogue order.
  void GetMyWorksLevelDatas(std::vector<LevelData*>& myWorksLeveDatas);
  // Category display name to the number of its completed levels.
  std::map<std::string, int> GetCompletedLevelsPerCategory();

  // A hint was spent on the level.
  void HintUsed(const std::string& levelId);
  int HintsUsed(const std::string& levelId) const;
  // Ids of the levels with progress, in the order they were first played (the order they are
  // saved in), and of the unlocked and awarded levels.
  std::vector<std::string> PlayedLevelIds() const;
  const OrderedStringSet& UnlockedLevels() const { return unlockedLevels; }
  const OrderedStringSet& AwardedLevels() const { return awardedLevels; }

  // Progress merged from the player's other devices; it only ever adds. Regions not coloured here
  // are coloured after the ones that are (the fill order stays), completed, unlocked and awarded
  // are set when given, hints used rise to `hintsUsed`. The level being played is left as it is
  // (its picture is on screen); the next merge after it closes brings it. Sends the level events
  // a local change would (played, completed, unlocked) so that lists refresh.
  void MergeLevelProgress(const std::string& levelId, const std::vector<int>& coloredRegions,
                          bool completed, bool unlocked, bool awarded, int hintsUsed);

  // Simulated level clicks (for authored buttons and scripted play).
  void OnSimulateLevelButtonClick(int categoryIndex, int levelIndex);
  // The usual listener of onSimulateLevelClick: LevelSelected of that level, after checking both
  // indices.
  void SimulateLevelClick(int categoryIndex, int levelIndex);

  // Save section.
  std::string SaveId() const override { return "game_manager"; }
  // {"levels":[{"key":"L1","data":{"colored_regions":"2;0","is_completed":false}}],
  //  "awarded":"L2","unlocked":"L3"}
  JsonValue Save() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void LoadSaveData(bool exists, const JsonValue& saveData) override;

 private:
  // Hints spent per level, a section of its own ("level_hints") beside "game_manager", whose
  // format stays as it is: {"L1":2}.
  class HintsSection : public SaveableObject {
   public:
    std::map<std::string, int> used;
    std::string SaveId() const override { return "level_hints"; }
    int SaveVersion() const override { return 1; }
    JsonValue Save() override;
  };

  // Progress records by level id. Records keep their address for as long as they are stored;
  // `order` remembers when an id was added, so that the section lists levels in that order.
  struct StoredRecord {
    std::unique_ptr<LevelSaveData> record;
    std::uint64_t order = 0;
  };
  using RecordMap = std::unordered_map<std::string, StoredRecord>;

  void UpdateLevelOrder();
  std::uint64_t levelOrderVersion_ = 0;
  void OnLevelLoaded(const std::string& levelId, bool success);
  // Forgets saved region ids the loaded level does not have (a damaged or edited save).
  void DropUnknownRegions(LevelData& level);
  void DeleteLevelSaveData(LevelData& levelData);
  void UnlockLevel(LevelData& levelData);
  void OnLevelSelectedPopupClosed(LevelData* levelData, bool cancelled, const Payload& outData);
  void OnSwitchingScreens(const std::string& fromScreen, const std::string& toScreen);
  void ReleaseLevel();
  // Moves the record of `id` to the played ones (first fill); true when it was not played before.
  bool MarkPlayed(const std::string& id);
  void SendLevelEvent(const char* eventId, const Payload& data);
  static std::string SaveHashSetValues(const OrderedStringSet& set);
  static void LoadHastSetValues(const std::string& text, OrderedStringSet& set);

  bool allLevelsBuilt_ = false;
  std::vector<LevelData*> allLevels;
  RecordMap levelSaveDatas;        // levels without progress; never saved
  RecordMap playedLevelSaveDatas;  // levels with progress (completed ones too); saved
  std::uint64_t nextRecordOrder_ = 0;
  // Records taken out of the maps by a progress delete. Whoever still holds one (a list item, the
  // popup) keeps a valid, empty record instead of a dangling reference.
  std::vector<std::unique_ptr<LevelSaveData>> retiredSaveDatas_;
  OrderedStringSet unlockedLevels;
  OrderedStringSet awardedLevels;
  HintsSection hints_;
  LevelData* activeLevelData_ = nullptr;

  // The hit-test grid of the active level's content, and the content it was built from (held so
  // that new content loaded for the same id can never be mistaken for it).
  std::shared_ptr<const LevelFileData> gridData_;
  RegionGrid grid_;
};

}  // namespace tintaro
