/*
 * Keeps the player's pictures in memory and in a JSON catalogue, and turns its entries into level
 * records for the game. Load rebuilds the list from disk and then deletes whatever in the levels
 * folder is not listed, so it has to run before a new level folder is written. For a new picture
 * the order is NextId, then the level folder, then Add, which makes the picture part of the list.
 * The list and the next number change together: both are saved in one file, and a failed write
 * leaves both as they were.
 */
#include "screens/player_pictures.h"

#include <algorithm>
#include <charconv>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/utf8.h"

namespace tintaro::app {
namespace {

constexpr std::string_view kIdPrefix = kPlayerLevelIdPrefix;

// The number of an id "own_<n>", or 0 for anything else (also what a path must never hold).
int IdNumber(std::string_view id) {
  // An id is the prefix plus one to six digits with a value above zero: "own_12" gives 12, while
  // "own_0", "own_12x" and "own_1234567" give 0.
  if (id.substr(0, kIdPrefix.size()) != kIdPrefix) return 0;
  std::string_view digits = id.substr(kIdPrefix.size());
  int number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The parser stops at the first character that is not a digit, so the end check turns down an id
  // with a slash or dots after the number. That matters because ids become folder names. Six
  // digits also keep number + 1 far from overflowing an int.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      digits.size() > 6 || number <= 0)
    return 0;
  return number;
}

}  // namespace

PlayerPictures::PlayerPictures(std::filesystem::path folder) : folder_(std::move(folder)) {}

void PlayerPictures::Load() {
  pictures_.clear();
  next_ = 1;
  const std::filesystem::path file = CatalogueFile();
  files::RemoveStaleTemporaries(file);
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::string problem;
    // An unreadable file, text that is not a JSON object and a missing list all leave root empty,
    // so the three share the branch that moves the file aside, with the reason in problem.
    std::optional<std::string> text = files::ReadFileUpTo(file, kMaxBytes, &problem);
    std::optional<JsonValue> root;
    if (text) root = ParseJsonObject(*text, &problem);
    if (root && !(*root)["pictures"].IsArray()) {
      problem = "it holds no list of pictures";
      root.reset();
    }
    if (!root) {
      Log::Error("[PlayerPictures] " + file.string() + " " +
                 files::MoveAsideDamaged(file, problem, "new pictures are kept in a new one"));
    } else {
      // The stored number is held within 1 to 999999, the range IdNumber accepts: 0 becomes 1 and
      // 5000000 becomes 999999.
      next_ = std::max<std::int64_t>(1, std::min<std::int64_t>((*root)["next"].AsInt(), 999999));
      for (const JsonValue& item : (*root)["pictures"].Items()) {
        if (pictures_.size() >= kMaxPictures) break;
        PlayerPicture picture;
        picture.id = item["id"].AsString();
        // Catalogues of earlier versions may hold the whole path of the file: its name only.
        picture.name = ReadableLine(
            std::filesystem::path(item["name"].AsString()).filename().string(), kMaxNameBytes);
        picture.regions = static_cast<int>(item["regions"].AsInt());
        picture.colors = static_cast<int>(item["colors"].AsInt());
        const int number = IdNumber(picture.id);
        const bool duplicate = std::any_of(pictures_.begin(), pictures_.end(),
                                           [&](const auto& p) { return p.id == picture.id; });
        // The number test comes first so that the id joins a path only after it has passed as
        // prefix and digits. Of two entries with one id the first is kept, and a file system error
        // counts as a missing level file.
        if (number == 0 || duplicate ||
            !std::filesystem::is_regular_file(LevelsFolder() / picture.id / "bytes.bytes", ec)) {
          Log::Warning("[PlayerPictures] The picture \"" + picture.id +
                       "\" is left out: its id or its level files are missing.");
          continue;
        }
        // Keeps new ids above every kept one even if the stored number lags: a stored 3 with
        // "own_7" in the list gives 8.
        next_ = std::max(next_, number + 1);
        pictures_.push_back(std::move(picture));
      }
    }
  }
  // Folders of imports that were stopped before they were listed (the catalogue is written last).
  for (const auto& entry : std::filesystem::directory_iterator(LevelsFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    // This needs the finished list from above, as a folder is recognised only by its name being a
    // listed id.
    const bool listed = std::any_of(pictures_.begin(), pictures_.end(),
                                    [&](const auto& p) { return p.id == name; });
    if (!listed) {
      // A folder that cannot be removed is left without an error, and the next Load tries again.
      std::error_code removeError;
      std::filesystem::remove_all(entry.path(), removeError);
    }
  }
}

bool PlayerPictures::Add(const PlayerPicture& picture, std::string* error) {
  if (Full() || IdNumber(picture.id) == 0) {
    if (error) *error = Full() ? "the catalogue is full" : "not an id of a picture of the player's";
    return false;
  }
  // The change is made on a copy and moved into place after the write, so a failure needs no
  // undoing.
  std::vector<PlayerPicture> next = pictures_;
  next.push_back(picture);
  JsonValue list = JsonValue::MakeArray();
  for (const PlayerPicture& each : next) {
    JsonValue item = JsonValue::MakeObject();
    item.Set("id", each.id);
    item.Set("name", each.name);
    item.Set("regions", each.regions);
    item.Set("colors", each.colors);
    list.Append(std::move(item));
  }
  JsonValue root = JsonValue::MakeObject();
  root.Set("version", 1);
  // Saves the same value that next_ takes below: with next_ at 4, adding "own_9" stores 10.
  root.Set("next", std::max(next_, IdNumber(picture.id) + 1));
  root.Set("pictures", std::move(list));
  if (!files::WriteFileAtomic(CatalogueFile(), root.Dump(1) + "\n", error)) return false;
  pictures_ = std::move(next);
  next_ = std::max(next_, IdNumber(picture.id) + 1);
  return true;
}

std::string PlayerPictures::NameOf(const std::filesystem::path& file) {
  std::string name = ReadableLine(file.stem().string(), kMaxNameBytes);
  return name.empty() ? "My picture" : name;
}

std::string PlayerPictures::NextId(const std::function<bool(const std::string&)>& taken) const {
  // The number is not reserved: next_ moves on in Add, so two calls without an Add between them
  // can return the same id. With next_ at 5 and "own_5" taken, the result is "own_6". An empty
  // `taken` is allowed.
  for (int number = next_;; ++number) {
    std::string id = std::string(kIdPrefix) + std::to_string(number);
    const bool listed =
        std::any_of(pictures_.begin(), pictures_.end(), [&](const auto& p) { return p.id == id; });
    if (!listed && !(taken && taken(id))) return id;
  }
}

// The descriptor is two lines, the id and then the content address: "own_3" gives "own_3" and
// "user/own_3".
std::shared_ptr<LevelData> PlayerPictures::MakeLevel(const PlayerPicture& picture) {
  // No coins for a first completion: a picture of a flat colour would be coins for a tap.
  auto level = std::make_shared<LevelData>(
      TextAsset{picture.id, picture.id + "\n" + kAddressPrefix + picture.id});
  level->coinsToAward = 0;
  level->locked = false;
  return level;
}

CategoryData PlayerPictures::Category(const std::string& displayName) const {
  CategoryData category;
  category.displayName = displayName;
  category.playerMade = true;
  for (const PlayerPicture& picture : pictures_)
    category.levels.push_back(MakeLevel(picture));
  return category;
}

}  // namespace tintaro::app
