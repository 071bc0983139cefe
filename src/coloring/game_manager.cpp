/*
 * Keeps the player's progress and carries a level from being picked through loading, colouring and
 * award to its release. StartLevel sets the active level, which the load callback, the taps and
 * ReleaseLevel then work on. A level's record waits in levelSaveDatas until its first region is
 * coloured, when MarkPlayed moves it to playedLevelSaveDatas; being in that second map is what
 * makes a level count as played and get saved. Unlocked and awarded ids live in sets of their own,
 * so they outlast deleted progress. Changes are announced as game events after the state has been
 * updated.
 */
#include "coloring/game_manager.h"

#include <algorithm>

#include "coloring/level_order.h"
#include "coloring/load_manager.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup_manager.h"
#include "foundation/screen_manager.h"
#include "platform/log.h"

namespace tintaro {
namespace {

constexpr const char* kGameScreenId = "game";
constexpr const char* kLevelSelectedPopupId = "level_selected";

// The action text a popup closed with: the first element of its output, as a string.
std::string PopupAction(const Payload& outData) {
  // The payload can hold the action as a string or as a character pointer, so both are tried. A
  // null pointer or another type gives an empty action, which matches no branch in
  // OnLevelSelectedPopupClosed.
  if (const auto* text = PayloadGet<std::string>(outData, 0)) return *text;
  if (const auto* text = PayloadGet<const char*>(outData, 0)) return *text ? *text : "";
  return {};
}

}  // namespace

// OrderedStringSet.

bool OrderedStringSet::Add(const std::string& id) {
  // The set answers membership and the vector keeps the order of first insertion. A duplicate
  // returns before either changes, which keeps the two in step.
  if (!members_.insert(id).second) return false;
  order_.push_back(id);
  return true;
}

// Catalogue.

const std::vector<LevelData*>& GameManager::AllLevels() {
  if (!allLevelsBuilt_) UpdateLevelOrder();
  return allLevels;
}

void GameManager::ToggleLevelOrder() {
  isLevelsReversed = !isLevelsReversed;
  UpdateLevelOrder();
}

void GameManager::UpdateLevelOrder() {
  allLevelsBuilt_ = true;
  ++levelOrderVersion_;
  // The list holds plain pointers to levels owned by the categories, so it has to be rebuilt
  // whenever their lists change.
  allLevels.clear();
  for (CategoryData& category : categories) {
    auto& levels = category.levels;
    if (isLevelsReversed) {
      std::reverse(levels.begin(), levels.end());
    } else {
      // Stable, so that levels with equal ids keep their authored order.
      std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
        return CompareLevelIds(a->Id(), b->Id()) < 0;
      });
    }
    for (const auto& level : levels)
      allLevels.push_back(level.get());
  }
}

// Playing.

void GameManager::LevelSelected(LevelData* levelData) {
  if (!levelData) return;
  // GetLevelSaveData copies the unlock from unlockedLevels into the record, so this also holds for
  // a record made by this very call.
  const bool needsUnlock = levelData->locked && !GetLevelSaveData(levelData->Id()).isUnlocked;
  // Only a level with nothing to ask about starts at once. A locked level, or one that already has
  // progress, goes through the popup, and needsUnlock tells it which case it has.
  if (!needsUnlock && !IsLevelPlaying(levelData->Id())) {
    StartLevel(levelData);
    return;
  }
  PopupManager* popups = PopupManager::Instance();
  if (!popups) return;
  // The popup may close after this manager is gone, so the callback tests the reference before
  // using it.
  Ref<GameManager> self(this);
  popups->Show(kLevelSelectedPopupId, Payload{levelData, needsUnlock},
               [self, levelData](bool cancelled, const Payload& outData) {
                 if (self) self->OnLevelSelectedPopupClosed(levelData, cancelled, outData);
               });
}

void GameManager::OnLevelSelectedPopupClosed(LevelData* levelData, bool cancelled,
                                             const Payload& outData) {
  if (cancelled) return;
  const std::string action = PopupAction(outData);
  if (action == "continue") {
    StartLevel(levelData);
  } else if (action == "delete") {
    DeleteLevelSaveData(*levelData);
  } else if (action == "restart") {
    // Progress is wiped before the start, so the level opens blank. awardedLevels is left alone,
    // so completing an already awarded level again pays nothing.
    DeleteLevelSaveData(*levelData);
    StartLevel(levelData);
  } else if (action == "unlock") {
    CurrencyManager* currencies = CurrencyManager::Instance();
    // The coins must be spent before the unlock. When TrySpend fails, or there is no currency
    // manager, the level stays locked and nothing starts.
    if (currencies && currencies->TrySpend("coins", levelData->coinsToUnlock)) {
      UnlockLevel(*levelData);
      StartLevel(levelData);
    }
  }
}

