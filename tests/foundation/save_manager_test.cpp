/*
 * Exercises the save manager against real files in a temporary data folder, one JSON file per
 * section. Sections register and load themselves while they wake up, and are written by an
 * explicit save, a timer, a pause, their own destruction or the engine's shutdown. Several tests
 * create engines of their own that share the folder, so that one engine plays the earlier run and
 * the next loads what it left. Timer tests replace the clock with a value they move by hand, and
 * others plant broken, oversized or leftover files before a section loads.
 */
#include "foundation/save_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::SceneTest;

// A saveable manager with a few members, as the game's managers have.
class TestSection : public SaveableManager<TestSection> {
 public:
  std::string SaveId() const override { return "test_section"; }
  // The tests compare the file as exact text, so the order of these Set calls matters: keys are
  // written in the order they were added.
  JsonValue Save() override {
    JsonValue data;
    data.Set("a", flag);
    data.Set("b", JsonValue::MakeArray({1, 2}));
    data.Set("name", name);
    data.Set("count", count);
    return data;
  }

  bool loaded = false;
  bool existed = false;
  bool flag = true;
  std::string name = "first-run";
  std::int64_t count = 0;
  int loads = 0;

 protected:
  void Awake() override {
    SaveableManager<TestSection>::Awake();
    // Registers and loads at once: a section already has its data, or its defaults, when
    // AddComponent returns. The manager must therefore exist and be configured before a section is
    // added.
    InitSave();
  }
  void LoadSaveData(bool exists, const JsonValue& saveData) override {
    ++loads;
    loaded = true;
    existed = exists;
    // Without a usable file the members keep their initial values, which are the defaults the
    // tests expect.
    if (exists) {
      flag = saveData["a"].AsBool();
      name = saveData["name"].AsString();
      count = saveData["count"].AsInt();
    }
  }
};

class OtherSection : public SaveableManager<OtherSection> {
 public:
  std::string SaveId() const override { return "other_section"; }
  JsonValue Save() override {
    // Counts how often the manager asked for the data, whether or not a file was then written.
    ++saves;
    JsonValue data;
    data.Set("value", value);
    return data;
  }
  std::int64_t value = 7;
  int saves = 0;

 protected:
  void Awake() override {
    SaveableManager<OtherSection>::Awake();
    InitSave();
  }
  void LoadSaveData(bool exists, const JsonValue& saveData) override {
    if (exists) value = saveData["value"].AsInt();
  }
};

// A saveable that is no component, so nothing wakes or destroys it on its own: the test calls
// Register() and Destroy() itself.
class PlainSaveable : public SaveableObject {
 public:
  std::string SaveId() const override { return "plain"; }
  JsonValue Save() override {
    JsonValue data;
    data.Set("v", 1);
    return data;
  }
  int SaveVersion() const override { return 1; }
};

// A missing file reads as "", the same as an empty one, so tests that care about the difference
// ask fs::exists.
std::string ReadText(const fs::path& path) {
  return files::ReadFile(path).value_or("");
}

class SaveManagerTest : public SceneTest {
 protected:
  // The shutdown saves read the clock, which lives in this fixture.
  ~SaveManagerTest() override { engine.Shutdown(); }

  SaveManager& AddSaveManager(bool encryption, float interval = 0) {
    SaveManager& manager = Create("save_manager").AddComponent<SaveManager>();
    manager.enableEncryption = encryption;
    // Both settings are assigned after the component is added, which is in time because sections
    // load later and the interval starts with the first frame.
    manager.saveInterval = interval;
    return manager;
  }
  template <typename T>
  T& AddSection() {
    return Create(TypeName<T>()).template AddComponent<T>();
  }
  fs::path SectionPath(const std::string& id) {
    return dataFolder.Path() / "SaveFiles" / (id + ".json");
  }
  void SetNow(std::chrono::system_clock::time_point now) {
    now_ = now;
    // The clock reads now_ afresh on each call, so Advance() needs to change just the member.
    engine.SetUtcClock([this] { return now_; });
  }
  void Advance(double seconds) {
    // The system clock counts whole ticks, so fractional seconds such as 29.9 need an explicit
    // cast.
    now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
  }
  std::chrono::system_clock::time_point now_{std::chrono::hours(1000)};
};

