// Zip archives through libzip: what opens, what is refused when it opens, and reads that would
// hand over damaged or oversized bytes.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/zip_archive.h"
#include "platform/zip_fixture.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::TempFolder;
using testing::WriteZip;

TEST(ZipArchive, EntriesAreListedAndReadByName) {
  TempFolder folder;
  const auto path = folder.Path() / "a.zip";
  // The folder entry with its trailing slash has to be listed too, in the order written.
  ASSERT_TRUE(WriteZip(path, {{"readme.txt", "hello"}, {"images/", ""}, {"images/a.png", "PNG"}}));
  std::string error;
  auto zip = ZipArchive::Open(path, &error);
  ASSERT_TRUE(zip) << error;
  EXPECT_EQ(zip->EntryNames(), (std::vector<std::string>{"readme.txt", "images/", "images/a.png"}));
  EXPECT_EQ(zip->Read("images/a.png"), "PNG");
  EXPECT_EQ(zip->EntrySize("readme.txt"), 5);
  EXPECT_FALSE(zip->Read("missing", &error));
  EXPECT_EQ(error, "no entry \"missing\"");
}

TEST(ZipArchive, EntryNamesThatWouldLandOutsideTheFolderAreRefused) {
  struct Case {
    std::string name;
    bool safe;
  };
  // Two dots matter only as a whole path part, so "a..b/c.." passes while "a/.." fails.
  // Backslashes count as separators, and a drive prefix, a line break or an empty name is refused.
  const Case cases[] = {
      {"a.png", true},        {"images/a.png", true},  {"dir/", true},
      {"./a", true},          {"a..b/c..", true},      {"..", false},
      {"../evil.txt", false}, {"a/../../evil", false}, {"a/..", false},
      {"..\\evil", false},    {"/etc/passwd", false},  {"\\server\\x", false},
      {"C:evil", false},      {"a\nb", false},         {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSafeZipEntryName(c.name), c.safe) << c.name;

  TempFolder folder;
  const auto path = folder.Path() / "slip.zip";
  // One bad name refuses the whole archive, although the entry before it is fine.
  ASSERT_TRUE(WriteZip(path, {{"fine.txt", "ok"}, {"../evil.txt", "owned"}}));
  std::string error;
  EXPECT_FALSE(ZipArchive::Open(path, &error));
  EXPECT_NE(error.find("the entry \"../evil.txt\" would land outside the archive's folder"),
            std::string::npos)
      << error;
}

TEST(ZipArchive, LimitsAndDamageAreRefusedWithAReason) {
  TempFolder folder;
  const auto path = folder.Path() / "a.zip";
  const std::string big(4096, 'x');
  ASSERT_TRUE(WriteZip(path, {{"a", big}, {"b", big}, {"c", "c"}}));
  std::string error;
  // The limits are the entry count, the bytes of one entry and the bytes in total. Here 3 entries
  // exceed 2; next, 4096 + 4096 + 1 = 8193 bytes exceed 5000.
  EXPECT_FALSE(ZipArchive::Open(path, &error, ZipLimits{2, 1 << 20, 1 << 20}));
  EXPECT_NE(error.find("3 entries, over the limit of 2"), std::string::npos) << error;
  EXPECT_FALSE(ZipArchive::Open(path, &error, ZipLimits{10, 1 << 20, 5000}));
  EXPECT_NE(error.find("unpacks to more than 5000 bytes"), std::string::npos) << error;
  // The limit for one entry is applied on reading, so the archive opens, "a" is refused and the
  // small "c" can still be read afterwards.
  auto zip = ZipArchive::Open(path, &error, ZipLimits{10, 100, 1 << 20});
  ASSERT_TRUE(zip) << error;
  EXPECT_FALSE(zip->Read("a", &error));
  EXPECT_EQ(error, "the entry \"a\" has 4096 bytes, over the limit of 100");
  EXPECT_EQ(zip->Read("c"), "c");

  // A flipped byte in the stored data fails the checksum instead of handing damaged bytes over.
  const auto stored = folder.Path() / "stored.zip";
  // Stored uncompressed, the 64 letters appear literally in the file and can be found; compressed,
  // they would not.
  ASSERT_TRUE(WriteZip(stored, {{"s", std::string(64, 'q')}}, true));
  std::string bytes = *files::ReadFile(stored);
  const std::size_t at = bytes.find(std::string(64, 'q'));
  ASSERT_NE(at, std::string::npos);
  // One letter replaces another, so sizes and offsets stay valid. Opening therefore succeeds and
  // only reading the entry notices the change.
  bytes[at + 3] = 'Q';
  ASSERT_TRUE(files::WriteFileAtomic(stored, bytes));
  zip = ZipArchive::Open(stored, &error);
  ASSERT_TRUE(zip) << error;
  EXPECT_FALSE(zip->Read("s", &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "not.zip", "not a zip at all"));
  EXPECT_FALSE(ZipArchive::Open(folder.Path() / "not.zip", &error));
  EXPECT_NE(error.find("as a zip archive"), std::string::npos) << error;
}

}  // namespace
}  // namespace tintaro
