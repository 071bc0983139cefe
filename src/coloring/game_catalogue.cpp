/*
 * Turns authored JSON text into categories of levels, all or nothing: the first malformed entry
 * ends the parse with a reason that gives its position. Load reads a file and hands its text to
 * Parse, so both share the same checks. Award, price and lock may be absent, but a value of the
 * wrong kind is refused.
 */
#include "coloring/game_catalogue.h"

#include <limits>

#include "platform/files.h"
#include "platform/json.h"

namespace tintaro {
namespace {

// Gives each failing check a single return expression; a caller that passed no error pointer still
// gets the empty result.
std::optional<std::vector<CategoryData>> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}

// A whole number that fits an int; anything else is refused so that a damaged price or award
// cannot turn into a different one.
bool ReadInt(const JsonValue& node, int& value) {
  if (node.IsNull()) return true;  // absent: keep the default
  if (node.GetType() != JsonValue::Type::Integer) return false;
  const std::int64_t v = node.AsInt();
  // Checked on the 64-bit value before the cast: 4294967297 would otherwise narrow to 1 and pass
  // as a real price.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

std::optional<std::vector<CategoryData>> GameCatalogue::Parse(std::string_view text,
                                                              std::string* error) {
  std::string parseError;
  std::optional<JsonValue> root = JsonValue::Parse(text, &parseError);
  if (!root) return Fail(error, "not JSON: " + parseError);
  if (!root->IsObject() || !(*root)["categories"].IsArray())
    return Fail(error, "no \"categories\" list");

  std::vector<CategoryData> categories;
  for (const JsonValue& c : (*root)["categories"].Items()) {
    // The index is the number of categories finished so far, so it counts from 0: a fault in the
    // second entry reads "category 1".
    const std::string where = "category " + std::to_string(categories.size());
    if (!c.IsObject() || !c["levels"].IsArray() || !c["displayName"].IsString())
      return Fail(error, where + ": needs a \"displayName\" text and a \"levels\" list");
    CategoryData category;
    category.displayName = c["displayName"].AsString();
    for (const JsonValue& l : c["levels"].Items()) {
      const std::string levelWhere = where + ", level " + std::to_string(category.levels.size());
      const JsonValue& file = l["levelFile"];
      if (!l.IsObject() || !file["text"].IsString())
        return Fail(error, levelWhere + ": needs a \"levelFile\" with its descriptor \"text\"");
      auto level =
          std::make_shared<LevelData>(TextAsset{file["name"].AsString(), file["text"].AsString()});
      if (!ReadInt(l["coinsToAward"], level->coinsToAward) ||
          !ReadInt(l["coinsToUnlock"], level->coinsToUnlock))
        return Fail(error,
                    levelWhere + ": \"coinsToAward\" and \"coinsToUnlock\" are whole numbers");
      if (!l["locked"].IsNull() && !l["locked"].IsBool())
        return Fail(error, levelWhere + ": \"locked\" is true or false");
      level->locked = l["locked"].AsBool();
      category.levels.push_back(std::move(level));
    }
    categories.push_back(std::move(category));
  }
  return categories;
}

std::optional<std::vector<CategoryData>> GameCatalogue::Load(const std::filesystem::path& path,
                                                             std::string* error) {
  std::optional<std::string> text = files::ReadFile(path);
  if (!text) return Fail(error, "cannot read " + path.string());
  std::optional<std::vector<CategoryData>> categories = Parse(*text, error);
  // Parse has already left its reason in the string, so the path only goes in front of it.
  if (!categories && error) *error = path.string() + ": " + *error;
  return categories;
}

}  // namespace tintaro