TEST_F(SaveManagerTest, FirstRunGivesDefaultsAndFirstSaveCreatesOneFilePerSection) {
  SaveManager& manager = AddSaveManager(false);
  TestSection& section = AddSection<TestSection>();
  OtherSection& other = AddSection<OtherSection>();
  EXPECT_TRUE(section.loaded);
  EXPECT_FALSE(section.existed);
  // Looking for a file that is not there must not create the folder; the first save does that.
  EXPECT_FALSE(fs::exists(dataFolder.Path() / "SaveFiles"));
  ASSERT_EQ(manager.Saveables().size(), 2u);
  EXPECT_EQ(manager.Saveables()[0], &section);
  EXPECT_EQ(manager.Saveables()[1], &other);

  manager.Save();
  EXPECT_EQ(ReadText(SectionPath("test_section")),
            R"({"a":true,"b":[1,2],"name":"first-run","count":0})");
  EXPECT_EQ(ReadText(SectionPath("other_section")), R"({"value":7})");
  EXPECT_EQ(SaveManager::GetSaveFilePath("x"), (dataFolder.Path() / "SaveFiles/x.json").string());
  EXPECT_TRUE(manager.HasSaveData("other_section"));
  EXPECT_FALSE(manager.HasSaveData("missing"));
}

TEST_F(SaveManagerTest, SavedSectionLoadsBackInTheNextRunWithAndWithoutScrambling) {
  for (bool encryption : {false, true}) {
    SCOPED_TRACE(encryption ? "scrambled" : "plain");
    {
      // The first run has its own block, so its engine is gone before the file is inspected.
      Engine run;
      SaveManager& manager = run.CreateObject("save").AddComponent<SaveManager>();
      manager.enableEncryption = encryption;
      TestSection& section = run.CreateObject("section").AddComponent<TestSection>();
      section.flag = false;
      section.name = "level-07_b";
      // Too large for 32 bits, so a narrowing anywhere between saving and loading would change it.
      section.count = 123456789012;
      run.Shutdown();  // the section unregisters and is written
    }
    std::string text = ReadText(SectionPath("test_section"));
    if (encryption) {
      // Neither the opening brace nor the name may be readable in the scrambled file.
      EXPECT_EQ(text.find('{'), std::string::npos) << text;
      EXPECT_EQ(text.find("level"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, R"({"a":false,"b":[1,2],"name":"level-07_b","count":123456789012})");
    }
    Engine run;
    SaveManager& manager = run.CreateObject("save").AddComponent<SaveManager>();
    manager.enableEncryption = encryption;
    TestSection& section = run.CreateObject("section").AddComponent<TestSection>();
    EXPECT_TRUE(section.existed);
    EXPECT_FALSE(section.flag);
    EXPECT_EQ(section.name, "level-07_b");
    EXPECT_EQ(section.count, 123456789012);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "[SaveManager]"), 0);
    run.Shutdown();
    // The second shutdown wrote the file again. Without this removal the scrambled pass would
    // start with the plain file of the first pass and find it damaged.
    fs::remove_all(dataFolder.Path() / "SaveFiles");
  }
}

// Whether `text` is well-formed UTF-8 (no stray bytes, no encoded surrogates).
bool IsUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0, n = text.size(); i < n;) {
    // The lead byte gives the length: 110xxxxx starts two bytes, 1110xxxx three, 11110xxx four.
    // For 0xCF, 0xCF >> 5 is 6, so the length is 2. Other bytes, such as a stray continuation
    // byte, give 0 and are refused.
    std::size_t len = s[i] < 0x80         ? 1
                      : (s[i] >> 5) == 6  ? 2
                      : (s[i] >> 4) == 14 ? 3
                      : (s[i] >> 3) == 30 ? 4
                                          : 0;
    // Comparing with the bytes left refuses a sequence cut off by the end of the text before the
    // loop below reads past it.
    if (len == 0 || len > n - i) return false;
    // The mask drops the length bits: for two bytes 0x7F >> 2 is 0x1F, so 0xCF keeps 0x0F. With
    // the next byte 0x9C, which adds 0x1C, the result is (0x0F << 6) | 0x1C = 0x3DC.
    char32_t cp = len == 1 ? s[i] : s[i] & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += len;
  }
  return true;
}

