// The save as one transaction: a process killed before any single file operation of a two-section
// save leaves, after the next start's recovery, both sections old or both new.
#include "foundation/save_transaction.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "foundation/save_manager.h"
#include "foundation/versioned_section.h"
#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using FileStep = SaveTransaction::Step;

using testing::VersionedSection;

// Both sections are registered with the same manager, so Save() without an argument writes them
// together, while Save(section) writes one alone. The tests give them equal versions before each
// full save, which makes a half-finished save show up as two different numbers.
class SaveTransactionTest : public testing::SceneTest {
 protected:
  SaveTransactionTest() {
    manager = &Create("save").AddComponent<SaveManager>();
    manager->saveInterval = 0;
    manager->Register(game);
    manager->Register(currency);
  }
  // The sections are members of this fixture and the scene belongs to its base. This body runs
  // before either is torn down, so the manager lets go of the sections while they still exist.
  ~SaveTransactionTest() override {
    manager->Unregister(game);
    manager->Unregister(currency);
  }

  // The versions a fresh save manager reads at the next start (which recovers first).
  std::pair<std::int64_t, std::int64_t> VersionsAtNextStart() {
    // A new manager has none of the running manager's state, so what it returns comes from the
    // folder alone.
    SaveManager& next = Create("next_start").AddComponent<SaveManager>();
    std::optional<JsonValue> a = next.LoadSave("game_manager");
    std::optional<JsonValue> b = next.LoadSave("currency_manager");
    engine.Destroy(next.Object());
    Step();
    // A section that cannot be loaded counts as -1, which keeps a lost file apart from a valid
    // version 0.
    return {a ? (*a)["version"].AsInt() : -1, b ? (*b)["version"].AsInt() : -1};
  }
  std::set<std::string> FilesInFolder() {
    // A set makes the comparison independent of the order in which the directory is listed.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(SaveManager::SaveFolderPath()))
      names.insert(entry.path().filename().string());
    return names;
  }
  void SetVersion(std::int64_t v) { game.version = currency.version = v; }

  VersionedSection game{"game_manager"};
  VersionedSection currency{"currency_manager"};
  SaveManager* manager = nullptr;
};

TEST_F(SaveTransactionTest, KilledBeforeAnyWriteFsyncOrRenameLeavesBothSectionsOldOrBothNew) {
  manager->Save();  // version 0 on disk
  // The operations of one save from a settled folder.
  std::vector<FileStep> steps;
  // The hook runs before each file operation, so this list gives the number of points at which the
  // loop below can kill the save.
  manager->SetStepHook([&steps](FileStep step, const fs::path&) { steps.push_back(step); });
  SetVersion(1);
  manager->Save();
  // The hook must go before the loop: it would append to steps during the parent's own saves, and
  // the loop's bound is steps.size().
  manager->SetStepHook({});
  // Guards the loop against passing with little or nothing to kill; the next check wants each kind
  // of operation among the steps.
  ASSERT_GE(steps.size(), 10u);
  for (FileStep kind : {FileStep::Write, FileStep::Sync, FileStep::Rename, FileStep::Remove})
    EXPECT_NE(std::find(steps.begin(), steps.end(), kind), steps.end());

  int old = 0, fresh = 0;
  for (std::size_t kill = 0; kill < steps.size(); ++kill) {
    // Each round starts from version 0 again, because the round before may have left version 1 on
    // disk.
    SetVersion(0);
    ASSERT_TRUE(manager->Save(game) && manager->Save(currency));
    ASSERT_EQ(VersionsAtNextStart(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // The child shares the folder on disk but has its own copy of memory. Its hook and its version
    // 1 therefore never reach the parent, whose sections stay at 0.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::size_t count = 0;
      manager->SetStepHook([&count, kill](FileStep, const fs::path&) {
        // With kill = 0 the child dies before the first operation; with kill = 3 operations 0, 1
        // and 2 finish and the fourth never starts. SIGKILL cannot be caught, so no destructor or
        // buffer flush tidies up.
        if (count++ == kill) raise(SIGKILL);
      });
      SetVersion(1);
      manager->Save();
      // _exit skips the exit handlers and static destructors that the child inherited from the
      // test process.
      _exit(3);  // the kill point was never reached
    }
    ASSERT_TRUE(testing::EndedBySignal(child)) << "kill before step " << kill;

    auto [a, b] = VersionsAtNextStart();
    ASSERT_EQ(a, b) << "kill before step " << kill << " left the sections disagreeing";
    // Equal versions are not enough: two unreadable sections would agree on -1.
    ASSERT_TRUE(a == 0 || a == 1) << a;
    (a == 0 ? old : fresh)++;
    // Neither a .new copy nor the journal may outlive recovery, whichever way it went.
    EXPECT_EQ(FilesInFolder(),
              (std::set<std::string>{"game_manager.json", "currency_manager.json"}))
        << "kill before step " << kill << " left files behind";
  }
  std::cout << "save transaction: killed before each of " << steps.size()
            << " file operations of a two-section save: " << old << " times all old, " << fresh
            << " times all new" << std::endl;
  // Early kills have to keep the old state and late ones the new. If either count were 0, the
  // switch from old to new would not lie inside the recorded steps.
  EXPECT_GT(old, 0);
  EXPECT_GT(fresh, 0);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "damaged"), 0);
}

