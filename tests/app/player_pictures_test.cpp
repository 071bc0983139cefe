// The catalogue of the player's own pictures in the data folder: kept across loads, and what a
// damaged or half-written folder reads as.
#include "screens/player_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;

void MakeLevelFolder(const PlayerPictures& pictures, const std::string& id) {
  ASSERT_TRUE(files::WriteFileAtomic(pictures.LevelsFolder() / id / "bytes.bytes", "level"));
}

std::vector<std::string> Ids(const PlayerPictures& pictures) {
  std::vector<std::string> ids;
  for (const PlayerPicture& picture : pictures.Pictures())
    ids.push_back(picture.id);
  return ids;
}

TEST(PlayerPictures, AddedPicturesAreKeptAndIdsAreNeverReused) {
  testing::TempFolder folder;
  PlayerPictures pictures(folder.Path() / "MyPictures");
  pictures.Load();
  EXPECT_TRUE(pictures.Pictures().empty());
  // The built-in catalogue's ids are skipped.
  const std::string first = pictures.NextId([](const std::string& id) { return id == "own_1"; });
  EXPECT_EQ(first, "own_2");
  MakeLevelFolder(pictures, first);
  ASSERT_TRUE(pictures.Add({first, "beach.jpg", 120, 18}));
  EXPECT_EQ(pictures.NextId({}), "own_3");

  PlayerPictures again(folder.Path() / "MyPictures");
  again.Load();
  ASSERT_EQ(again.Pictures().size(), 1u);
  EXPECT_EQ(again.Pictures()[0].name, "beach.jpg");
  EXPECT_EQ(again.Pictures()[0].regions, 120);
  EXPECT_EQ(again.NextId({}), "own_3");

  const CategoryData category = again.Category("My pictures");
  EXPECT_TRUE(category.playerMade);
  ASSERT_EQ(category.levels.size(), 1u);
  EXPECT_EQ(category.levels[0]->Id(), "own_2");
  EXPECT_EQ(category.levels[0]->AssetPath(), "user/own_2");
  EXPECT_FALSE(category.levels[0]->locked);
  EXPECT_EQ(category.levels[0]->coinsToAward, 0);

  // Only ids of the player's pictures are listed (they name folders).
  EXPECT_FALSE(pictures.Add({"../cat", "x.jpg", 1, 1}));
  EXPECT_FALSE(pictures.Add({"cat", "x.jpg", 1, 1}));
}

TEST(PlayerPictures, APictureIsNamedByItsFilesStemOnOneReadableBoundedLine) {
  const std::string accent = "\xC3\xA9";  // two bytes
  std::string accents;
  for (int i = 0; i < 100; ++i)
    accents += accent;
  const struct {
    std::string file, name;
  } cases[] = {
      {"/home/me/Pictures/beach day.jpg", "beach day"},
      {"relative/folder/cat.final.png", "cat.final"},
      {"/p/ tabs\tand\nbreaks\r\n here .svg", "tabs and breaks here"},
      {"/p/\x1B[31mred\x07\x7F\xC2\x85.png", "[31mred"},      // ESC, BEL, DEL, a C1 control
      {"/p/\xE2\x80\xAEgpj.exe\xE2\x80\xAC.png", "gpj.exe"},  // a right-to-left override
      {"/p/\xFF\xFE\xC3.jpg", "My picture"},                  // not UTF-8 at all
      {"/p/   .jpg", "My picture"},
      {"/p/" + accents + ".jpg", accents.substr(0, 60)},  // cut between characters
      {"/p/" + std::string(59, 'a') + accent + ".jpg", std::string(59, 'a')},
  };
  for (const auto& c : cases) {
    const std::string name = PlayerPictures::NameOf(c.file);
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_LE(name.size(), PlayerPictures::kMaxNameBytes);
  }

  // A catalogue of an earlier version named pictures by the whole path of their file.
  testing::TempFolder folder;
  PlayerPictures pictures(folder.Path() / "MyPictures");
  MakeLevelFolder(pictures, "own_1");
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "MyPictures/pictures.json",
                                     R"({"next": 2, "pictures": [{"id": "own_1", "name": )"
                                     R"("/home/me/Private/holiday\u0007.jpg"}]})"));
  pictures.Load();
  ASSERT_EQ(pictures.Pictures().size(), 1u);
  EXPECT_EQ(pictures.Pictures()[0].name, "holiday.jpg");
}

TEST(PlayerPictures, ADamagedFolderReadsAsWhatIsWholeInIt) {
  testing::TempFolder folder;
  testing::LogCapture log;
  const fs::path root = folder.Path() / "MyPictures";
  PlayerPictures pictures(root);
  MakeLevelFolder(pictures, "own_1");
  MakeLevelFolder(pictures, "own_4");
  MakeLevelFolder(pictures, "own_9");  // not listed: an import stopped before it was
  ASSERT_TRUE(
      files::WriteFileAtomic(pictures.LevelsFolder() / ".own_5.partial" / "bytes.bytes", "half"));
  ASSERT_TRUE(files::WriteFileAtomic(root / "pictures.json", R"({"next": 7, "pictures": [
    {"id": "own_1", "name": "a.jpg"}, {"id": "own_2", "name": "gone.jpg"},
    {"id": "../../secret", "name": "b.jpg"}, {"id": "own_1", "name": "twice.jpg"},
    {"id": "own_4", "name": "c.png"}]})"));
  pictures.Load();
  EXPECT_EQ(Ids(pictures), (std::vector<std::string>{"own_1", "own_4"}));
  EXPECT_EQ(pictures.NextId({}), "own_7");
  EXPECT_FALSE(fs::exists(pictures.LevelsFolder() / "own_9"));
  EXPECT_FALSE(fs::exists(pictures.LevelsFolder() / ".own_5.partial"));
  EXPECT_TRUE(fs::exists(pictures.LevelsFolder() / "own_4"));
  EXPECT_EQ(log.CountContaining(LogLevel::Warning, "[PlayerPictures]"), 3);

  // A catalogue that is not JSON is moved aside; new pictures can be kept again.
  ASSERT_TRUE(files::WriteFileAtomic(root / "pictures.json", "{\"pictures\": [tru"));
  pictures.Load();
  EXPECT_TRUE(pictures.Pictures().empty());
  EXPECT_TRUE(fs::exists(root / "pictures.json.damaged"));
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "pictures.json is damaged: it is not valid JSON"),
            1);
  MakeLevelFolder(pictures, "own_1");
  EXPECT_TRUE(pictures.Add({"own_1", "again.jpg", 3, 3}));
}

}  // namespace
}  // namespace tintaro::app
