/*
 * Tests how task chains move on: progress, collecting one or all awards, opening further chains
 * and starting over. The fixture loads a small table and begins with the default entry 1|1. Set
 * forces an entry into a wanted state, Progress, Award and CollectAll turn callback answers into
 * return values, and Entries shows what is left in the list. The last test instead builds a scene
 * with saved levels and reads the counts per category from the log.
 */
#include "tasks/task_logic.h"

#include <gtest/gtest.h>

#include "coloring/game_manager.h"
#include "foundation/save_manager.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"
#include "tasks/task_cfg.h"

namespace tintaro {
namespace {

using testing::LogCapture;

// Chain 1: three steps, the first opens chain 2; chain 2: one step opening 3|1 and 4|1 (no rows
// for chain 4); chain 3: two steps; chain 5: one step with a hint-only award; chain 6 with a broken
// open_chain.
constexpr const char* kTable = R"([
  {"task_chain_id":1,"task_sub_id":1,"target_amount":3,"award":"{\"gold\":10,\"hint\":2}","open_chain":"2|1"},
  {"task_chain_id":1,"task_sub_id":2,"target_amount":2,"award":"{\"gold\":15}"},
  {"task_chain_id":1,"task_sub_id":3,"target_amount":1,"award":"{\"gold\":1}"},
  {"task_chain_id":2,"task_sub_id":1,"target_amount":1,"award":"{\"gold\":15}","open_chain":"3|1,4|1"},
  {"task_chain_id":3,"task_sub_id":1,"target_amount":5,"award":"{\"gold\":7}"},
  {"task_chain_id":3,"task_sub_id":2,"target_amount":5,"award":"{\"gold\":7}"},
  {"task_chain_id":5,"task_sub_id":1,"target_amount":1,"award":"{\"hint\":1}"},
  {"task_chain_id":6,"task_sub_id":1,"target_amount":1,"award":"{\"gold\":3}","open_chain":"7|1,x|2,8,9|1"}
])";

// A plain copy of an entry that can be compared and printed, so a failed comparison shows lines
// like "(2,1 p0 c0)" instead of pointers.
struct Entry {
  int chain, sub, progress, collected;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.chain << "," << e.sub << " p" << e.progress << " c" << e.collected << ")";
  }
};

class TaskLogicTest : public ::testing::Test {
 protected:
  // The table text must be registered before LoadCfg reads it. The prefs are blank, so GetTaskData
  // leaves the single default entry 1|1 as the starting point.
  TaskLogicTest() : cfg(&resources), logic(cfg, prefs) {
    resources.AddText(TaskCfg::kResourceName, kTable);
    cfg.LoadCfg();
    logic.GetTaskData(nullptr);
  }

  std::vector<Entry> Entries() const {
    std::vector<Entry> entries;
    for (const auto& e : logic.taskDatas())
      entries.push_back({e->task_chain_id, e->task_sub_id, e->progress, e->award_is_get});
    return entries;
  }
  // Writes straight into the data, past the rules of TaskLogic, so a test can also create entries
  // that have no table row or are already collected.
  void Set(int chain, int sub, int progress, int collected = 0) {
    auto entry = std::make_shared<TaskDataItem>();
    *entry = {chain, sub, progress, static_cast<std::int16_t>(collected)};
    logic.Data().AddOrUpdateData(entry);
  }
  std::pair<int, bool> Progress(int chain, int sub, int delta) {
    // The value 99 is not an answer that any test expects, so it shows up if the callback never
    // ran. The callback writes to locals by reference and so must run before AddProgress returns;
    // the count checks that it ran exactly once.
    std::pair<int, bool> answer{99, false};
    int calls = 0;
    logic.AddProgress(chain, sub, delta, [&](int code, bool finished) {
      answer = {code, finished};
      ++calls;
    });
    EXPECT_EQ(calls, 1);
    return answer;
  }
  std::pair<int, std::string> Award(int chain, int sub) {
    std::pair<int, std::string> answer{99, "unset"};
    int calls = 0;
    logic.GetAward(chain, sub, [&](int code, std::string award) {
      answer = {code, award};
      ++calls;
    });
    EXPECT_EQ(calls, 1);
    return answer;
  }
  // The optional keeps "no text at all" apart from any string. It starts as "unset", so a missing
  // call cannot pass for an empty answer.
  std::pair<int, std::optional<std::string>> CollectAll() {
    std::pair<int, std::optional<std::string>> answer{99, "unset"};
    int calls = 0;
    logic.OneKeyGetAward([&](int code, std::optional<std::string> awards) {
      answer = {code, awards};
      ++calls;
    });
    EXPECT_EQ(calls, 1);
    return answer;
  }

  // The order of the members matters: `cfg` takes the address of `resources`, and `logic` is given
  // `cfg` and `prefs`, so each is built after what it uses and destroyed before it. The log comes
  // first and catches messages from the setup.
  LogCapture log;
  MemoryResources resources;
  MemoryPrefs prefs;
  TaskCfg cfg;
  TaskLogic logic;
};

