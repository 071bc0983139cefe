/*
 * Feeds catalogue JSON to GameCatalogue::Parse and checks both outcomes: a well-formed text gives
 * categories with their levels in file order, and a malformed one gives no result but an error
 * naming the place. Load is tried only with a file that does not exist.
 */
#include <gtest/gtest.h>

#include "coloring/game_catalogue.h"

namespace tintaro {
namespace {

TEST(GameCatalogue, ReadsCategoriesAndLevelsAsTheContentBuildWritesThem) {
  std::string error;
  // In the raw string `\n` stays two characters and becomes a line break only when the JSON is
  // parsed; the first line of "text" is then the level's id and the second its asset path.
  // "attribution", "regions" and "colors" show that extra fields do not make parsing fail.
  auto categories = GameCatalogue::Parse(R"({
    "attribution": "ignored",
    "categories": [
      {"displayName": "Animals", "levels": [
        {"levelFile": {"name": "cat", "text": "cat\nlevels/cat"}, "coinsToAward": 12,
         "locked": false, "coinsToUnlock": 0, "regions": 80, "colors": 9},
        {"levelFile": {"name": "dog", "text": "dog\nlevels/dog"}, "coinsToAward": 15,
         "locked": true, "coinsToUnlock": 40}]},
      {"displayName": "Empty", "levels": []}]})",
                                         &error);
  // ASSERT rather than EXPECT here and on the sizes: the lines below dereference the result and
  // index into it.
  ASSERT_TRUE(categories) << error;
  ASSERT_EQ(categories->size(), 2u);
  const CategoryData& animals = (*categories)[0];
  EXPECT_EQ(animals.displayName, "Animals");
  ASSERT_EQ(animals.levels.size(), 2u);
  EXPECT_EQ(animals.levels[0]->levelFile.name, "cat");
  EXPECT_EQ(animals.levels[0]->Id(), "cat");
  EXPECT_EQ(animals.levels[0]->AssetPath(), "levels/cat");
  EXPECT_EQ(animals.levels[0]->coinsToAward, 12);
  EXPECT_FALSE(animals.levels[0]->locked);
  EXPECT_TRUE(animals.levels[1]->locked);
  EXPECT_EQ(animals.levels[1]->coinsToUnlock, 40);
  EXPECT_TRUE((*categories)[1].levels.empty());
}

TEST(GameCatalogue, RefusesTextThatIsNotACatalogueAndSaysWhere) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each expected error is matched as a part of the message, so an entry may give just a fragment.
  // The number 99999999999 is whole but beyond a 32-bit int, whose largest value is 2147483647,
  // and is refused like 1.5.
  for (const Case& c : {
           Case{"{", "not JSON"},
           Case{R"({"levels": []})", "no \"categories\" list"},
           Case{R"({"categories": [{"levels": []}]})", "category 0: needs a \"displayName\""},
           Case{R"({"categories": [{"displayName": "A", "levels": [{"coinsToAward": 1}]}]})",
                "category 0, level 0: needs a \"levelFile\""},
           Case{R"({"categories": [{"displayName": "A", "levels": [
                  {"levelFile": {"text": "a\nb"}, "coinsToUnlock": 1.5}]}]})",
                "category 0, level 0: \"coinsToAward\" and \"coinsToUnlock\" are whole numbers"},
           Case{R"({"categories": [{"displayName": "A", "levels": [
                  {"levelFile": {"text": "a\nb"}, "coinsToAward": 99999999999}]}]})",
                "whole numbers"},
           Case{R"({"categories": [{"displayName": "A", "levels": [
                  {"levelFile": {"text": "a\nb"}, "locked": "yes"}]}]})",
                "\"locked\" is true or false"},
       }) {
    // Adds the case's JSON to any failure message, since all the cases share the same checks.
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(GameCatalogue::Parse(c.text, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(GameCatalogue::Load("/nonexistent/catalogue.json", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace tintaro
