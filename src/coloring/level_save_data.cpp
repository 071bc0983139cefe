#include "coloring/level_save_data.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/log.h"

namespace tintaro {

// OrderedIdSet.

bool OrderedIdSet::Add(int id) {
  if (!members_.insert(id).second) return false;
  order_.push_back(id);
  return true;
}

bool OrderedIdSet::Remove(int id) {
  if (members_.erase(id) == 0) return false;
  order_.erase(std::find(order_.begin(), order_.end(), id));
  return true;
}

void OrderedIdSet::Clear() {
  order_.clear();
  members_.clear();
}

// LevelSaveData.

JsonValue LevelSaveData::ToJson() const {
  std::string ids;
  for (int id : coloredRegions) {
    if (!ids.empty()) ids += ';';
    ids += std::to_string(id);
  }
  return JsonValue::MakeObject(
      {{"colored_regions", JsonValue(ids)}, {"is_completed", JsonValue(isCompleted)}});
}

void LevelSaveData::FromJson(const JsonValue& node) {
  // The writer never stores an empty or malformed list; when one is read anyway, an empty value
  // means no regions, and a piece that is not a decimal 32-bit integer is skipped with an error so
  // that the rest of the record (and the rest of the save) survives.
  const std::string& text = node["colored_regions"].AsString();
  std::string_view rest = text;
  while (!text.empty()) {
    std::size_t cut = rest.find(';');
    std::string_view piece = rest.substr(0, cut);
    int id = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    if (ec == std::errc() && end == piece.data() + piece.size() && !piece.empty() && id < 0)
      Log::Warning("[LevelSaveData] FromJson | Skipping colored region " + std::to_string(id) +
                   ": region ids are never negative.");
    else if (ec == std::errc() && end == piece.data() + piece.size() && !piece.empty())
      coloredRegions.Add(id);
    else
      Log::Error("[LevelSaveData] FromJson | Skipping colored region \"" + std::string(piece) +
                 "\": not a region id.");
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  isCompleted = node["is_completed"].AsBool();
}

}  // namespace tintaro
