// The authored catalogue records: a category with its levels, and a level with its descriptor, its
// award and unlock price, and access to its progress and its loaded content. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coloring/level_file_data.h"
#include "coloring/level_save_data.h"

namespace tintaro {

// A small authored text resource: its name (for error messages) and its text.
struct TextAsset {
  std::string name;
  std::string text;
};

class LevelData {
 public:
  // Authored.
  TextAsset levelFile;  // the level descriptor: two lines, id and asset path
  int coinsToAward = 0;
  bool locked = false;
  int coinsToUnlock = 0;

  LevelData() = default;
  explicit LevelData(TextAsset descriptor) : levelFile(std::move(descriptor)) {}

  // Descriptor lines 1 and 2, trimmed; the descriptor is read on first use.
  const std::string& Id();
  const std::string& AssetPath();
  bool LevelFileParsed() const { return levelFileParsed_; }

  // The progress record for Id() from the registered progress store; the same object every time.
  // Null (with an error logged) only when no store is registered.
  tintaro::LevelSaveData* LevelSaveData();
  // The parsed level file while the level is loaded by the load manager, else null.
  const tintaro::LevelFileData* LevelFileData();

  bool IsColorComplete(int colorIndex);
  bool AllRegionsColored();
  // Position of the uncoloured region of that colour with the smallest numberSize, or -1.
  int GetSmallestUncoloredRegion(int colorIndex);

  // The game manager registers itself here for as long as it lives (null to unregister).
  static void SetProgressStore(ILevelProgressStore* store);
  static ILevelProgressStore* ProgressStore();

 private:
  void ParseLevelFile();

  bool levelFileParsed_ = false;
  std::string id_;
  std::string assetPath_;
};

// Ids of the player's own pictures begin so (then a number). They are made on one device: another
// device's picture of the same id is another picture.
inline constexpr std::string_view kPlayerLevelIdPrefix = "own_";

struct CategoryData {
  std::string displayName;  // also the key of the per-category completion counts
  // Shared so that a level keeps its address (levels travel as LevelData*) when the list is
  // reordered.
  std::vector<std::shared_ptr<LevelData>> levels;
  // The player's own pictures, made in the app: in My Works from the moment they are made, before
  // they are started.
  bool playerMade = false;
};

}  // namespace tintaro
