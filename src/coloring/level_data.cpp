/*
 * Connects an authored level with its progress and its loaded content. The descriptor text is
 * split once, on demand, and the id it yields is the key for both the progress store and the load
 * manager. The completion queries then join the two: regions and colours come from the content,
 * coloured region ids from the progress record. They need the content loaded and a store
 * registered; otherwise they log or give up with false or -1.
 */
#include "coloring/level_data.h"

#include <climits>
#include <string_view>
#include <vector>

#include "coloring/load_manager.h"
#include "platform/log.h"

namespace tintaro {

namespace {

// One pointer shared by all levels and not owned here, so whoever registers a store must reset it
// before the store goes away.
ILevelProgressStore* progressStore = nullptr;

// Returns a copy, so the result does not depend on the viewed text. Stripping '\r' makes
// descriptors with Windows line ends give the same id.
std::string Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

bool OutOfRegionBounds(int index, const LevelFileData& data) {
  return index < 0 || index >= static_cast<int>(data.regions.size());
}

}  // namespace

// Descriptor.

const std::string& LevelData::Id() {
  if (!levelFileParsed_) ParseLevelFile();
  return id_;
}

const std::string& LevelData::AssetPath() {
  if (!levelFileParsed_) ParseLevelFile();
  return assetPath_;
}

void LevelData::ParseLevelFile() {
  // Set before the work, so a malformed descriptor is parsed and reported once. Later changes to
  // the text are not picked up.
  levelFileParsed_ = true;
  std::vector<std::string_view> pieces;
  std::string_view text = levelFile.text;
  // Yields at least one piece even for an empty text, which is why pieces[0] below needs no test.
  // A newline at the very end adds an empty last piece: "a\nb\n" gives three.
  while (true) {
    std::size_t cut = text.find('\n');
    pieces.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  if (pieces.size() != 2) Log::Error(levelFile.name);
  // A descriptor with a single line (or none) is an authoring error: the missing values stay empty
  // and the level fails to load by address later, instead of the app stopping here.
  id_ = Trim(pieces[0]);
  assetPath_ = pieces.size() > 1 ? Trim(pieces[1]) : std::string();
}

// Progress and content.

void LevelData::SetProgressStore(ILevelProgressStore* store) {
  progressStore = store;
}

ILevelProgressStore* LevelData::ProgressStore() {
  return progressStore;
}

tintaro::LevelSaveData* LevelData::LevelSaveData() {
  if (!progressStore) {
    Log::Error("[LevelData] LevelSaveData | No progress store is registered.");
    return nullptr;
  }
  // Id() may parse the descriptor first. The record stays the store's property; callers change
  // progress through this pointer.
  return &progressStore->GetLevelSaveData(Id());
}

const tintaro::LevelFileData* LevelData::LevelFileData() {
  LoadManager* loadManager = LoadManager::Instance();
  // Null covers both an absent load manager and a level it does not have loaded.
  return loadManager ? loadManager->GetLevelFileData(Id()) : nullptr;
}

// Completion checks.

bool LevelData::IsColorComplete(int colorIndex) {
  const tintaro::LevelFileData* data = LevelFileData();
  if (!data) {
    Log::Error("[LevelData] IsColorRegionComplete | LevelFileData has not been loaded.");
    return false;
  }
  if (OutOfRegionBounds(colorIndex, *data)) {
    Log::Error("[LevelData] IsColorComplete | Given colorIndex (" + std::to_string(colorIndex) +
               ") is out of bounds for the regions list of size " +
               std::to_string(data->regions.size()) + ".");
    return false;
  }
  tintaro::LevelSaveData* save = LevelSaveData();
  if (!save) return false;
  // One uncoloured region of this colour decides the answer; if no region uses the colour, the
  // result is true.
  for (const Region& region : data->regions)
    if (region.colorIndex == colorIndex && !save->coloredRegions.Contains(region.id)) return false;
  return true;
}

bool LevelData::AllRegionsColored() {
  const tintaro::LevelFileData* data = LevelFileData();
  if (!data) {
    Log::Error("[LevelData] AllRegionsColored | LevelFileData has not been loaded.");
    return false;
  }
  tintaro::LevelSaveData* save = LevelSaveData();
  if (!save) return false;
  // Regions with a negative colour index do not count: with colours 0, -1 and 2, colouring the
  // first and third completes the picture.
  for (const Region& region : data->regions)
    if (region.colorIndex >= 0 && !save->coloredRegions.Contains(region.id)) return false;
  return true;
}

int LevelData::GetSmallestUncoloredRegion(int colorIndex) {
  const tintaro::LevelFileData* data = LevelFileData();
  if (!data) {
    Log::Error("[LevelData] GetRandomUncoloredRegion | LevelFileData has not been loaded.");
    return -1;
  }
  if (OutOfRegionBounds(colorIndex, *data)) {
    Log::Error("[LevelData] GetRandomUncoloredRegion | Given colorRegionIndex (" +
               std::to_string(colorIndex) +
               ") is out of bounds for the colorRegions list of size " +
               std::to_string(data->regions.size()) + ".");
    return -1;
  }
  tintaro::LevelSaveData* save = LevelSaveData();
  if (!save) return -1;
  // Stays -1 when the colour has nothing left to colour.
  int best = -1;
  int bestSize = INT_MAX;
  for (std::size_t i = 0; i < data->regions.size(); ++i) {
    const Region& region = data->regions[i];
    // The strict comparison keeps the earliest of equal sizes: sizes 9, 4, 4 at positions 0, 1, 2
    // give 1.
    if (region.colorIndex == colorIndex && !save->coloredRegions.Contains(region.id) &&
        region.numberSize < bestSize) {
      best = static_cast<int>(i);
      bestSize = region.numberSize;
    }
  }
  return best;
}

}  // namespace tintaro