void GameManager::StartLevel(LevelData* levelData) {
  if (!levelData) return;
  // Comes before the new assignment because ReleaseLevel finds the level to release through
  // activeLevelData_.
  ReleaseLevel();
  // Set before the load is requested: OnLevelLoaded discards results for a level that is not the
  // active one.
  activeLevelData_ = levelData;
  const std::string id = levelData->Id();
  Log::Info("尝试加载关卡: " + id);

  // Stays false when LoadLevel has nothing to wait for, and also without a load manager; either
  // way OnLevelLoaded is then called directly below.
  bool pending = false;
  if (LoadManager* loader = LoadManager::Instance()) {
    Ref<GameManager> self(this);
    pending = loader->LoadLevel(*levelData, [self](const std::string& levelId, bool success) {
      if (self) self->OnLevelLoaded(levelId, success);
    });
  }
  if (pending) {
    Log::Info("关卡 " + id + " 正在加载");
    SendLevelEvent(GameEventManager::LevelLoadingEvent, {});
  } else {
    Log::Info("关卡 " + id + " 已加载，直接调用回调");
    OnLevelLoaded(id, true);
  }
  // The screen does not wait for the content; a pending load reports later through
  // LevelLoadFinishedEvent.
  if (ScreenManager* screens = ScreenManager::Instance()) screens->Show(kGameScreenId);
}

void GameManager::OnLevelLoaded(const std::string& levelId, bool success) {
  // A load may finish after the player has left or picked another level; comparing ids discards
  // that late answer.
  if (!activeLevelData_ || activeLevelData_->Id() != levelId) return;
  // Done before the event, so its listeners see a record that fits the loaded regions.
  if (success) DropUnknownRegions(*activeLevelData_);
  SendLevelEvent(GameEventManager::LevelLoadFinishedEvent, {success});
}

void GameManager::DropUnknownRegions(LevelData& level) {
  const struct LevelFileData* file = level.LevelFileData();
  if (!file) return;
  LevelSaveData& record = GetLevelSaveData(level.Id());
  const int count = static_cast<int>(file->regions.size());
  // The ids are collected first so that the record is not changed while the loop walks it. With 5
  // regions the valid ids are 0 to 4, so a saved 5 or -1 is dropped.
  std::vector<int> unknown;
  for (int id : record.coloredRegions)
    if (id < 0 || id >= count) unknown.push_back(id);
  // The rest of the progress is kept; only ids the level does not have are forgotten.
  for (int id : unknown) {
    record.coloredRegions.Remove(id);
    Log::Warning("[GameManager] Level " + level.Id() + ": the saved region " + std::to_string(id) +
                 " is not one of its " + std::to_string(count) + " regions; dropped.");
  }
}

