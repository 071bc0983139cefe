/*
 * Checks the preference store by what reaches the disk: values are set and saved through one
 * FilePrefs, and a second one opened on the same path must read them back. Other tests cover calls
 * that are refused and files that are damaged, cannot be written or are cut off by a kill. They
 * share a fixture whose temporary folder holds the file and whose log capture shows which failures
 * were reported. When a save writes at all is checked on MemoryPrefs, which counts its saves and
 * can be made to fail.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/files.h"
#include "platform/killed_write.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::KilledDuringWrite;
using testing::LogCapture;
using testing::TempFolder;

class PrefsFileTest : public ::testing::Test {
 protected:
  fs::path Path() const { return folder.Path() / FilePrefs::kFileName; }
  int CountFiles() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path()))
      ++count;
    return count;
  }

  TempFolder folder;
  LogCapture log;
};

TEST_F(PrefsFileTest, AnyUtf8KeyAndValueRoundTripsThroughTheFile) {
  // Two strings hold a nul and are built with their lengths, 10 and 3 bytes; from a bare literal
  // they would end at the nul.
  const std::pair<std::string, std::string> cases[] = {
      {"TASK_DATA", "[{\"task_chain_id\":1,\"task_sub_id\":1,\"progress\":0,\"award_is_get\":0}]"},
      {"errorCode\xEF\xBC\x9A", "\xE4\xBD\xA0\xE5\xA5\xBD"},  // full-width colon, Chinese
      {"\xF0\x9F\x8E\xA8 palette", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
      {"quotes \" and \\ back", "line\nbreak\ttab\x01control"},
      {"empty value", ""},
      {std::string("nul\0inside", 10), std::string("a\0b", 3)},
      {"PLAYFAB_USER_EMAIL", "pl\xC3\xA4yer@example.com"},
  };
  {
    FilePrefs prefs(Path());
    for (const auto& [key, value] : cases)
      ASSERT_TRUE(prefs.SetString(key, value)) << key;
    ASSERT_TRUE(prefs.SetInt("min", std::numeric_limits<int>::min()));
    ASSERT_TRUE(prefs.SetInt("max", std::numeric_limits<int>::max()));
    // One third has no exact binary form and is compared for equality below, so the file must keep
    // enough digits to give back the same float.
    ASSERT_TRUE(prefs.SetFloat("third", 1.0f / 3.0f));
    // A whole float must not come back as an int, or GetFloat would return its fallback.
    ASSERT_TRUE(prefs.SetFloat("whole", 2.0f));
    ASSERT_TRUE(prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min()));
    ASSERT_TRUE(prefs.Save());
  }
  FilePrefs again(Path());
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(again.HasKey(key)) << key;
    EXPECT_EQ(again.GetString(key, "absent"), value) << key;
  }
  EXPECT_EQ(again.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(again.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(again.GetFloat("third"), 1.0f / 3.0f);
  EXPECT_EQ(again.GetFloat("whole"), 2.0f);
  EXPECT_EQ(again.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(PrefsFileTest, ValuesReadAsTheirOwnTypeOnlyAndDeletedKeysStayDeleted) {
  {
    FilePrefs prefs(Path());
    prefs.SetString("s", "7");
    prefs.SetInt("i", 7);
    prefs.SetFloat("f", 7.5f);
    prefs.SetString("gone", "x");
    prefs.DeleteKey("gone");
    prefs.DeleteKey("never there");
    ASSERT_TRUE(prefs.Save());
  }
  FilePrefs prefs(Path());
  // The text 7 is not converted to a number; a key of another type answers like a missing one,
  // with the caller's fallback.
  EXPECT_EQ(prefs.GetInt("s", -1), -1);
  EXPECT_EQ(prefs.GetString("i", "fallback"), "fallback");
  EXPECT_EQ(prefs.GetInt("f", -1), -1);
  EXPECT_EQ(prefs.GetFloat("i", -1), -1);
  EXPECT_EQ(prefs.GetInt("i"), 7);
  EXPECT_EQ(prefs.GetFloat("f"), 7.5f);
  EXPECT_FALSE(prefs.HasKey("gone"));
  EXPECT_EQ(prefs.GetString("absent", "fb"), "fb");

  prefs.SetInt("s", 3);  // a key changes its type when set again
  EXPECT_EQ(prefs.GetInt("s"), 3);
  EXPECT_EQ(prefs.GetString("s", "fb"), "fb");
  prefs.DeleteAll();
  ASSERT_TRUE(prefs.Save());
  EXPECT_FALSE(FilePrefs(Path()).HasKey("i"));
}

TEST_F(PrefsFileTest, TextsTheFileCouldNotHoldUnchangedAreRefused) {
  FilePrefs prefs(Path());
  EXPECT_FALSE(prefs.SetString("bad", "\xC3"));          // truncated sequence
  EXPECT_FALSE(prefs.SetString("bad", "\xED\xA0\x80"));  // encoded surrogate
  EXPECT_FALSE(prefs.SetString("\xFF key", "value"));    // stray byte in the key
  EXPECT_FALSE(prefs.SetInt("", 1));                     // empty key
  EXPECT_FALSE(prefs.SetFloat("nan", std::nanf("")));    // not finite
  EXPECT_FALSE(prefs.SetFloat("inf", INFINITY));
  EXPECT_FALSE(prefs.HasKey("bad"));
  // A refused call leaves the store as it was, so there is nothing to save.
  EXPECT_FALSE(prefs.Dirty());
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 6u);
}

TEST_F(PrefsFileTest, SavingWritesOnlyWhenSomethingChanged) {
  MemoryPrefs prefs;
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(prefs.SaveCount(), 0);
  prefs.SetString("k", "v");
  EXPECT_TRUE(prefs.Save());
  prefs.SetString("k", "v");  // the same value again
  prefs.DeleteKey("absent");
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(prefs.SaveCount(), 1);

  prefs.SetFailWrites(true);
  prefs.SetInt("n", 1);
  EXPECT_FALSE(prefs.Save());
  // The change stays pending, so the next Save can write it without another SetInt.
  EXPECT_TRUE(prefs.Dirty());
  prefs.SetFailWrites(false);
  EXPECT_TRUE(prefs.Save());
  // The failed attempt is not counted: one save for k, one for n.
  EXPECT_EQ(prefs.SaveCount(), 2);
}

TEST_F(PrefsFileTest, TheFileIsPrivateToItsOwner) {
  FilePrefs prefs(Path());
  prefs.SetString("PLAYFAB_USER_EMAIL", "a@b.c");
  ASSERT_TRUE(prefs.Save());
  struct stat info {};
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  // The mask drops the file type bits of st_mode; 0600 lets the owner read and write and gives
  // group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PrefsFileTest, DamagedFileIsMovedAsideAndLoggedAndTheStoreStartsEmpty) {
  const std::string cases[] = {
      "{\"strings\":{\"TASK_DATA\":\"[{",  // cut off during a write in place
      "[1,2,3]",                           // not an object
      "",                                  // empty
      std::string(FilePrefs::kMaxFileBytes + 1, ' '),
  };
  int round = 0;
  for (const std::string& text : cases) {
    ++round;
    SCOPED_TRACE(round);
    log.Clear();
    ASSERT_TRUE(files::WriteFileAtomic(Path(), text));
    FilePrefs prefs(Path());
    EXPECT_FALSE(prefs.HasKey("TASK_DATA"));
    // Files set aside in earlier rounds stay in the folder, so the name needs a number from the
    // second on: round 1 gives .damaged, round 2 .damaged-2.
    fs::path aside =
        Path().string() + (round == 1 ? ".damaged" : ".damaged-" + std::to_string(round));
    EXPECT_TRUE(fs::exists(aside)) << aside;
    EXPECT_FALSE(fs::exists(Path()));
    ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    // rfind from position 0 can match at the start alone, so a result of 0 means the message
    // begins with this text.
    EXPECT_EQ(log.Texts(LogLevel::Error)[0].rfind(
                  "[Prefs] Preferences file " + Path().string() + " is damaged: ", 0),
              0u);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("moved it to " + aside.string()),
              std::string::npos);
  }
}

TEST_F(PrefsFileTest, FailedSaveKeepsTheOldFileAndTheValuesInMemory) {
  // A plain file stands where the store's folder should be, so the path below it cannot be
  // created, whatever rights the test runs with.
  fs::path blocked = folder.Path() / "not-a-folder";
  ASSERT_TRUE(files::WriteFileAtomic(blocked, "x"));
  FilePrefs prefs(blocked / FilePrefs::kFileName);
  prefs.SetString("k", "v");
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(prefs.Dirty());
  EXPECT_EQ(prefs.GetString("k"), "v");
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[Prefs] Not saved: "), 1);
}

TEST_F(PrefsFileTest, AKillDuringASaveLeavesTheOldValues) {
  {
    FilePrefs prefs(Path());
    prefs.SetString("TASK_DATA", "old");
    ASSERT_TRUE(prefs.Save());
  }
  const std::string big(64 * 1024, 'n');
  // The child may write 8 KiB per file: the save of 64 KiB dies half-way through its temporary
  // file.
  ASSERT_TRUE(KilledDuringWrite(
      [&] {
        FilePrefs prefs(Path());
        prefs.SetString("TASK_DATA", big);
        prefs.Save();
      },
      8 * 1024));
  EXPECT_EQ(CountFiles(), 2) << "the killed save leaves its temporary file";

  // The cut-off text went to the temporary file and the preferences file was not touched, so the
  // old value is whole.
  FilePrefs after(Path());
  EXPECT_EQ(after.GetString("TASK_DATA"), "old");
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  EXPECT_EQ(CountFiles(), 1) << "opening removes the stale temporary file";

  after.SetString("TASK_DATA", big);
  ASSERT_TRUE(after.Save());
  EXPECT_EQ(FilePrefs(Path()).GetString("TASK_DATA"), big);
}

}  // namespace
}  // namespace tintaro