TEST_F(SaveManagerTest, ScramblerWorksOnUtf16CodeUnitsAndKeepsEveryTextValid) {
  std::string scrambled = SaveManager::Scramble("{}", SaveManager::kSaveKey);
  // '{' ^ 0x3A7 = U+03DC, '}' ^ 0x3A7 = U+03DA.
  EXPECT_EQ(scrambled, "\xCF\x9C\xCF\x9A");
  // XOR with the same key undoes itself, so one function both scrambles and restores.
  EXPECT_EQ(SaveManager::Scramble(scrambled, SaveManager::kSaveKey), "{}");
  EXPECT_EQ(SaveManager::Scramble("", SaveManager::kSaveKey), "");
  // Only the low 16 bits of the key act.
  EXPECT_EQ(SaveManager::Scramble("abc", 0x103A7), SaveManager::Scramble("abc", 0x03A7));

  // With the save key every text, outside the BMP too, scrambles to well-formed UTF-8 (no
  // surrogate is ever made) and comes back unchanged.
  const std::string samples[] = {R"({"coins":120,"ids":["a-1","b_2"],"on":true})",
                                 "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
                                 "\xF0\x9F\x8E\xA8 emoji",
                                 std::string("nul\0inside", 10),
                                 "\xEF\xBF\xBF\xED\x9F\xBF",
                                 "\xE8\x80\x80\xE8\x97\xBF"};
  // The samples include a character stored as a surrogate pair, a text with a NUL inside (hence
  // its explicit length of 10) and U+D7FF, the last character before the surrogates.
  for (const std::string& text : samples) {
    std::string once = SaveManager::Scramble(text, SaveManager::kSaveKey);
    EXPECT_TRUE(IsUtf8(once)) << text;
    EXPECT_NE(once, text);
    // A pair survives because 0x3A7 touches just the low ten bits, while the upper six tell a high
    // surrogate from a low one: D83C DFA8 becomes DB9B DC0F, still a high one followed by a low
    // one.
    EXPECT_EQ(SaveManager::Scramble(once, SaveManager::kSaveKey), text);
  }
  // Every BMP character that is not a surrogate stays outside the surrogate range.
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char16_t scrambledUnit = static_cast<char16_t>(c ^ (SaveManager::kSaveKey & 0xFFFF));
    // Surrogates are exactly the units whose top five bits are 11011. A key that leaves those bits
    // alone can neither make nor remove one, so changing the key to one with higher bits set would
    // fail here.
    ASSERT_FALSE(scrambledUnit >= 0xD800 && scrambledUnit <= 0xDFFF) << static_cast<int>(c);
  }
}