bool GameManager::TryColorRegion(int x, int y, int colorIndex, bool& levelCompleted,
                                 bool& hintAwarded, bool& coinsAwarded) {
  // Cleared before the first early return, so the caller can read all three flags whatever the
  // result. The result itself is true only when this call coloured a region.
  levelCompleted = false;
  hintAwarded = false;
  coinsAwarded = false;
  LevelData* level = activeLevelData_;
  if (!level) return false;
  // Taps come from the picture view, which exists only once the content has loaded; a tap before
  // that (or after a failed load) has no regions to hit and changes nothing.
  const LevelFileData* data = level->LevelFileData();
  if (!data) return false;
  const Region* region = GetRegionAt(*data, x, y);
  // A negative colour marks a region that is never coloured, whatever index the caller passes.
  if (!region || region->colorIndex < 0 || region->colorIndex != colorIndex) return false;

  const std::string& id = level->Id();
  // This reference stays good through MarkPlayed below, which moves the owning pointer to the
  // other map but not the record itself.
  LevelSaveData& record = GetLevelSaveData(id);
  // A tap on a region that is already filled ends here, so it sends no event and pays no award.
  if (record.coloredRegions.Contains(region->id)) return false;
  record.coloredRegions.Add(region->id);

  // MarkPlayed is true only for the first region, so a level of one region sends the played event
  // and then the completed event from the same tap.
  if (MarkPlayed(id)) SendLevelEvent(GameEventManager::LevelPlayedEvent, {level});

  levelCompleted = level->AllRegionsColored();
  if (!levelCompleted) return true;

  if (!awardedLevels.Contains(id)) {
    // With awardHints off and coinsToAward 0 nothing is owed: no currency manager is needed, and
    // the level is simply marked as awarded. The pointer is null then, but neither payment line
    // uses it.
    const bool owesHint = awardHints, owesCoins = level->coinsToAward > 0;
    CurrencyManager* currencies = (owesHint || owesCoins) && CurrencyManager::Exists()
                                      ? CurrencyManager::Instance()
                                      : nullptr;
    if ((owesHint || owesCoins) && !currencies) {
      // Nothing was paid, so nothing is reported as paid; the level stays unawarded and a later
      // completion (after a restart) pays it.
      Log::Error("[GameManager] No currency manager: the award for level " + id + " is not paid.");
    } else {
      awardedLevels.Add(id);
      // Paid once over all of the player's devices: one that completed the level already and
      // synced has the award on record, and nothing is paid (or shown as paid) again.
      if (owesHint) hintAwarded = currencies->PayAward(id, "hints", 1);
      if (owesCoins) coinsAwarded = currencies->PayAward(id, "coins", level->coinsToAward);
    }
  }
  // Set whether or not an award was paid, and before the event, so listeners already find the
  // level completed.
  record.isCompleted = true;
  SendLevelEvent(GameEventManager::LevelCompletedEvent, {level});
  return true;
}

const Region* GameManager::GetRegionAt(const LevelFileData& data, int x, int y) {
  // The address tells whether the grid belongs to this content. The first tap on a level builds it
  // and later taps reuse it; the shared pointer also keeps that address from being taken by other
  // content.
  if (gridData_.get() != &data) {
    gridData_.reset();
    // Pin the content the grid is built from; without a pin the plain walk stays exact.
    const LoadManager* loader = LoadManager::Exists() ? LoadManager::Instance() : nullptr;
    const LevelLoadHandler* handler =
        loader && activeLevelData_ ? loader->FindHandler(activeLevelData_->Id()) : nullptr;
    // Only the very object the load handler owns can be pinned. For other data gridData_ stays
    // empty and the lookup below walks the regions.
    if (handler && handler->levelFileData.get() == &data) {
      gridData_ = handler->levelFileData;
      grid_.Build(data);
    }
  }
  const int index = gridData_ ? grid_.Find(data, x, y) : RegionGrid::FindByWalk(data, x, y);
  return index < 0 ? nullptr : &data.regions[static_cast<std::size_t>(index)];
}

// Progress.

LevelSaveData& GameManager::GetLevelSaveData(const std::string& levelId) {
  // Looks among the played records, then the waiting ones, and makes a waiting record when neither
  // has the id. Each record has its own allocation, so the returned reference stays valid while
  // the maps grow.
  LevelSaveData* record = nullptr;
  if (auto played = playedLevelSaveDatas.find(levelId); played != playedLevelSaveDatas.end()) {
    record = played->second.record.get();
  } else if (auto waiting = levelSaveDatas.find(levelId); waiting != levelSaveDatas.end()) {
    record = waiting->second.record.get();
  } else {
    auto& stored = levelSaveDatas[levelId];
    stored = StoredRecord{std::make_unique<LevelSaveData>(), nextRecordOrder_++};
    record = stored.record.get();
  }
  // Applied on every call, so a record made or loaded after the unlock picks it up too. The flag
  // is only set here, never cleared.
  if (unlockedLevels.Contains(levelId)) record->isUnlocked = true;
  return *record;
}

bool GameManager::IsLevelPlaying(const std::string& levelId) const {
  return playedLevelSaveDatas.contains(levelId);
}

void GameManager::DeleteLevelSaveData(LevelData& levelData) {
  const std::string& id = levelData.Id();
  LevelSaveData& record = GetLevelSaveData(id);
  // Emptied in place first, so that code still holding this record sees the progress gone.
  record.coloredRegions.Clear();
  record.isCompleted = false;
  if (auto played = playedLevelSaveDatas.find(id); played != playedLevelSaveDatas.end()) {
    // The record is kept alive instead of destroyed, because references handed out by
    // GetLevelSaveData may still point to it. The next request for this id makes a fresh waiting
    // record.
    retiredSaveDatas_.push_back(std::move(played->second.record));
    playedLevelSaveDatas.erase(played);
  }
  SendLevelEvent(GameEventManager::LevelProgressDeletedEvent, {&levelData});
}

