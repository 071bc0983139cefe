// Kills a child process (SIGKILL) at many points while it saves, and checks that every section
// file then holds a complete section: the old content or a new one, never damaged or empty.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "foundation/save_manager.h"
#include "foundation/versioned_section.h"
#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;

using testing::VersionedSection;
constexpr int kPlayedLevels = 600;

class SaveCrashTest : public testing::SceneTest {};

TEST_F(SaveCrashTest, KilledWhileSavingLeavesEveryFileOldOrNew) {
  SaveManager& manager = Create("save").AddComponent<SaveManager>();
  manager.enableEncryption = true;
  std::vector<std::unique_ptr<VersionedSection>> sections;
  for (const char* id : {"game_manager", "currency_manager", "sound_manager"}) {
    sections.push_back(std::make_unique<VersionedSection>(id, kPlayedLevels));
    manager.Register(*sections.back());
  }
  manager.Save();  // version 0: the old content

  // How long one save of every section takes, to spread the kill points over several saves.
  auto begin = std::chrono::steady_clock::now();
  constexpr int kTimingSaves = 10;
  for (int i = 0; i < kTimingSaves; ++i)
    manager.Save();
  double saveMicros =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
      kTimingSaves;
  manager.Save();

  constexpr int kPoints = 240;
  int killedAfterNewWrites = 0;
  std::int64_t nextVersion = 1;
  for (int point = 0; point < kPoints; ++point) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::int64_t firstVersion = nextVersion;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves new versions until it is killed.
      close(ready[0]);
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      for (std::int64_t v = firstVersion;; ++v) {
        for (auto& section : sections)
          section->version = v;
        manager.Save();
      }
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Kill points: evenly spread over the child's first one and a half saves.
    auto delay = std::chrono::duration<double, std::micro>(saveMicros * 1.5 * point / kPoints);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    ASSERT_TRUE(testing::EndedBySignal(child));

    // Every file must hold a complete section of some version the child or the parent wrote.
    bool anyNew = false;
    for (auto& section : sections) {
      const std::string id = section->SaveId();
      std::optional<std::string> bytes = files::ReadFile(SaveManager::GetSaveFilePath(id));
      ASSERT_TRUE(bytes && !bytes->empty()) << "point " << point << ": " << id << " is empty";
      std::optional<JsonValue> root = JsonValue::Parse(SaveManager::Scramble(*bytes, manager.key));
      ASSERT_TRUE(root) << "point " << point << ": " << id << " is damaged";
      std::int64_t version = (*root)["version"].AsInt();
      ASSERT_EQ(*root, VersionedSection::Content(id, version, kPlayedLevels))
          << "point " << point << ": " << id;
      ASSERT_TRUE(version == 0 || version < firstVersion + 1000) << version;
      if (version >= firstVersion) {
        anyNew = true;
        nextVersion = std::max(nextVersion, version + 1);
      }
    }
    if (anyNew) ++killedAfterNewWrites;
    // The loader agrees and finds nothing damaged (it also clears the killed write's temporary).
    for (auto& section : sections)
      ASSERT_TRUE(manager.LoadSave(*section)) << "point " << point;
    ASSERT_EQ(log.CountContaining(LogLevel::Error, "damaged"), 0);
    nextVersion += 1000;
  }
  std::cout << "save crash test: " << kPoints << " kill points tried (one save of 3 sections "
            << "takes " << static_cast<int>(saveMicros) << " us), " << killedAfterNewWrites
            << " after the child had replaced a file, 0 damaged files" << std::endl;
  EXPECT_GT(killedAfterNewWrites, 0);
  for (auto& section : sections)
    manager.Unregister(*section);
}

}  // namespace
}  // namespace tintaro
