// The pictures the player made in the app: a small catalogue in the data folder
// ("MyPictures/pictures.json", written atomically) and each picture's level folder beside it
// ("MyPictures/levels/<id>/", the same files as any level), served to the game through the content
// service under the address prefix "user/". Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coloring/level_data.h"

namespace tintaro::app {

struct PlayerPicture {
  std::string id;    // "own_<n>": the level id, and the name of its folder
  std::string name;  // the name of the file it was made from (NameOf), without its folder
  int regions = 0;
  int colors = 0;
};

class PlayerPictures {
 public:
  // Content addresses of the player's levels begin with this.
  static constexpr const char* kAddressPrefix = "user/";
  // The catalogue holds at most this many pictures, and a catalogue file of at most kMaxBytes is
  // read.
  static constexpr std::size_t kMaxPictures = 500;
  static constexpr std::size_t kMaxBytes = 1 << 20;

  // `folder`: usually <data folder>/MyPictures.
  explicit PlayerPictures(std::filesystem::path folder);

  // Reads the catalogue. A missing one is an empty catalogue; one that cannot be read is moved
  // aside (and the reason logged) so that new pictures can still be kept; entries without their
  // level file are left out; level folders of imports that never finished are removed.
  void Load();
  // Adds a picture whose level folder is in place and writes the catalogue; false with the reason
  // when it could not be written (the picture is then not added).
  bool Add(const PlayerPicture& picture, std::string* error = nullptr);

  const std::vector<PlayerPicture>& Pictures() const { return pictures_; }
  bool Full() const { return pictures_.size() >= kMaxPictures; }
  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path LevelsFolder() const { return folder_ / "levels"; }
  // A picture's name as the player reads it: the stem of the file it is made from (no folder, no
  // extension), on one line without control characters, at most kMaxNameBytes; "My picture"
  // when nothing is left.
  static constexpr std::size_t kMaxNameBytes = 60;
  static std::string NameOf(const std::filesystem::path& file);

  // A new id, after every id made so far and not `taken` (ids of the built-in catalogue).
  std::string NextId(const std::function<bool(const std::string&)>& taken) const;

  // The level record of a picture (descriptor: its id and "user/<id>"; free, no award).
  static std::shared_ptr<LevelData> MakeLevel(const PlayerPicture& picture);
  // A category holding every picture, marked as the player's.
  CategoryData Category(const std::string& displayName) const;

 private:
  std::filesystem::path CatalogueFile() const { return folder_ / "pictures.json"; }

  std::filesystem::path folder_;
  std::vector<PlayerPicture> pictures_;
  int next_ = 1;  // the number of the next id
};

}  // namespace tintaro::app