void GameManager::UnlockLevel(LevelData& levelData) {
  const std::string& id = levelData.Id();
  // The set is what gets saved as unlocked, and records made later take their flag from it.
  unlockedLevels.Add(id);
  GetLevelSaveData(id).isUnlocked = true;
  SendLevelEvent(GameEventManager::LevelUnlockedEvent, {&levelData});
}

LevelData* GameManager::AddPlayerLevel(std::shared_ptr<LevelData> level) {
  if (!level) return nullptr;
  auto category = std::find_if(categories.begin(), categories.end(),
                               [](const CategoryData& c) { return c.playerMade; });
  if (category == categories.end()) {
    Log::Error("[GameManager] AddPlayerLevel | No category holds the player's pictures.");
    return nullptr;
  }
  // Progress is stored by id, so two levels with the same id would share one record; every
  // category is searched, not just the player's.
  for (const CategoryData& each : categories)
    for (const auto& other : each.levels)
      if (other->Id() == level->Id()) {
        Log::Error("[GameManager] AddPlayerLevel | The level id " + level->Id() +
                   " is taken already.");
        return nullptr;
      }
  // Taken before the move below, which leaves level empty.
  LevelData* added = level.get();
  category->levels.push_back(std::move(level));
  // The order is rebuilt before the event, so a listener that asks AllLevels finds the new level.
  UpdateLevelOrder();
  SendLevelEvent(GameEventManager::LevelAddedEvent, {added});
  return added;
}

void GameManager::GetMyWorksLevelDatas(std::vector<LevelData*>& myWorksLeveDatas) {
  myWorksLeveDatas.clear();
  // The player's own pictures without progress lead, the newest (last in its list) first.
  for (CategoryData& category : categories) {
    if (!category.playerMade) continue;
    for (auto level = category.levels.rbegin(); level != category.levels.rend(); ++level)
      if (!playedLevelSaveDatas.contains((*level)->Id())) myWorksLeveDatas.push_back(level->get());
  }
  // Marks where the next completed level goes, so that those stay ahead of the unfinished ones.
  // With two unplayed pictures it starts at 2: an unfinished A is appended, a completed B goes in
  // at 2 and a completed C at 3, giving the two pictures, B, C, A.
  std::size_t completed = myWorksLeveDatas.size();
  for (CategoryData& category : categories) {
    for (const auto& level : category.levels) {
      auto played = playedLevelSaveDatas.find(level->Id());
      if (played == playedLevelSaveDatas.end()) continue;
      if (played->second.record->isCompleted)
        myWorksLeveDatas.insert(myWorksLeveDatas.begin() + completed++, level.get());
      else
        myWorksLeveDatas.push_back(level.get());
    }
  }
}

std::map<std::string, int> GameManager::GetCompletedLevelsPerCategory() {
  std::map<std::string, int> counts;
  for (CategoryData& category : categories) {
    // A category without completed levels still gets an entry, with 0.
    int count = 0;
    for (const auto& level : category.levels) {
      auto played = playedLevelSaveDatas.find(level->Id());
      if (played != playedLevelSaveDatas.end() && played->second.record->isCompleted) ++count;
    }
    // Two categories with one name are an authoring error; the first one's count stays rather
    // than the whole answer being lost.
    if (!counts.emplace(category.displayName, count).second)
      Log::Error("[GameManager] GetCompletedLevelsPerCategory | The category name \"" +
                 category.displayName + "\" is used by more than one category.");
  }
  return counts;
}

void GameManager::HintUsed(const std::string& levelId) {
  ++hints_.used[levelId];
}

int GameManager::HintsUsed(const std::string& levelId) const {
  // Uses find, because indexing would add a zero entry that HintsSection::Save would then write.
  auto found = hints_.used.find(levelId);
  return found == hints_.used.end() ? 0 : found->second;
}

std::vector<std::string> GameManager::PlayedLevelIds() const {
  // Sorts by the number each record was given, not by id: "cat" with 7 and "dog" with 3 come out
  // as dog, cat. The numbers are unique, so the pointers never decide.
  std::vector<std::pair<std::uint64_t, const std::string*>> ids;
  ids.reserve(playedLevelSaveDatas.size());
  for (const auto& [id, stored] : playedLevelSaveDatas)
    ids.emplace_back(stored.order, &id);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (const auto& [order, id] : ids)
    out.push_back(*id);
  return out;
}

