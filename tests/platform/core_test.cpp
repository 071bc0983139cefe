// Callback lists, payloads, the log, type names and files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/payload.h"
#include "platform/type_name.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace tintaro {

// Exercises the platform helpers through their public calls, each test on objects it builds
// itself. Handlers and log calls leave traces in local counters, vectors or a capture, which are
// then compared with exact values. The file tests write inside a temporary folder and read back
// through the same helpers, so writing and reading check each other. The last test changes
// process-wide state, the data folder setting and an environment variable, and undoes both. The
// two empty types stay outside the unnamed namespace because their qualified names appear in an
// expected string.
struct NamedForTest {};
template <typename T>
struct Box {};

namespace {

TEST(CallbackList, AssignReplacesAddAppendsAndHandlesRemove) {
  std::vector<std::string> calls;
  CallbackList<void(int)> list;
  list += [&](int v) { calls.push_back("a" + std::to_string(v)); };
  auto b = list.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  list(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_TRUE(list.Remove(b));
  // A handle works once: removing it again reports false instead of touching another handler.
  EXPECT_FALSE(list.Remove(b));
  list(2);
  EXPECT_EQ(calls.back(), "a2");
  list = [&](int v) { calls.push_back("c" + std::to_string(v)); };
  calls.clear();
  list(3);
  EXPECT_EQ(calls, std::vector<std::string>{"c3"});
  list = nullptr;
  EXPECT_TRUE(list.Empty());
}

TEST(CallbackList, HandlersMayChangeTheListWhileItIsCalled) {
  CallbackList<void()> list;
  int first = 0, added = 0;
  // Declared before the handler because Add returns the handle only once the lambda exists; the
  // capture by reference lets the handler read the final value when it runs.
  CallbackList<void()>::Handle self = 0;
  // The handler goes on using its captures after removing itself, so the list must keep a running
  // callable alive until it returns.
  self = list.Add([&] {
    ++first;
    list.Remove(self);
    list += [&] { ++added; };
  });
  list();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 0);  // added during the call: runs from the next call on
  list();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 1);
}

TEST(Payload, MatchesOnlyTheExactType) {
  struct Base {
    virtual ~Base() = default;
  };
  struct Derived : Base {};
  Derived derived;
  // std::any remembers the static type it was given, here int, std::string and Derived*, and
  // lookups convert nothing.
  Payload payload{std::any(42), std::any(std::string("id")), std::any(&derived)};
  EXPECT_TRUE(HoldsExactly<int>(payload[0]));
  EXPECT_FALSE(HoldsExactly<long>(payload[0]));
  ASSERT_NE(PayloadGet<std::string>(payload, 1), nullptr);
  EXPECT_EQ(*PayloadGet<std::string>(payload, 1), "id");
  EXPECT_EQ(PayloadGet<const char*>(payload, 1), nullptr);
  EXPECT_EQ(PayloadGet<Base*>(payload, 2), nullptr);  // a Derived* is not a Base*
  EXPECT_NE(PayloadGet<Derived*>(payload, 2), nullptr);
  Payload empty;
  // An index past the end gives null, so callers can probe optional arguments without checking the
  // size first.
  EXPECT_EQ(PayloadGet<int>(empty, 0), nullptr);
}

TEST(Log, SubscribersGetEveryLevelAndCaptureChecksExactTexts) {
  testing::LogCapture capture;
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three");
  EXPECT_EQ(capture.Messages(),
            (std::vector<testing::LoggedMessage>{
                {LogLevel::Info, "one"}, {LogLevel::Warning, "two"}, {LogLevel::Error, "three"}}));
  EXPECT_EQ(capture.Count(LogLevel::Warning, "two"), 1);
  // Level and text must both match: "two" was logged, but as a warning.
  EXPECT_EQ(capture.Count(LogLevel::Error, "two"), 0);
}

TEST(TypeName, IsTheUnqualifiedClassName) {
  EXPECT_EQ(TypeName<NamedForTest>(), "NamedForTest");
  // Only the outer name loses its namespace; template arguments keep theirs.
  EXPECT_EQ(TypeName<Box<NamedForTest>>(), "Box<tintaro::NamedForTest>");
  EXPECT_EQ(TypeName<int>(), "int");
}