TEST_F(TaskLogicTest, FinishingAndCollectingAdvancesTheChainAndOpensTheNext) {
  EXPECT_EQ(Progress(1, 1, 3), std::make_pair(0, true));
  EXPECT_EQ(Award(1, 1), std::make_pair(0, std::string("{\"gold\":10,\"hint\":2}")));
  // 1|1 has left the list. Its chain moved on to 1|2 and its open_chain added 2|1, both with
  // progress 0.
  EXPECT_EQ(Entries(), (std::vector<Entry>{{1, 2, 0, 0}, {2, 1, 0, 0}}));
  EXPECT_EQ(prefs.GetString("TASK_DATA"), logic.Data().ToJsonText());
}

TEST_F(TaskLogicTest, ProgressAnswersByTargetAndMayPassIt) {
  struct Case {
    int delta;
    std::pair<int, bool> answer;
    int stored;
  };
  // The steps add up on the same entry, whose target is 3: 1, 2, 3 and then 5. Reaching the target
  // answers true, and the stored progress is not capped at it.
  const Case cases[] = {
      {1, {0, false}, 1}, {1, {0, false}, 2}, {1, {0, true}, 3}, {2, {0, true}, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(Progress(1, 1, c.delta), c.answer);
    EXPECT_EQ(logic.Data().GetData(1, 1)->progress, c.stored);
  }
  EXPECT_EQ(Progress(9, 9, 1), std::make_pair(-1, false)) << "no such entry";
  Set(4, 1, 0);  // an entry without a table row
  // The answer is the same -1 as for a missing entry, yet here the progress was added first.
  EXPECT_EQ(Progress(4, 1, 2), std::make_pair(-1, false));
  EXPECT_EQ(logic.Data().GetData(4, 1)->progress, 2) << "the progress stays stored";
}

TEST_F(TaskLogicTest, CollectingAgainOrACollectedEntryAnswersItsCode) {
  Progress(1, 1, 3);
  Award(1, 1);
  EXPECT_EQ(Award(1, 1), std::make_pair(-1, std::string("{}"))) << "the collected entry left";
  Set(3, 1, 5, 1);  // stored as collected
  // The code -2 means that the entry exists but was collected before, while -1 stands for no entry
  // or no table row. Both come with "{}" as the award.
  EXPECT_EQ(Award(3, 1), std::make_pair(-2, std::string("{}")));
  EXPECT_EQ(logic.Data().GetData(3, 1)->award_is_get, 1);
  Set(4, 1, 9);  // no table row: nothing to give, the entry stays as it is
  EXPECT_EQ(Award(4, 1), std::make_pair(-1, std::string("{}")));
  EXPECT_EQ(logic.Data().GetData(4, 1)->award_is_get, 0);
}

TEST_F(TaskLogicTest, CollectAllSumsGoldOfFinishedEntriesOnlyAndAdvancesThem) {
  // The reset leaves 1|1, which the next line replaces, so the list holds exactly the entries set
  // here.
  logic.Data().ResetData(nullptr);
  Set(1, 1, 3);   // finished: gold 10, opens 2|1
  Set(2, 1, 1);   // finished: gold 15, opens 3|1 and 4|1
  Set(3, 2, 2);   // unfinished
  Set(5, 1, 1);   // finished, no gold: collected, counts 0
  // Collecting 2|1 later opens a fresh 4|1 in place of this entry, which is why it ends with
  // progress 0 and not 50.
  Set(4, 1, 50);  // no table row: left alone
  auto [code, awards] = CollectAll();
  EXPECT_EQ(code, 0);
  // 10 from 1|1 plus 15 from 2|1. The hints in the awards of 1|1 and 5|1 do not appear in the
  // text.
  EXPECT_EQ(awards, std::optional<std::string>("{\"gold\":25}"));
  // The snapshot's finished 2|1 is collected although collecting 1|1 opened a fresh 2|1 meanwhile;
  // the entries opened during the call (3|1, 4|1) are not visited.
  EXPECT_EQ(Entries(),
            (std::vector<Entry>{{1, 2, 0, 0}, {3, 2, 2, 0}, {3, 1, 0, 0}, {4, 1, 0, 0}}));
}

TEST_F(TaskLogicTest, CollectAllWithNothingFinishedOrNoGoldAnswersMinusOneWithoutText) {
  // The list holds only 1|1 with progress 0 of 3, so nothing can be collected and nothing may
  // change.
  const std::vector<Entry> before = Entries();
  EXPECT_EQ(CollectAll(), std::make_pair(-1, std::optional<std::string>()));
  EXPECT_EQ(Entries(), before);

  logic.Data().ResetData(nullptr);
  // Removes the default entry, so that chain 5 is the only one left.
  logic.Data().RemoveData(1, 1);
  Set(5, 1, 1);  // a hint-only award is collected, but the sum stays 0
  EXPECT_EQ(CollectAll(), std::make_pair(-1, std::optional<std::string>()));
  // The code was -1, but the entry was still collected and, with no 5|2 in the table, left the
  // list.
  EXPECT_TRUE(Entries().empty());
}

TEST_F(TaskLogicTest, TheLastSubTaskLeavesNoEntryOfItsChain) {
  logic.Data().ResetData(nullptr);
  logic.Data().RemoveData(1, 1);
  // 1|3 is the last row of chain 1 and its target is 1, so it is finished and has neither a
  // successor nor a chain to open.
  Set(1, 3, 1);
  EXPECT_EQ(Award(1, 3).first, 0);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(TaskLogicTest, AnOpenedPairThatIsActiveRestartsAndMalformedPiecesAreSkipped) {
  Set(2, 1, 1);
  // 2|1 opens 3|1, which is already in the list. Opening replaces it, so the progress of 4 is lost
  // and it starts at 0.
  Set(3, 1, 4);  // active, with progress
  EXPECT_EQ(Award(2, 1).first, 0);
  EXPECT_EQ(logic.Data().GetData(3, 1)->progress, 0);
  EXPECT_TRUE(logic.Data().GetData(4, 1)) << "opened although it has no row";

  // The open_chain of this row splits into "7|1", "x|2", "8" and "9|1". The two malformed pieces
  // are skipped with a message each, and 9|1 is still opened after them.
  Set(6, 1, 1);
  EXPECT_EQ(Award(6, 1).first, 0);
  EXPECT_TRUE(logic.Data().GetData(7, 1));
  EXPECT_TRUE(logic.Data().GetData(9, 1));
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[TaskLogic] Skipped the piece "), 2);
  // Pins the wording for one piece: the message must quote both the piece and the whole
  // open_chain, so the faulty row can be found.
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "\"x|2\" of open_chain \"7|1,x|2,8,9|1\""), 1);
}