TEST_F(SaveManagerTest, DamagedFilesAreMovedAsideAndTheSectionStartsWithDefaults) {
  struct Case {
    const char* what;
    std::string bytes;
    bool encryption;
  };
  // Each case must end the same way: defaults in the section, the original bytes in the .damaged
  // file and one error. An empty file counts as damaged; a first run is recognised by the file
  // being absent.
  const Case cases[] = {
      {"truncated", R"({"a":false,"name":"x)", false},
      {"not an object", "[1,2]", false},
      {"empty", "", false},
      {"written unscrambled, read scrambled", R"({"a":false})", true},
      {"not UTF-8 when scrambled", "\xFF\xFE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(dataFolder.Path() / "SaveFiles");
    std::ofstream(SectionPath("test_section"), std::ios::binary) << c.bytes;
    // Cleared for each case, since the check below expects exactly one error.
    log.Clear();
    Engine run;
    SaveManager& manager = run.CreateObject("save").AddComponent<SaveManager>();
    // Must come before the section is added, because the section reads its file while it is being
    // added.
    manager.enableEncryption = c.encryption;
    TestSection& section = run.CreateObject("section").AddComponent<TestSection>();
    EXPECT_FALSE(section.existed);
    EXPECT_TRUE(section.flag);
    EXPECT_EQ(section.name, "first-run");
    fs::path aside = SectionPath("test_section").string() + ".damaged";
    EXPECT_EQ(ReadText(aside), c.bytes);
    EXPECT_FALSE(fs::exists(SectionPath("test_section")));
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0].rfind(
            "[SaveManager] Save file " + SectionPath("test_section").string() + " is damaged: ", 0),
        0u)
        << errors[0];
    EXPECT_NE(errors[0].find("moved it to " + aside.string()), std::string::npos) << errors[0];
    run.Shutdown();  // writes fresh defaults
    EXPECT_TRUE(fs::exists(SectionPath("test_section")));
    // Also removes the .damaged file, so the next case gets the plain suffix again and not a
    // numbered one.
    fs::remove_all(dataFolder.Path() / "SaveFiles");
  }
}

TEST_F(SaveManagerTest, AnOversizedSectionFileIsTakenAsDamagedWithoutBeingRead) {
  fs::create_directories(dataFolder.Path() / "SaveFiles");
  std::ofstream(SectionPath("test_section"), std::ios::binary) << "{}";
  // One byte over the limit, which is 64 * 1024 * 1024 = 67108864. Growing the file this way fills
  // it with zeros without writing 64 MiB.
  fs::resize_file(SectionPath("test_section"), SaveManager::kMaxSaveFileBytes + 1);  // sparse
  Engine run;
  run.CreateObject("save").AddComponent<SaveManager>();
  TestSection& section = run.CreateObject("section").AddComponent<TestSection>();
  EXPECT_FALSE(section.existed);
  EXPECT_EQ(section.name, "first-run");
  EXPECT_EQ(fs::file_size(SectionPath("test_section").string() + ".damaged"),
            SaveManager::kMaxSaveFileBytes + 1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "is larger than 67108864 bytes; moved it to"), 1);
}

TEST_F(SaveManagerTest, ASecondDamagedFileDoesNotOverwriteTheFirst) {
  fs::create_directories(dataFolder.Path() / "SaveFiles");
  std::ofstream(SectionPath("test_section").string() + ".damaged") << "first";
  std::ofstream(SectionPath("test_section")) << "second";
  AddSaveManager(false);
  AddSection<TestSection>();
  EXPECT_EQ(ReadText(SectionPath("test_section").string() + ".damaged"), "first");
  // When the .damaged name is taken, the next file gets a numbered suffix, so evidence from an
  // earlier failure is kept.
  EXPECT_EQ(ReadText(SectionPath("test_section").string() + ".damaged-2"), "second");
}

TEST_F(SaveManagerTest, AFailedWriteKeepsTheOldFileAndLogs) {
  SaveManager& manager = AddSaveManager(false);
  TestSection& section = AddSection<TestSection>();
  // Leaves a good file behind, so there is old content for the failing write to preserve.
  manager.Save();
  const std::string old = ReadText(SectionPath("test_section"));
  // A file size limit below the section's size stands for a full storage: the write fails.
  section.name = "changed";
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Lowers just the soft limit, which the process may raise again up to the unchanged hard limit.
  // The section's text is longer than 16 bytes, so it cannot be written whole.
  small.rlim_cur = 16;
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error the manager can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = manager.Save(section);
  // Limit and handler are restored before any check, so that a failing check cannot leave them in
  // force for the rest of the test program.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(SectionPath("test_section")), old);
  auto errors = log.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("[SaveManager] Could not write save file " +
                                SectionPath("test_section").string() + ": ",
                            0),
            0u)
      << errors[0];
  // Counts the entries in the folder: just the old section file may remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dataFolder.Path() / "SaveFiles"),
                          fs::directory_iterator()),
            1)
      << "the temporary file was left behind";

  // A section text that would not read back (the writer does not escape quotes) is not written.
  log.Clear();
  section.name = "say \"hi\"";
  // The text is checked before the file is touched, so a refused section keeps its previous save.
  EXPECT_FALSE(manager.Save(section));
  EXPECT_EQ(ReadText(SectionPath("test_section")), old);
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[SaveManager] Section test_section does not make "
                                "valid JSON"),
            1);
  section.name = "ok";  // so the shutdown save does not log again
}