void GameManager::MergeLevelProgress(const std::string& levelId,
                                     const std::vector<int>& coloredRegions, bool completed,
                                     bool unlocked, bool awarded, int hintsUsed) {
  // Merging only ever adds. The larger hint count wins rather than the sum: 3 here and 5 coming in
  // give 5, and merging the same data again still gives 5.
  if (hintsUsed > HintsUsed(levelId)) hints_.used[levelId] = hintsUsed;
  if (awarded) awardedLevels.Add(levelId);
  // Stays null for an id the catalogue does not have. Its progress is still recorded, but no event
  // is sent, as there is no level to pass along.
  LevelData* level = nullptr;
  for (LevelData* each : AllLevels())
    if (each->Id() == levelId) level = each;
  if (unlocked && unlockedLevels.Add(levelId)) {
    GetLevelSaveData(levelId).isUnlocked = true;
    if (level) SendLevelEvent(GameEventManager::LevelUnlockedEvent, {level});
  }
  // The regions of the level being played are left alone; its hints, award and unlock have already
  // been merged above.
  if (activeLevelData_ && activeLevelData_->Id() == levelId) return;
  LevelSaveData& record = GetLevelSaveData(levelId);
  bool added = false;
  // Add stands on the left of the "or" so that it runs for every region; the other way round, the
  // first new one would stop the rest from being added. Ids beyond the level's regions are dropped
  // later, when its content loads.
  for (int region : coloredRegions)
    if (region >= 0) added = record.coloredRegions.Add(region) || added;
  const bool newlyCompleted = completed && !record.isCompleted;
  if (!added && !newlyCompleted) return;
  // MarkPlayed comes first in the condition because the record has to move even when there is no
  // level to announce.
  if (MarkPlayed(levelId) && level) SendLevelEvent(GameEventManager::LevelPlayedEvent, {level});
  if (newlyCompleted) {
    // Nothing is paid here; whether the award was already given arrives separately in awarded.
    record.isCompleted = true;
    if (level) SendLevelEvent(GameEventManager::LevelCompletedEvent, {level});
  }
}

// Simulated clicks.

void GameManager::OnSimulateLevelButtonClick(int categoryIndex, int levelIndex) {
  onSimulateLevelClick(categoryIndex, levelIndex);
}

void GameManager::SimulateLevelClick(int categoryIndex, int levelIndex) {
  if (categoryIndex < 0 || categoryIndex >= static_cast<int>(categories.size())) {
    Log::Error("Invalid category index!");
    return;
  }
  // UpdateLevelOrder sorts these lists in place, so levelIndex counts in the current order, not
  // the authored one.
  auto& levels = categories[static_cast<std::size_t>(categoryIndex)].levels;
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size())) {
    Log::Error("Invalid level index!");
    return;
  }
  LevelSelected(levels[static_cast<std::size_t>(levelIndex)].get());
}

// Screens and content.

void GameManager::OnSwitchingScreens(const std::string& fromScreen, const std::string&) {
  // Only leaving the game screen gives the level back; switches between other screens change
  // nothing.
  if (fromScreen == kGameScreenId) ReleaseLevel();
}

void GameManager::ReleaseLevel() {
  if (!activeLevelData_) return;
  if (LoadManager* loader = LoadManager::Instance()) loader->ReleaseLevel(activeLevelData_->Id());
  activeLevelData_ = nullptr;
  // Lets go of the pinned content too, so the grid is built anew for the next level.
  gridData_.reset();
}

bool GameManager::MarkPlayed(const std::string& id) {
  if (playedLevelSaveDatas.contains(id)) return false;
  GetLevelSaveData(id);  // makes the waiting record when there is none
  // Always found: the id is not among the played ones, so the call above found or made it here.
  auto waiting = levelSaveDatas.find(id);
  // The record gets a new number as it moves, so the saved order follows the first fill and not
  // the first request. One made as number 2 becomes 9 if the counter stands at 9.
  playedLevelSaveDatas[id] = StoredRecord{std::move(waiting->second.record), nextRecordOrder_++};
  levelSaveDatas.erase(waiting);
  return true;
}

void GameManager::SendLevelEvent(const char* eventId, const Payload& data) {
  if (GameEventManager* events = GameEventManager::Instance()) events->SendEvent(eventId, data);
}

// Save section.

JsonValue GameManager::HintsSection::Save() {
  JsonValue section = JsonValue::MakeObject();
  for (const auto& [id, count] : used)
    section.Set(id, JsonValue(count));
  return section;
}