TEST_F(TaskLogicTest, ResetAllReturnsToTheFirstTask) {
  Progress(1, 1, 3);
  Award(1, 1);
  int called = 0;
  logic.ResetAll([&] { ++called; });
  EXPECT_EQ(called, 1);
  // Both entries left by the award, 1|2 and 2|1, are gone, not just reset.
  EXPECT_EQ(Entries(), (std::vector<Entry>{{1, 1, 0, 0}}));
}

}  // namespace
}  // namespace tintaro

namespace tintaro {
namespace {

// Uses the scene fixture because GameManager is a component and needs an engine and a data folder
// to read its save from.
class CompletedLevelsTest : public testing::SceneTest {};

TEST_F(CompletedLevelsTest, EachCategoryLogsItsCompletedLevelsInCatalogueOrder) {
  // Two animals completed, one food picture only started, as saved by an earlier run.
  ASSERT_TRUE(files::WriteFileAtomic(SaveManager::GetSaveFilePath("game_manager"), R"({"levels":[
      {"key":"Animals0","data":{"colored_regions":"1;2","is_completed":true}},
      {"key":"Food1","data":{"colored_regions":"3","is_completed":false}},
      {"key":"Animals2","data":{"colored_regions":"4","is_completed":true}}]})"));
  GameManager* game = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& managers = Create("managers");
    // The save above was written as plain JSON, so encryption must be off for it to be read.
    managers.AddComponent<SaveManager>().enableEncryption = false;
    game = &managers.AddComponent<GameManager>();
    for (const char* name : {"Animals", "Food"}) {
      CategoryData category;
      category.displayName = name;
      for (int i = 0; i < 3; ++i) {
        // Gives ids such as "Animals0" and "Food1", which match the keys in the save; a level with
        // another id would find no saved state.
        std::string id = std::string(name) + std::to_string(i);
        category.levels.push_back(
            std::make_shared<LevelData>(TextAsset{"d_" + id, id + "\nlevels/" + id}));
      }
      game->categories.push_back(std::move(category));
    }
  }
  Step();
  // Drops whatever the start of the scene logged, as the comparison below allows no other Info
  // messages.
  log.Clear();
  MemoryResources resources;
  MemoryPrefs prefs;
  TaskCfg cfg(&resources);
  // The table is never loaded and the prefs stay blank: the counts come from the game manager's
  // categories alone.
  TaskLogic(cfg, prefs).GetCompletedLevelsForAllCategories(*game);
  // Animals0 and Animals2 make 2. Food1 has a coloured region but is not marked completed, so Food
  // counts 0 and still gets its line.
  EXPECT_EQ(log.Texts(LogLevel::Info),
            (std::vector<std::string>{"Category Animals has 2 completed levels.",
                                      "Category Food has 0 completed levels."}));
}

}  // namespace
}  // namespace tintaro