TEST_F(SaveManagerTest, RegisteringTwiceWarnsAndKeepsOneEntry) {
  SaveManager& manager = AddSaveManager(false);
  TestSection& section = AddSection<TestSection>();
  // The section already registered itself when it was added, so this is the second time.
  manager.Register(section);
  EXPECT_EQ(manager.Saveables().size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[SaveManager] The ISaveable test_section has already been registed"),
            1);
}

TEST_F(SaveManagerTest, DeletingFilesAndSaveData) {
  SaveManager& manager = AddSaveManager(false);
  manager.DeleteSaveFile("x");
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[SaveManager] Could not delete save file because it does not exist: " +
                          SectionPath("x").string()),
            1);

  TestSection& section = AddSection<TestSection>();
  OtherSection& other = AddSection<OtherSection>();
  manager.Save();
  manager.DeleteSave(section);
  EXPECT_FALSE(fs::exists(SectionPath("test_section")));
  // Deleting a section's save also takes it off the list; otherwise the next Save() would bring
  // the file back.
  ASSERT_EQ(manager.Saveables().size(), 1u);
  EXPECT_EQ(manager.Saveables()[0], &other);

  SaveManager::DeleteSaveData();
  EXPECT_FALSE(fs::exists(dataFolder.Path() / "SaveFiles"));
  EXPECT_EQ(log.Count(LogLevel::Info, "Save data deleted"), 1);

  // The developer command also forgets every section and quits; only sections destroyed later
  // write again.
  manager.Save();
  int saves = other.saves;
  // The braces pass an argument and so select the developer command rather than the plain deletion
  // above.
  SaveManager::DeleteSaveData({});
  EXPECT_TRUE(manager.Saveables().empty());
  EXPECT_TRUE(engine.QuitRequested());
  manager.Save();
  // With an empty list Save() asks no section for data, so the deleted folder does not reappear.
  EXPECT_EQ(other.saves, saves);
  EXPECT_FALSE(fs::exists(dataFolder.Path() / "SaveFiles"));
}

TEST_F(SaveManagerTest, PeriodicPauseAndShutdownSaves) {
  SetNow(now_);
  SaveManager& manager = AddSaveManager(false, 30);
  OtherSection& other = AddSection<OtherSection>();
  Step();  // first frame: the folder is logged and the interval starts
  EXPECT_EQ(log.Count(LogLevel::Info, "Save folder path: " + SaveManager::SaveFolderPath()), 1);
  Advance(29.9);
  Step();
  // 29.9 s after the first frame the interval of 30 s is not over; the next 0.1 s completes it.
  EXPECT_EQ(other.saves, 0);
  Advance(0.1);
  Step();
  EXPECT_EQ(other.saves, 1);

  // A pause save moves the next periodic save to 30 s after the pause; resuming saves nothing.
  Advance(20);
  engine.SetPaused(true);
  // The pause saves at once, without waiting for a frame.
  EXPECT_EQ(other.saves, 2);
  engine.SetPaused(false);
  EXPECT_EQ(other.saves, 2);
  Advance(20);
  Step();
  // 40 s have passed since the last periodic save but 20 s since the pause. A timer not restarted
  // by the pause would have saved here.
  EXPECT_EQ(other.saves, 2);
  Advance(10);
  Step();
  EXPECT_EQ(other.saves, 3);

  // A single-section save does not move the timer.
  Advance(29);
  manager.Save(other);
  EXPECT_EQ(other.saves, 4);
  Advance(1);
  Step();
  // 29 + 1 = 30 s after the last periodic save. Had the single-section save restarted the timer,
  // just 1 s would have passed and the count would still be 4.
  EXPECT_EQ(other.saves, 5);
}