JsonValue GameManager::Save() {
  // Written in played order, because LoadSaveData numbers the entries as it reads them and so
  // restores that order. Waiting records are left out; their unlocks are kept by the "unlocked"
  // text.
  JsonValue levels = JsonValue::MakeArray();
  for (const std::string& id : PlayedLevelIds())
    levels.Append(JsonValue::MakeObject(
        {{"key", JsonValue(id)}, {"data", playedLevelSaveDatas.at(id).record->ToJson()}}));
  return JsonValue::MakeObject({{"levels", std::move(levels)},
                                {"awarded", JsonValue(SaveHashSetValues(awardedLevels))},
                                {"unlocked", JsonValue(SaveHashSetValues(unlockedLevels))}});
}

void GameManager::LoadSaveData(bool exists, const JsonValue& saveData) {
  if (!exists) return;
  for (const JsonValue& entry : saveData["levels"].Items()) {
    const std::string& id = entry["key"].AsString();
    // The writer never repeats a key. A file that does anyway keeps its first entry, so that one
    // bad entry cannot cost the progress of every other level.
    if (playedLevelSaveDatas.contains(id)) {
      Log::Error("[GameManager] LoadSaveData | The level \"" + id +
                 "\" is saved more than once; its first entry is kept.");
      continue;
    }
    auto record = std::make_unique<LevelSaveData>();
    record->FromJson(entry["data"]);
    playedLevelSaveDatas[id] = StoredRecord{std::move(record), nextRecordOrder_++};
  }
  LoadHastSetValues(saveData["awarded"].AsString(), awardedLevels);
  LoadHastSetValues(saveData["unlocked"].AsString(), unlockedLevels);
}

std::string GameManager::SaveHashSetValues(const OrderedStringSet& set) {
  std::string text;
  for (std::size_t i = 0; i < set.Ids().size(); ++i) {
    // The separator goes between ids only. An id must not contain ';' itself, since
    // LoadHastSetValues cuts there.
    if (i > 0) text += ';';
    text += set.Ids()[i];
  }
  return text;
}

void GameManager::LoadHastSetValues(const std::string& text, OrderedStringSet& set) {
  // Empty pieces are kept: an empty text adds the empty id, which matches no level.
  std::size_t start = 0;
  // For "cat;dog" the first cut is at 3, which adds "cat" and moves start to 4; no further cut is
  // found, so "dog" is added and the loop ends.
  while (true) {
    const std::size_t cut = text.find(';', start);
    set.Add(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
}

// Lifecycle.

void GameManager::Awake() {
  SaveableManager<GameManager>::Awake();
  // LoadSaveData keeps a record that is already present, so anything left in the map would win
  // over its saved entry.
  playedLevelSaveDatas.clear();
  levelSaveDatas.clear();
  awardedLevels = {};
  unlockedLevels = {};
  hints_.used.clear();
  // Like the singleton registration, the first game manager stays the levels' progress store.
  if (!LevelData::ProgressStore()) LevelData::SetProgressStore(this);
  InitSave();
  if (SaveManager* saveManager = SaveManager::Exists() ? SaveManager::Instance() : nullptr) {
    saveManager->Register(hints_);
    // Counts of 0 or less are skipped and large ones capped at 1 << 30, which fits an int and
    // leaves HintUsed room to go on counting: 3000000000 comes in as 1073741824.
    if (std::optional<JsonValue> node = saveManager->LoadSave(hints_))
      for (const auto& [id, count] : node->Members())
        if (count.AsInt() > 0)
          hints_.used[id] = static_cast<int>(std::min<std::int64_t>(count.AsInt(), 1 << 30));
  }
  if (ScreenManager* screens = ScreenManager::Instance()) {
    // The handler tests its reference, so a screen switch after this manager is gone does nothing.
    Ref<GameManager> self(this);
    screens->OnSwitchingScreens += [self](const std::string& from, const std::string& to) {
      if (self) self->OnSwitchingScreens(from, to);
    };
  }
}

void GameManager::OnDestroy() {
  // The progress's last save writes the hints with it; then they leave the save list too.
  SaveableManager<GameManager>::OnDestroy();
  // hints_ is a member of this object, so it has to leave the save list before the object goes.
  if (SaveManager::Exists()) SaveManager::Instance()->Forget(hints_);
  // Only the manager that is the store clears it; the end of a second one leaves the first in
  // place.
  if (LevelData::ProgressStore() == this) LevelData::SetProgressStore(nullptr);
}

}  // namespace tintaro
