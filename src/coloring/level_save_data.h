// The player's progress on one level, and the store that hands out progress records by level id
// (implemented by the game manager). Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/json.h"

namespace tintaro {

// A set of region ids that iterates in the order the ids were added.
class OrderedIdSet {
 public:
  // False when the id was present already.
  bool Add(int id);
  bool Contains(int id) const { return members_.contains(id); }
  bool Remove(int id);
  void Clear();
  std::size_t Size() const { return order_.size(); }
  bool Empty() const { return order_.empty(); }
  std::vector<int>::const_iterator begin() const { return order_.begin(); }
  std::vector<int>::const_iterator end() const { return order_.end(); }
  const std::vector<int>& Ids() const { return order_; }

 private:
  std::vector<int> order_;
  std::unordered_set<int> members_;
};

class LevelSaveData {
 public:
  OrderedIdSet coloredRegions;
  bool isCompleted = false;
  bool isUnlocked = false;  // not persisted: restored from the unlocked set

  // {"colored_regions": "4;0;17", "is_completed": false}
  JsonValue ToJson() const;
  // Adds the ids of "colored_regions" and sets isCompleted from "is_completed".
  void FromJson(const JsonValue& node);
};

// Where LevelData finds the progress record for a level id: the game manager implements it and
// registers itself with LevelData::SetProgressStore.
class ILevelProgressStore {
 public:
  virtual ~ILevelProgressStore() = default;
  // The played record, else the not-yet-played record, else a new empty one added to the
  // not-yet-played map; isUnlocked set when the id is in the unlocked set. The same object for the
  // same id every time.
  virtual LevelSaveData& GetLevelSaveData(const std::string& levelId) = 0;
};

}  // namespace tintaro