TEST(Files, AtomicWriteReplacesWholeFilesAndCreatesFolders) {
  testing::TempFolder folder;
  // Neither "a" nor "b" exists yet, so the first write has to create both levels.
  auto path = folder.Path() / "a" / "b" / "save.json";
  std::string error;
  ASSERT_TRUE(files::WriteFileAtomic(path, "first", &error)) << error;
  ASSERT_TRUE(files::WriteFileAtomic(path, "second, longer", &error)) << error;
  EXPECT_EQ(files::ReadFile(path), "second, longer");
  // No temporary file is left behind.
  int entries = 0;
  for (auto it = std::filesystem::directory_iterator(path.parent_path());
       it != std::filesystem::directory_iterator(); ++it)
    ++entries;
  EXPECT_EQ(entries, 1);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving just the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_FALSE(files::ReadFile(folder.Path() / "missing"));
}

TEST(Files, FailedWriteKeepsTheOldFileAndSaysWhy) {
  testing::TempFolder folder;
  auto path = folder.Path() / "save.json";
  ASSERT_TRUE(files::WriteFileAtomic(path, "old"));
  // A directory in the way of the temporary file's rename.
  auto blocked = folder.Path() / "dir";
  std::filesystem::create_directories(blocked / "inside");
  std::string error;
  EXPECT_FALSE(files::WriteFileAtomic(blocked, "new", &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_EQ(files::ReadFile(path), "old");
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
}

TEST(Files, ReadsReturnTheWholeFileAndABoundedReadNeverMoreThanItsLimit) {
  testing::TempFolder folder;
  // Larger than one read step, with bytes that are not text.
  std::string big(300 * 1024 + 7, '\0');
  // The i / 251 term shifts the pattern, so it does not repeat every 256 bytes: byte 0 is 0 but
  // byte 256 is 1792 + 1, which the cast cuts to 1. Misplaced blocks therefore show up in the
  // comparison.
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7 + i / 251);
  const auto bigPath = folder.Path() / "big.bin";
  ASSERT_TRUE(files::WriteFileAtomic(bigPath, big));
  EXPECT_EQ(files::ReadFile(bigPath), big);
  // A file that states no size (procfs) is read to its end all the same.
  const std::optional<std::string> status = files::ReadFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);

  struct Case {
    std::filesystem::path path;
    std::uintmax_t limit;
    bool read;
    std::string problem;
  };
  // The limit is inclusive: the file has 307207 bytes, so 307207 reads it whole and 307206 refuses
  // it rather than returning a shortened text.
  const Case cases[] = {
      {bigPath, big.size(), true, ""},
      {bigPath, big.size() - 1, false, "it is larger than"},
      {bigPath, 0, false, "it is larger than"},
      {folder.Path() / "missing", 100, false, "it cannot be read"},
      // No end, no stated size: refused, not read until the limit (or the memory) runs out.
      {"/dev/zero", 100, false, "it cannot be read"},
      {folder.Path(), 100, false, "it cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " up to " + std::to_string(c.limit));
    std::string problem;
    const std::optional<std::string> text = files::ReadFileUpTo(c.path, c.limit, &problem);
    EXPECT_EQ(text.has_value(), c.read) << problem;
    if (c.read) {
      EXPECT_EQ(*text, big);
    }
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
}

TEST(Files, DataAndCacheFoldersFollowTheSettingOrXdg) {
  testing::TempFolder folder;
  files::SetDataFolder(folder.Path() / "data");
  EXPECT_EQ(files::DataFolder(), folder.Path() / "data");
  EXPECT_EQ(files::CacheFolder(), folder.Path() / "data" / "cache");
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "data" / "cache"));
  // An empty path withdraws the setting, so the environment variable decides again.
  files::SetDataFolder({});
  // Copied into a string because the pointer from getenv may not survive the setenv below.
  std::string saved = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", (folder.Path() / "xdg").c_str(), 1);
  EXPECT_EQ(files::DataFolder(), folder.Path() / "xdg" / "tintaro");
  // The environment is shared by the whole process, so later tests would otherwise see a path
  // inside this test's temporary folder.
  if (saved.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace tintaro
