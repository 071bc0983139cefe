/*
 * Runs the task screens without the real app: the fixture builds a canvas, a currency manager,
 * in-memory preferences and resources, and the task system from a small three-row table. A test
 * steps two frames so that the start-up panel is open, puts progress into the task data with
 * SetEntry, presses buttons by object name and then reads back rows, open panels, balances and
 * recorded coin flights. Rows are found by chain and sub-task number, so a finished, opened or
 * reset task shows up as a row that appears or vanishes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "economy/currency_manager.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "screens/tasks_panel.h"
#include "screens/top_bar.h"
#include "support/scene_fixture.h"
#include "tasks/award_panel.h"
#include "tasks/mainx.h"
#include "tasks/task_item_ui.h"
#include "tasks/task_panel.h"
#include "tasks/tips_panel.h"
#include "ui_kit.h"

namespace tintaro {
namespace {

// Chain 1 has two steps (the first pays 2 hints and opens chain 2); chain 2 one step of 5.
constexpr const char* kTable = R"([
  {"task_chain_id":1,"task_sub_id":1,"icon":"brush","desc":"Colour 5 pictures","target_amount":5,
   "award":"{\"gold\":10,\"hint\":2}","open_chain":"2|1"},
  {"task_chain_id":1,"task_sub_id":2,"icon":"star","desc":"Colour 3 more","target_amount":3,
   "award":"{\"gold\":20,\"hint\":1}"},
  {"task_chain_id":2,"task_sub_id":1,"icon":"leaf","desc":"Finish a flower","target_amount":5,
   "award":"{\"gold\":15,\"hint\":1}"}
])";

struct Flight {
  std::string currency;
  int amount;
  // Compared as an address only; the row it belongs to may be gone by the time a test looks at the
  // flight.
  RectTransform* from;
};

// The app's task start-up and templates on a 1080 x 1920 canvas, with a currency manager, memory
// preferences and resources, and the coin flights recorded.
class TaskPanelsTest : public testing::SceneTest {
 protected:
  TaskPanelsTest() {
    UISystem& ui = engine.Services().ui.Emplace(engine);
    ui.SetScreenSize(1080, 1920);
    auto& resources = engine.Services().resources.Emplace<MemoryResources>();
    // The raw string keeps the backslashes, so each award reaches the parser as JSON text inside a
    // JSON string and has to be parsed a second time.
    resources.AddText("task_cfg", kTable);
    // The two badges differ in their red value, 250 against 180, so one pixel is enough to tell
    // which of them a row wears.
    resources.AddPicture("Sprites/zhu", PixelBuffer(4, 4, {250, 190, 40, 255}));
    resources.AddPicture("Sprites/zhi", PixelBuffer(4, 4, {180, 60, 170, 255}));
    resources.AddPicture("Sprites/brush", PixelBuffer(4, 4, {1, 2, 3, 255}));
    prefs = &engine.Services().prefs.Emplace<MemoryPrefs>();

    Engine::BuildScope build(engine);
    SceneObject& managers = Create("managers");
    currencies = &managers.AddComponent<CurrencyManager>();
    // Both balances start at zero, so a later GetAmount equals exactly what the test was paid.
    currencies->currencyInfos = {{"coins", 0, {}}, {"hints", 0, {}}};
    SceneObject& root = Create("canvas");
    app::MakeCanvas(root, 0);
    panels = &app::AddStretched(engine, root, "panels");
    topBar.bar = &app::AddBand(engine, root, "top_bar", app::Edge::Top, 190);
    mainx = &app::BuildTasks(kit, {panels, &topBar});
    // Recording replaces the flight itself, so a test can check currency, amount and starting
    // point without any animation.
    mainx->playFlyCoin = [this](const std::string& currency, int amount, RectTransform* from) {
      flights.push_back({currency, amount, from});
    };
  }

  // Gives null when no such row exists, which is how tests check that a task is not in the list.
  TaskItemUI* Row(int chain, int sub) {
    SceneObject* object =
        engine.FindObject("Task_" + std::to_string(chain) + "_" + std::to_string(sub));
    return object ? object->GetComponent<TaskItemUI>() : nullptr;
  }
  // A null button counts as not shown, and so does one whose parent is inactive.
  bool Shown(Button* button) { return button && button->Object().ActiveInHierarchy(); }
  // Presses the button directly, not through pointer input, then steps two frames so that panels
  // can open or close. A failed ASSERT leaves only this helper; the calling test carries on.
  void Press(const std::string& name) {
    SceneObject* object = engine.FindObject(name);
    ASSERT_TRUE(object) << name;
    ASSERT_TRUE(object->GetComponent<Button>()) << name;
    object->GetComponent<Button>()->Press();
    Step(2);
  }
  // Writes progress straight into the data, past the game's own rules, so a chain can be listed
  // before anything has opened it. With no panel open only the data changes.
  void SetEntry(int chain, int sub, int progress) {
    auto entry = std::make_shared<TaskDataItem>();
    entry->task_chain_id = chain;
    entry->task_sub_id = sub;
    entry->progress = progress;
    mainx->Logic().Data().AddOrUpdateData(entry);
    if (TaskPanel* panel = engine.FindFirst<TaskPanel>()) panel->RefreshAll();
    Step();
  }

  // Initialised before the constructor body runs, which is why BuildTasks can already use it
  // there.
  app::Kit kit{engine, app::Look::Make(nullptr)};
  MemoryPrefs* prefs = nullptr;
  CurrencyManager* currencies = nullptr;
  SceneObject* panels = nullptr;
  app::TopBar topBar;
  Mainx* mainx = nullptr;
  std::vector<Flight> flights;
};

TEST_F(TaskPanelsTest, ThePanelOpensAtStartWithTheFirstTaskAndComesBackFromTheTasksButton) {
  Step(2);
  EXPECT_EQ(mainx->OpenPanels(), std::vector<std::string>{"TaskPanel"});
  TaskItemUI* row = Row(1, 1);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->desText->GetText(), "Colour 5 pictures");
  EXPECT_TRUE(row->icon->GetSprite());
  Press("TaskPanelClose");
  EXPECT_TRUE(mainx->OpenPanels().empty());
  Press("tasks_button");
  Press("tasks_button");  // a second press opens no second panel
  EXPECT_EQ(mainx->OpenPanels(), std::vector<std::string>{"TaskPanel"});
}

TEST_F(TaskPanelsTest, ARowShowsProgressTextBarAndOnlyTheButtonItsStateAllows) {
  Step(2);
  SetEntry(1, 1, 3);
  TaskItemUI* row = Row(1, 1);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->progressText->GetText(), "3/5");
  EXPECT_FLOAT_EQ(row->progressSlider->Value(), 0.6f);
  EXPECT_TRUE(Shown(row->goAheadBtn));
  EXPECT_FALSE(Shown(row->getAwardBtn));

  // One step makes it 4/5; finishing adds the whole target: 9/5, the collect button only.
  struct Case {
    const char* button;
    const char* text;
    bool finished;
  };
  // The cases build on each other and must stay in this order: 3 + 1 gives 4, then 4 + 5 gives 9.
  const Case cases[] = {{"TipsAddProgress", "4/5", false}, {"TipsFinish", "9/5", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The row pointer taken before the loop is read again after each press, so the test relies on
    // the row outliving a refresh.
    Press("TaskGoAhead_1_1");
    EXPECT_EQ(mainx->OpenPanels(), (std::vector<std::string>{"TaskPanel", "TipsPanel"}));
    Press(c.button);
    EXPECT_EQ(mainx->OpenPanels(), std::vector<std::string>{"TaskPanel"});
    EXPECT_EQ(row->progressText->GetText(), c.text);
    EXPECT_EQ(Shown(row->goAheadBtn), !c.finished);
    EXPECT_EQ(Shown(row->getAwardBtn), c.finished);
  }
}

TEST_F(TaskPanelsTest, CollectingPaysTheHintsFliesThemAndShowsTheNextSubTask) {
  Step(2);
  // Progress 5 meets the target of 5, which is what makes the collect button available.
  SetEntry(1, 1, 5);
  TaskItemUI* row = Row(1, 1);
  ASSERT_TRUE(row);
  // Fetched before the press, because collecting removes this row.
  RectTransform* anchor = row->rewardAdButton;
  Press("TaskCollect_1_1");
  EXPECT_EQ(currencies->GetAmount("hints"), 2);
  // The award also names 10 gold, but collecting a single task pays only its hints.
  EXPECT_EQ(currencies->GetAmount("coins"), 0);
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(flights[0].currency, "hints");
  EXPECT_EQ(flights[0].amount, 2);
  EXPECT_EQ(flights[0].from, anchor);
  EXPECT_TRUE(Row(1, 2)) << "the chain's next sub-task";
  EXPECT_TRUE(Row(2, 1)) << "the chain it opens";
  EXPECT_FALSE(Row(1, 1));
}

TEST_F(TaskPanelsTest, ChainOneWearsTheZhuBadgeAndOtherChainsTheZhi) {
  Step(2);
  SetEntry(2, 1, 0);
  const PixelBuffer zhu = PixelsOf(*Row(1, 1)->taskType->GetSprite()->texture);
  const PixelBuffer zhi = PixelsOf(*Row(2, 1)->taskType->GetSprite()->texture);
  EXPECT_EQ(zhu.At(0, 0).r, 250);
  EXPECT_EQ(zhi.At(0, 0).r, 180);
}

TEST_F(TaskPanelsTest, CollectAllPaysGoldAsCoinsShowsTheAwardPanelForOneAndAHalfSeconds) {
  Step(2);
  SetEntry(1, 1, 5);
  SetEntry(2, 1, 5);
  Press("TaskCollectAll");
  // 10 gold from chain 1 plus 15 from chain 2. The hints in both awards are not paid on this path,
  // and the two payments share one flight.
  EXPECT_EQ(currencies->GetAmount("coins"), 25);
  EXPECT_EQ(currencies->GetAmount("hints"), 0);
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(flights[0].currency, "coins");
  EXPECT_EQ(flights[0].amount, 25);
  EXPECT_EQ(mainx->OpenPanels(), (std::vector<std::string>{"TaskPanel", "AwardPanel"}));
  AwardPanel* award = engine.FindFirst<AwardPanel>();
  ASSERT_TRUE(award);
  EXPECT_EQ(award->goldText->GetText(), "25");
  StepSeconds(AwardPanel::kSeconds);
  EXPECT_EQ(mainx->OpenPanels(), std::vector<std::string>{"TaskPanel"});

  Press("TaskCollectAll");  // nothing finished: nothing paid, no panel
  EXPECT_EQ(currencies->GetAmount("coins"), 25);
  EXPECT_EQ(mainx->OpenPanels(), std::vector<std::string>{"TaskPanel"});
  // Counted over the whole test, so the first press, which did pay, must not have logged this
  // text.
  EXPECT_EQ(log.Count(LogLevel::Info, "errorCode\xEF\xBC\x9A -1, award: "), 1);
}

TEST_F(TaskPanelsTest, KeyCResetsTheListToTheFirstTask) {
  Step(2);
  SetEntry(2, 1, 2);
  SetEntry(1, 1, 4);
  engine.Services().ui->Input().KeyPress(Key::C);
  Step(2);
  EXPECT_EQ(mainx->Logic().taskDatas().size(), 1u);
  EXPECT_EQ(Row(1, 1)->progressText->GetText(), "0/5");
  EXPECT_FALSE(Row(2, 1));
  // The reset must also be saved: the stored text has to match the live data, not the two entries
  // set above.
  EXPECT_EQ(prefs->GetString("TASK_DATA"), mainx->Logic().Data().ToJsonText());
}

TEST_F(TaskPanelsTest, AMissingPictureIsAnEmptySpriteLoggedOnce) {
  Step(2);
  SpriteManager& sprites = mainx->Sprites();
  EXPECT_EQ(sprites.GetSprite("nothing"), nullptr);
  EXPECT_EQ(sprites.GetSprite("nothing"), nullptr);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "\"Sprites/nothing\""), 1);
}

}  // namespace
}  // namespace tintaro