TEST_F(SaveTransactionTest, RecoveryFinishesAJournalAndDropsWhatNeverReachedOne) {
  struct Case {
    const char* name;
    const char* journal;  // null: none
    bool newGameCopy, newCurrencyCopy;
    std::pair<std::int64_t, std::int64_t> expected;
  };
  // A complete journal has a header, one file name per line and a closing end line. The end line
  // shows that the list was written in full.
  const char* complete = "tintaro save journal 1\ngame_manager.json\ncurrency_manager.json\nend\n";
  const std::vector<Case> cases = {
      {"no journal: the copies are thrown away", nullptr, true, true, {0, 0}},
      {"journal: both copies renamed", complete, true, true, {5, 5}},
      {"journal: the first copy renamed before the crash", complete, false, true, {5, 5}},
      {"journal without its end line",
       "tintaro save journal 1\ngame_manager.json\n",
       true,
       true,
       {0, 0}},
      {"journal naming a file outside the folder",
       "tintaro save journal 1\n../game_manager.json\nend\n",
       true,
       true,
       {0, 0}},
  };
  for (const Case& c : cases) {
    SetVersion(0);
    manager->Save();
    const fs::path folder = SaveManager::SaveFolderPath();
    auto copy = [&](const char* name) {
      // The stream is a temporary, so it is closed at the end of this statement and the copy is
      // complete on disk before recovery looks at it.
      std::ofstream(folder / (std::string(name) + ".json.new")) << R"({"version":5,"coins":500})";
    };
    if (c.newGameCopy) copy("game_manager");
    if (c.newCurrencyCopy) copy("currency_manager");
    // The first copy was renamed already: its file holds the new text.
    if (c.journal && !c.newGameCopy)
      std::ofstream(folder / "game_manager.json") << R"({"version":5,"coins":500})";
    if (c.journal) std::ofstream(folder / "save.journal") << c.journal;
    manager->enableEncryption = false;
    SaveManager& next = Create("next").AddComponent<SaveManager>();
    next.enableEncryption = false;
    // Version 0 files were written scrambled; read the new ones plain and the old ones through
    // the scrambler.
    auto version = [&](const std::string& id) -> std::int64_t {
      // Returns -1 for a missing file and -2 for text that parses neither way. Scrambling with the
      // same key a second time restores the plain text.
      std::optional<std::string> text = files::ReadFile(folder / (id + ".json"));
      if (!text) return -1;
      std::optional<JsonValue> plain = JsonValue::Parse(*text);
      if (plain) return (*plain)["version"].AsInt();
      std::optional<JsonValue> scrambled =
          JsonValue::Parse(SaveManager::Scramble(*text, SaveManager::kSaveKey));
      return scrambled ? (*scrambled)["version"].AsInt() : -2;
    };
    // The result is dropped; the call is here for the recovery it triggers.
    next.LoadSave("sound_manager");  // any first load recovers
    EXPECT_EQ(version("game_manager"), c.expected.first) << c.name;
    EXPECT_EQ(version("currency_manager"), c.expected.second) << c.name;
    EXPECT_EQ(FilesInFolder(),
              (std::set<std::string>{"game_manager.json", "currency_manager.json"}))
        << c.name;
    engine.Destroy(next.Object());
    Step();
    // The next round's version 0 files have to be written scrambled again.
    manager->enableEncryption = true;
  }
}

TEST_F(SaveTransactionTest, FailingSavesAreReportedOncePerRunAndTriedAgain) {
  std::vector<std::string> reports;
  manager->OnSaveFailed += [&reports](const std::string& reason) { reports.push_back(reason); };
  manager->Save();
  // A file size limit stands for a full disk; the signal it raises is ignored as the app does.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Only the soft limit drops, to 8 bytes, so the process may raise it again afterwards. A write
  // beyond it fails with "File too large".
  small.rlim_cur = 8;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  // The limit covers every file the process writes, so it is on only around the saves.
  auto limit = [&](bool on) { setrlimit(RLIMIT_FSIZE, on ? &small : &saved); };

  SetVersion(1);
  limit(true);
  manager->Save();
  manager->Save();
  manager->Save();
  limit(false);
  // Three failures in a row form one run: one report to listeners, but an error in the log for
  // each attempt.
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(manager->Failing());
  // The failed saves must leave the files of the last good save untouched.
  EXPECT_EQ(VersionsAtNextStart(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports[0].find("File too large"), std::string::npos) << reports[0];
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[SaveManager] Could not write save file "), 3);

  // The next save works again and ends the run; a later failure is reported again.
  manager->Save();
  EXPECT_FALSE(manager->Failing());
  EXPECT_EQ(VersionsAtNextStart(), (std::pair<std::int64_t, std::int64_t>{1, 1}));
  limit(true);
  manager->Save();
  limit(false);
  EXPECT_EQ(reports.size(), 2u);
  // Signal handling is process-wide, so the former handler goes back for later tests.
  signal(SIGXFSZ, oldHandler);
}

}  // namespace
}  // namespace tintaro