TEST_F(SaveManagerTest, ZeroIntervalStillSavesOnPauseAndShutdown) {
  SetNow(now_);
  AddSaveManager(false, 0);
  OtherSection& other = AddSection<OtherSection>();
  for (int i = 0; i < 10; ++i) {
    Advance(1000);
    Step();
  }
  // An interval of 0 turns the periodic save off; it does not mean saving on each frame.
  EXPECT_EQ(other.saves, 0);
  engine.SetPaused(true);
  EXPECT_EQ(other.saves, 1);
  other.value = 99;
  // The fixture's destructor calls Shutdown() again, so a second call must do no harm. The section
  // is not used after this; the result is read from its file.
  engine.Shutdown();
  EXPECT_EQ(ReadText(SectionPath("other_section")), R"({"value":99})");
}

TEST_F(SaveManagerTest, DestroyedSectionWritesItselfOnceAndLeavesTheList) {
  SaveManager& manager = AddSaveManager(false);
  OtherSection& other = AddSection<OtherSection>();
  other.value = 11;
  engine.Destroy(other.Object());
  // The file and the list are checked after a frame has run, and not through the section itself,
  // which may be gone by then.
  Step();
  EXPECT_TRUE(manager.Saveables().empty());
  EXPECT_EQ(ReadText(SectionPath("other_section")), R"({"value":11})");
}

TEST_F(SaveManagerTest, PlainSaveableObjectRegistersAndSavesOnDestroy) {
  SaveManager& manager = AddSaveManager(false);
  PlainSaveable plain;
  plain.Register();
  ASSERT_EQ(manager.Saveables().size(), 1u);
  // The object stays registered but Save() passes over it, so no file appears until the flag is
  // set again.
  plain.shouldSave = false;
  manager.Save();
  EXPECT_FALSE(fs::exists(SectionPath("plain")));
  plain.shouldSave = true;
  // Writes the object a last time and takes it off the list.
  plain.Destroy();
  EXPECT_TRUE(manager.Saveables().empty());
  EXPECT_EQ(ReadText(SectionPath("plain")), R"({"v":1})");
}

TEST_F(SaveManagerTest, DeletedSaveableObjectLeavesTheSaveList) {
  SaveManager& manager = AddSaveManager(false);
  {
    PlainSaveable plain;
    plain.Register();
    ASSERT_EQ(manager.Saveables().size(), 1u);
  }  // deleted without Destroy()
  // Deletion alone unregisters but writes nothing: once the derived part is destroyed, a base
  // destructor can no longer reach its Save(). Call Destroy() first when the data must be kept.
  EXPECT_TRUE(manager.Saveables().empty());
  manager.Save();  // would call into the deleted section
  EXPECT_FALSE(fs::exists(SectionPath("plain")));
}

TEST_F(SaveManagerTest, LeftoverTemporaryFilesOfAKilledWriteAreRemovedOnLoad) {
  fs::create_directories(dataFolder.Path() / "SaveFiles");
  std::ofstream(SectionPath("test_section").string() + ".tmp-abc123") << "{\"a\":";
  std::ofstream(SectionPath("other_section").string() + ".tmp-keep") << "x";
  AddSaveManager(false);
  // Loading a section removes leftovers that begin with its own file name. The other section's
  // temporary file stays, since that section is not loaded here.
  AddSection<TestSection>();
  EXPECT_FALSE(fs::exists(SectionPath("test_section").string() + ".tmp-abc123"));
  EXPECT_TRUE(fs::exists(SectionPath("other_section").string() + ".tmp-keep"));
}

}  // namespace
}  // namespace tintaro
