/*
 * Tests the stored list of task entries and the table of configured tasks. The TaskData tests keep
 * their store in a MemoryPrefs and compare the pairs in list order, the stored text and the save
 * counter, which reveals writes that leave the text unchanged. The TaskCfg tests feed JSON through
 * MemoryResources and read refusals from the captured log.
 */
#include "tasks/task_data.h"

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/resources.h"
#include "support/log_capture.h"
#include "tasks/task_cfg.h"

namespace tintaro {
namespace {

using testing::LogCapture;

// Makes a new shared entry on each call, so no two tests or cases change the same object.
TaskDataItemPtr Entry(int chain, int sub, int progress = 0, int collected = 0) {
  auto entry = std::make_shared<TaskDataItem>();
  entry->task_chain_id = chain;
  entry->task_sub_id = sub;
  entry->progress = progress;
  entry->award_is_get = static_cast<std::int16_t>(collected);
  return entry;
}

// Reduces the list to its (chain, sub) pairs in list order. Progress and award state are left out
// and need checks of their own.
std::vector<std::pair<int, int>> Pairs(const TaskData& data) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& e : data.taskDatas())
    pairs.emplace_back(e->task_chain_id, e->task_sub_id);
  return pairs;
}

TEST(TaskData, FirstStartHoldsTheDefaultEntryAndStoresIt) {
  MemoryPrefs prefs;
  TaskData data(prefs);
  int called = 0;
  // The store is blank here, so the read has to create the default entry itself and still call
  // back once.
  data.GetTaskDataFromDB([&] { ++called; });
  EXPECT_EQ(called, 1);
  ASSERT_EQ(data.taskDatas().size(), 1u);
  EXPECT_EQ(Pairs(data), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(data.taskDatas()[0]->progress, 0);
  EXPECT_EQ(data.taskDatas()[0]->award_is_get, 0);
  // The full text is compared, so the field names, their order and the lack of spaces are all
  // pinned as the stored format.
  EXPECT_EQ(prefs.GetString(TaskData::kPrefsKey),
            "[{\"task_chain_id\":1,\"task_sub_id\":1,\"progress\":0,\"award_is_get\":0}]");
  EXPECT_EQ(prefs.SaveCount(), 1) << "the entry is written through at once";
}

TEST(TaskData, ReadingTheStoredEntriesBackWritesTheStoreOnlyWhenTheListDiffers) {
  struct Case {
    const char* what;
    std::string stored;
    int saves;
  };
  // Written exactly as the list writes itself, in chain order, so that reading it gives no cause
  // for a write.
  const std::string three =
      "[{\"task_chain_id\":1,\"task_sub_id\":2,\"progress\":1,\"award_is_get\":0},"
      "{\"task_chain_id\":2,\"task_sub_id\":1,\"progress\":0,\"award_is_get\":1},"
      "{\"task_chain_id\":4,\"task_sub_id\":1,\"progress\":3,\"award_is_get\":0}]";
  const Case cases[] = {
      {"as the list writes it", three, 0},
      {"out of chain order",
       "[{\"task_chain_id\":4,\"task_sub_id\":1,\"progress\":3,\"award_is_get\":0},"
       "{\"task_chain_id\":1,\"task_sub_id\":2,\"progress\":1,\"award_is_get\":0},"
       "{\"task_chain_id\":2,\"task_sub_id\":1,\"progress\":0,\"award_is_get\":1}]",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPrefs prefs;
    prefs.SetString(TaskData::kPrefsKey, c.stored);
    prefs.Save();
    // The counter already includes the Save above. Taking the difference leaves only the writes
    // made by TaskData.
    const int before = prefs.SaveCount();
    TaskData data(prefs);
    // An empty callback must be accepted too.
    data.GetTaskDataFromDB({});
    EXPECT_EQ(Pairs(data), (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {4, 1}}));
    // Both cases end with the same text: the first because it was left alone, the second because
    // it was rewritten in chain order.
    EXPECT_EQ(prefs.GetString(TaskData::kPrefsKey), three);
    EXPECT_EQ(prefs.SaveCount() - before, c.saves);
    // A later step writes through as before.
    data.AddOrUpdateData(Entry(5, 1));
    EXPECT_EQ(prefs.SaveCount() - before, c.saves + 1);
  }
}

TEST(TaskData, EntriesAreSortedByChainAndAnEqualPairIsReplacedInPlace) {
  struct Case {
    const char* what;
    std::vector<TaskDataItemPtr> added;
    std::vector<std::pair<int, int>> order;
  };
  // The cases start from an empty list, as nothing is read from the store first and so no default
  // entry appears. In the last one 2|2 stays ahead of 2|1: entries are ordered by chain alone, and
  // within a chain by when they were added.
  const Case cases[] = {
      {"chain 3 between 1 and 5",
       {Entry(1, 1), Entry(5, 1), Entry(3, 2)},
       {{1, 1}, {3, 2}, {5, 1}}},
      {"same pair replaces", {Entry(1, 1), Entry(5, 1), Entry(1, 1, 7)}, {{1, 1}, {5, 1}}},
      {"one chain keeps its order",
       {Entry(2, 2), Entry(2, 1), Entry(1, 4)},
       {{1, 4}, {2, 2}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPrefs prefs;
    TaskData data(prefs);
    for (const auto& entry : c.added)
      data.AddOrUpdateData(entry);
    EXPECT_EQ(Pairs(data), c.order);
    // The stored text always equals the list.
    EXPECT_EQ(prefs.GetString(TaskData::kPrefsKey), data.ToJsonText());
  }
  MemoryPrefs prefs;
  TaskData data(prefs);
  data.AddOrUpdateData(Entry(1, 1));
  TaskDataItemPtr replacement = Entry(1, 1, 7);
  data.AddOrUpdateData(replacement);
  // This compares pointers: the list holds the very object it was given, not a copy of it.
  EXPECT_EQ(data.GetData(1, 1), replacement);
  EXPECT_EQ(data.GetData(1, 1)->progress, 7);
}

TEST(TaskData, RemovingAMissingPairLeavesTheStoredTextUntouched) {
  MemoryPrefs prefs;
  TaskData data(prefs);
  data.AddOrUpdateData(Entry(1, 1));
  data.AddOrUpdateData(Entry(2, 1));
  // Both the text and the counter are remembered, because rewriting the same text would show only
  // in the counter.
  const std::string before = prefs.GetString(TaskData::kPrefsKey);
  const int saves = prefs.SaveCount();
  data.RemoveData(4, 1);
  EXPECT_EQ(prefs.GetString(TaskData::kPrefsKey), before);
  EXPECT_EQ(prefs.SaveCount(), saves);
  data.RemoveData(1, 1);
  EXPECT_EQ(Pairs(data), (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(prefs.GetString(TaskData::kPrefsKey), data.ToJsonText());
}

TEST(TaskData, ResetRestoresTheSingleDefaultEntryAndStoresIt) {
  MemoryPrefs prefs;
  TaskData data(prefs);
  data.GetTaskDataFromDB(nullptr);
  // Takes the place of the default 1|1 with progress 3, so the 0 expected after the reset proves
  // that the entry was made anew.
  data.AddOrUpdateData(Entry(1, 1, 3));
  data.AddOrUpdateData(Entry(4, 2, 1));
  int called = 0;
  data.ResetData([&] { ++called; });
  EXPECT_EQ(called, 1);
  EXPECT_EQ(Pairs(data), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(data.taskDatas()[0]->progress, 0);
  EXPECT_EQ(prefs.GetString(TaskData::kPrefsKey), data.ToJsonText());
}

TEST(TaskData, ReadingTwiceReplacesEqualPairsAndAStoredListComesBackInOrder) {
  MemoryPrefs prefs;
  // The entries are out of chain order, and the second uses single quotes, which strict JSON
  // forbids but the reader must accept.
  prefs.SetString(TaskData::kPrefsKey,
                  "[{\"task_chain_id\":3,\"task_sub_id\":2,\"progress\":4,\"award_is_get\":0},"
                  "{'task_chain_id':1,'task_sub_id':5,'progress':1,'award_is_get':1}]");
  TaskData data(prefs);
  data.GetTaskDataFromDB(nullptr);
  // The second read meets a list that already holds both pairs. They must be replaced, leaving two
  // entries and not four.
  data.GetTaskDataFromDB(nullptr);
  EXPECT_EQ(Pairs(data), (std::vector<std::pair<int, int>>{{1, 5}, {3, 2}}));
  EXPECT_EQ(data.GetData(3, 2)->progress, 4);
  EXPECT_EQ(data.GetData(1, 5)->award_is_get, 1);
}

TEST(TaskData, AnUnreadableStoredTextIsKeptAsideAndTheTasksStartOver) {
  // Created before the read, since it holds only messages logged during its own lifetime.
  LogCapture log;
  MemoryPrefs prefs;
  prefs.SetString(TaskData::kPrefsKey, "[{\"task_chain_id\":");
  TaskData data(prefs);
  data.GetTaskDataFromDB(nullptr);
  EXPECT_EQ(Pairs(data), (std::vector<std::pair<int, int>>{{1, 1}}));
  // The damaged text is found unchanged under a key of its own, while the list itself holds just
  // the default entry.
  EXPECT_EQ(prefs.GetString(TaskData::kDamagedPrefsKey), "[{\"task_chain_id\":");
  EXPECT_EQ(
      log.CountContaining(LogLevel::Error, "[TaskData] The stored task entries cannot be read"), 1);
}

TEST(TaskCfg, RowsAreFoundByPairAndARepeatedPairIsRefusedKeepingTheFirst) {
  LogCapture log;
  MemoryResources resources;
  // The rows cover an unknown field, which is ignored, missing fields, a repeated pair, and an
  // award written once as text and once as an object.
  resources.AddText(TaskCfg::kResourceName, R"([
    {"task_chain_id":1,"task_sub_id":1,"icon":"brush","desc":"Colour 3 pictures",
     "task_target":"color","target_amount":3,"award":"{\"gold\":10,\"hint\":1}",
     "open_chain":"2|1","unknown":true},
    {"task_chain_id":1,"task_sub_id":2,"desc":"second"},
    {"task_chain_id":1,"task_sub_id":1,"desc":"duplicate"},
    {"task_chain_id":2,"task_sub_id":1,"award":{"gold":5}}
  ])");
  TaskCfg cfg(&resources);
  ASSERT_TRUE(cfg.LoadCfg());
  const TaskCfgItem* first = cfg.GetCfgItem(1, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->desc, "Colour 3 pictures");
  EXPECT_EQ(first->icon, "brush");
  EXPECT_EQ(first->task_target, "color");
  EXPECT_EQ(first->target_amount, 3);
  // An award given as text is kept character for character. One given as an object, as for 2|1
  // below, is turned into compact text, so users of either row get a string.
  EXPECT_EQ(first->award, "{\"gold\":10,\"hint\":1}");
  EXPECT_EQ(first->open_chain, "2|1");
  const TaskCfgItem* second = cfg.GetCfgItem(1, 2);
  ASSERT_TRUE(second);
  // Fields a row leaves out read as 0 or as an empty string.
  EXPECT_EQ(second->target_amount, 0);
  EXPECT_EQ(second->award, "");
  EXPECT_EQ(cfg.GetCfgItem(2, 1)->award, "{\"gold\":5}");
  EXPECT_EQ(cfg.GetCfgItem(1, 3), nullptr) << "configured chain, unconfigured sub-task";
  EXPECT_EQ(cfg.GetCfgItem(9, 1), nullptr);
  EXPECT_EQ(
      log.Count(LogLevel::Error,
                "[TaskCfg] Refused a second row for chain 1 sub-task 1; the first one is kept"),
      1);
}

TEST(TaskCfg, AMissingOrMalformedTableLeavesItEmptyAndSaysSo) {
  LogCapture log;
  MemoryResources resources;
  TaskCfg cfg(&resources);
  // No text is registered under the table's name yet, so this load fails because the resource is
  // missing.
  EXPECT_FALSE(cfg.LoadCfg());
  // Valid JSON, but a single object where a list of rows is required.
  resources.AddText(TaskCfg::kResourceName, "{\"task_chain_id\":1}");
  EXPECT_FALSE(cfg.LoadCfg());
  EXPECT_TRUE(cfg.Cfg().empty());
  // One message for each of the two failed loads.
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[TaskCfg] "), 2);
}

}  // namespace
}  // namespace tintaro
