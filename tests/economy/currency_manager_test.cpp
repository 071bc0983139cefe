/*
 * Checks how currency balances are loaded, changed, reported and saved, using real files in the
 * test's data folder. The fixture puts a save manager and a currency manager into an engine, and
 * replaces the analytics logger with one that keeps its events in memory. Tests that need saved
 * data write the section file before the managers start; tests of a restart shut one engine down
 * and build another over the same folder. Effects are read from the balances, the change event,
 * the recorded analytics, the log and the text of the saved file. The last test covers the desktop
 * analytics logger by itself.
 */
#include "economy/currency_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/popup.h"
#include "foundation/popup_manager.h"
#include "platform/analytics.h"
#include "platform/files.h"
#include "support/recording_popup.h"
#include "support/scene_fixture.h"
#include "support/test_saves.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::SceneTest;

// Equality over all fields lets a test compare whole lists of events, order included. A parameter
// that is not logged leaves its field at 0 or empty.
struct LoggedEvent {
  std::string name;
  std::string currency;
  std::int64_t value = 0;
  friend bool operator==(const LoggedEvent&, const LoggedEvent&) = default;
};

// Keeps the events it is given instead of writing them.
class RecordingAnalytics : public AnalyticsLogger {
 public:
  void LogEvent(const std::string& name,
                const std::vector<AnalyticsParameter>& parameters) override {
    LoggedEvent event;
    event.name = name;
    for (const AnalyticsParameter& p : parameters) {
      // std::get throws if the value holds another type, so an amount logged as anything but a
      // 64-bit integer fails the test.
      if (p.name == kValueParameter) event.value = std::get<std::int64_t>(p.value);
      if (p.name == kVirtualCurrencyNameParameter) event.currency = std::get<std::string>(p.value);
    }
    events.push_back(event);
  }
  std::vector<LoggedEvent> events;
};

// Reads the bytes unchanged, for exact comparison. A file that cannot be opened gives an empty
// string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The message names TrySpend even when GetAmount or Give meets the unknown id, so one helper
// serves all three.
std::string NotExists(const std::string& id) {
  return "[CurrencyManager] TrySpend : The given currencyId \"" + id + "\" does not exist";
}

class CurrencyManagerTest : public SceneTest {
 protected:
  // A save manager (plain files, no periodic save) and a currency manager with coins and hints.
  CurrencyManager& Start(int coins = 100, int hints = 3, CurrencySettings coinSettings = {}) {
    return StartIn(engine, coins, hints, coinSettings);
  }
  CurrencyManager& StartIn(Engine& target, int coins, int hints,
                           CurrencySettings coinSettings = {}) {
    Engine::BuildScope build(target);
    SceneObject& object = target.CreateObject("managers");
    SaveManager& saves = testing::AddTestSaveManager(object);
    CurrencyManager& manager = object.AddComponent<CurrencyManager>();
    manager.currencyInfos = {{"coins", coins, coinSettings}, {"hints", hints, {}}};
    // Follows the engine built last. Tests that save by hand need it, since nothing saves
    // periodically here.
    saveManager = &saves;
    return manager;
  }
  fs::path SectionPath() const { return dataFolder.Path() / "SaveFiles" / "currency_manager.json"; }
  // Call it before Start: the saved amounts take the place of the starting amounts when the
  // manager comes up. Earlier content of the file is overwritten.
  void WriteSection(const std::string& text) {
    fs::create_directories(SectionPath().parent_path());
    std::ofstream(SectionPath(), std::ios::binary) << text;
  }

  // Installed while the fixture is constructed, before a test can start a manager, so even events
  // from start-up would be caught.
  RecordingAnalytics& analytics = engine.Services().analytics.Emplace<RecordingAnalytics>();
  SaveManager* saveManager = nullptr;
};

TEST_F(CurrencyManagerTest, FirstRunStartsAtTheStartingAmountsAndSavesThem) {
  CurrencyManager& manager = Start(100, 3);
  EXPECT_EQ(manager.GetAmount("coins"), 100);
  EXPECT_EQ(manager.GetAmount("hints"), 3);
  saveManager->Save();
  EXPECT_EQ(ReadText(SectionPath()), R"({"amounts":{"coins":100,"hints":3}})");
  // Starting amounts are not reported as earned currency.
  EXPECT_TRUE(analytics.events.empty());
}

TEST_F(CurrencyManagerTest, SavedAmountsReplaceStartingAmountsAndUnconfiguredIdsAreDropped) {
  // One id is both saved and configured, one is saved only, and hints are configured only. Just
  // the first, coins, survives loading.
  WriteSection(R"({"amounts":{"coins":5,"gems":7}})");
  CurrencyManager& manager = Start(100, 3);
  EXPECT_EQ(manager.GetAmount("coins"), 5);
  // Configured but not saved: absent, so it does not exist (no starting amount is applied).
  EXPECT_EQ(manager.GetAmount("hints"), 0);
  EXPECT_EQ(log.Count(LogLevel::Error, NotExists("hints")), 1);
  EXPECT_EQ(manager.GetAmount("gems"), 0);
  EXPECT_EQ(log.Count(LogLevel::Error, NotExists("gems")), 1);
  saveManager->Save();
  // The rewritten file holds what was loaded: neither the unconfigured gems nor the unsaved hints
  // come back.
  EXPECT_EQ(ReadText(SectionPath()), R"({"amounts":{"coins":5}})");
}

TEST_F(CurrencyManagerTest, NegativeSavedBalancesStartAtZeroWithAWarning) {
  WriteSection(R"({"amounts":{"coins":-40,"hints":-5}})");
  CurrencyManager& manager = Start(100, 3);
  EXPECT_EQ(manager.GetAmount("coins"), 0);
  EXPECT_EQ(manager.GetAmount("hints"), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "[CurrencyManager] The saved balance of hints is negative (-5); it starts "
                      "at 0."),
            1);
  // The balance really is 0 and not -5 with a corrected display, and a spend of 1 is more than it
  // holds.
  EXPECT_FALSE(manager.TrySpend("hints", 1));
}

TEST_F(CurrencyManagerTest, BalancesSurviveARestart) {
  CurrencyManager& first = Start(100, 3);
  first.Give("hints", 2);
  EXPECT_TRUE(first.TrySpend("coins", 40));
  engine.Shutdown();  // the manager unregisters, which writes its section
  // Nobody called Save: 100 - 40 and 3 + 2 reach the file through the shutdown alone.
  EXPECT_EQ(ReadText(SectionPath()), R"({"amounts":{"coins":60,"hints":5}})");

  Engine next;
  // The same starting amounts are passed again and must lose against the saved ones.
  CurrencyManager& second = StartIn(next, 100, 3);
  EXPECT_EQ(second.GetAmount("coins"), 60);
  EXPECT_EQ(second.GetAmount("hints"), 5);
  next.Shutdown();
}

TEST_F(CurrencyManagerTest, SpendTakesAtMostTheBalanceAndListenersSeeTheNewBalance) {
  CurrencyManager& manager = Start(50, 3);
  std::vector<std::pair<std::string, int>> seen;
  // The listener asks for the balance inside the callback, which proves that the amount is changed
  // before the event is raised.
  manager.OnCurrencyChanged +=
      [&](const std::string& id) { seen.emplace_back(id, manager.GetAmount(id)); };

  // One more than the balance. A refusal must leave the amount, the listeners and the analytics
  // untouched.
  EXPECT_FALSE(manager.TrySpend("coins", 51));
  EXPECT_EQ(manager.GetAmount("coins"), 50);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(analytics.events.empty());

  EXPECT_TRUE(manager.TrySpend("coins", 50));  // the whole balance
  EXPECT_EQ(manager.GetAmount("coins"), 0);
  EXPECT_FALSE(manager.TrySpend("coins", 1));
  manager.Give("hints", 4);

  // One entry for each successful change, with the balance after it: 50 - 50 = 0 and 3 + 4 = 7.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"coins", 0}, {"hints", 7}}));
  // Analytics get the amount that moved, where the listeners above saw the resulting balance.
  EXPECT_EQ(analytics.events, (std::vector<LoggedEvent>{
                                  {AnalyticsLogger::kSpendVirtualCurrencyEvent, "coins", 50},
                                  {AnalyticsLogger::kEarnVirtualCurrencyEvent, "hints", 4},
                              }));
}

TEST_F(CurrencyManagerTest, UnknownCurrencyOnlyLogsTheError) {
  CurrencyManager& manager = Start();
  int changes = 0;
  manager.OnCurrencyChanged += [&](const std::string&) { ++changes; };
  EXPECT_EQ(manager.GetAmount("gems"), 0);
  // Spending nothing would fit any balance, so the refusal comes from the unknown id and not from
  // the amount.
  EXPECT_FALSE(manager.TrySpend("gems", 0));
  manager.Give("gems", 5);
  manager.Give("Coins", 5);  // ids compare exactly
  // One error each from GetAmount, TrySpend and Give.
  EXPECT_EQ(log.Count(LogLevel::Error, NotExists("gems")), 3);
  EXPECT_EQ(log.Count(LogLevel::Error, NotExists("Coins")), 1);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(analytics.events.empty());
  EXPECT_EQ(manager.GetAmount("coins"), 100);
}

TEST_F(CurrencyManagerTest, GiveFromTextParsesIdAndAmount) {
  const std::string formatError = ", should be \"id;amount\"";
  struct Case {
    std::string data;
    int coinsAfter;  // starting from 100
    std::string error;
  };
  // Spaces around the whole text and before the amount are accepted, and so is a sign: "coins;-3"
  // takes 100 down to 97. The largest int on top of 100 stops at INT_MAX, while one more than the
  // largest int does not parse and changes nothing. Error messages quote the text as given, with
  // its outer spaces.
  const std::vector<Case> cases = {
      {"coins;15", 115, ""},
      {"  coins;15 \t", 115, ""},
      {"coins; 15", 115, ""},
      {"coins;+7", 107, ""},
      {"coins;-3", 97, ""},
      {"coins;2147483647", INT_MAX, ""},
      {"coins;1.5", 100,
       "[CurrencyManager] Give(string data) : Amount must be an integer, given data: "
       "\"coins;1.5\""},
      {"coins;", 100,
       "[CurrencyManager] Give(string data) : Amount must be an integer, given data: \"coins;\""},
      {"coins;2147483648", 100,
       "[CurrencyManager] Give(string data) : Amount must be an integer, given data: "
       "\"coins;2147483648\""},
      {"coins;1;2", 100,
       "[CurrencyManager] Give(string data) : Data format incorrect: \"coins;1;2\"" + formatError},
      {" coins15 ", 100,
       "[CurrencyManager] Give(string data) : Data format incorrect: \" coins15 \"" + formatError},
      {"coins ;5", 100, NotExists("coins ")},  // the id is not trimmed inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Engine run;
    CurrencyManager& manager = StartIn(run, 100, 3);
    // Drops messages from start-up, so the errors compared below come from Give alone.
    log.Clear();
    manager.Give(c.data);
    EXPECT_EQ(manager.GetAmount("coins"), c.coinsAfter);
    std::vector<std::string> errors = log.Texts(LogLevel::Error);
    if (c.error.empty())
      EXPECT_TRUE(errors.empty());
    else
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
    // The shutdown has to come before the removal because it writes the section; in the other
    // order the next case would load this one's balance.
    run.Shutdown();
    fs::remove_all(SectionPath().parent_path());  // each case starts from the starting amounts
  }
}

TEST_F(CurrencyManagerTest, BalancesStopAtTheEndsOfTheirRangeInsteadOfWrapping) {
  CurrencyManager& manager = Start(INT_MAX - 1, 0);
  manager.Give("coins", 10);
  EXPECT_EQ(manager.GetAmount("coins"), INT_MAX);
  // Goes from 0 to the lowest int in one step; the next call must stay there and not jump to a
  // positive number.
  manager.Give("hints", INT_MIN);
  manager.Give("hints", -1);
  EXPECT_EQ(manager.GetAmount("hints"), INT_MIN);
  // A negative spend is not refused; it adds.
  EXPECT_TRUE(manager.TrySpend("hints", INT_MIN));
  EXPECT_EQ(manager.GetAmount("hints"), 0);
}

using testing::RecordingPopup;

TEST_F(CurrencyManagerTest, ARefusedSpendOpensTheNotEnoughPopupOnlyWhenAskedAndPossible) {
  // The id and title are filled in but the flag that asks for the popup is left at its default,
  // which the first block relies on.
  CurrencySettings settings;
  settings.notEnoughCurrencyPopupId = "not_enough_coins";
  settings.popupTitleText = "Not enough coins";

  // Not asked for: nothing opens, even with a popup manager.
  {
    Engine run;
    RecordingPopup& popup = run.CreateObject("popup").AddComponent<RecordingPopup>();
    PopupManager& popups = run.CreateObject("popups").AddComponent<PopupManager>();
    popups.popupInfos = {{"not_enough_coins", &popup}};
    CurrencyManager& manager = StartIn(run, 10, 0, settings);
    EXPECT_FALSE(manager.TrySpend("coins", 11));
    EXPECT_EQ(popup.shows, 0);
    run.Shutdown();
  }

  settings.showNotEnoughCurrencyPopup = true;
  // Asked for, but there is no popup manager: nothing opens and nothing is searched for.
  {
    Engine run;
    CurrencyManager& manager = StartIn(run, 10, 0, settings);
    // Cleared after start-up, so the empty log checked below speaks for the spend alone.
    log.Clear();
    EXPECT_FALSE(manager.TrySpend("coins", 11));
    EXPECT_TRUE(log.Messages().empty());
    run.Shutdown();
  }

  // Asked for: the popup opens with the currency's settings record itself.
  Engine run;
  RecordingPopup* popup = nullptr;
  {
    Engine::BuildScope build(run);
    popup = &run.CreateObject("popup").AddComponent<RecordingPopup>();
    PopupManager& popups = run.CreateObject("popups").AddComponent<PopupManager>();
    popups.popupInfos = {{"not_enough_coins", popup}};
  }
  CurrencyManager& manager = StartIn(run, 10, 0, settings);
  int changes = 0;
  manager.OnCurrencyChanged += [&](const std::string&) { ++changes; };
  EXPECT_FALSE(manager.TrySpend("coins", 11));
  // Stops the test here if the popup did not open, because the lines below read its input.
  ASSERT_EQ(popup->shows, 1);
  ASSERT_EQ(popup->lastInput.size(), 1u);
  // The payload entry is itself a pointer, so the result points to that pointer: the outer one
  // tells whether the entry was found, the inner one is the settings address.
  const CurrencySettings* const* shown = PayloadGet<const CurrencySettings*>(popup->lastInput, 0);
  ASSERT_NE(shown, nullptr);
  // Compares addresses, not contents: the popup gets the manager's own record, which is valid only
  // as long as the manager keeps it.
  EXPECT_EQ(*shown, &manager.currencyInfos[0].settings);
  EXPECT_EQ((*shown)->popupTitleText, "Not enough coins");
  EXPECT_EQ(manager.GetAmount("coins"), 10);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(analytics.events.empty());
  // A refused hint spend has its own (default) settings: no popup.
  EXPECT_FALSE(manager.TrySpend("hints", 1));
  EXPECT_EQ(popup->shows, 1);
  run.Shutdown();
}

// The desktop logger writes JSON lines into the private data folder.
TEST(DesktopAnalytics, WritesOneJsonLinePerEventIntoTheDataFolder) {
  // Declared before the logger, so the folder is removed after the logger is gone.
  testing::TempFolder folder;
  files::SetDataFolder(folder.Path());
  JsonLinesAnalyticsLogger logger;
  logger.LogEvent(AnalyticsLogger::kEarnVirtualCurrencyEvent,
                  {{AnalyticsLogger::kValueParameter, 10},
                   {AnalyticsLogger::kVirtualCurrencyNameParameter, "coins"}});
  // Quotes, a backslash and line breaks must be escaped. A raw line break would split the event
  // over two lines, and the parse or the count of two below would fail.
  logger.LogEvent("odd \"name\"\n", {{"ratio", 0.5}, {"text", "a\"b\\c\nd"}});
  // The data folder is a setting shared beyond this test, so it is put back before any assertion
  // can leave the function.
  files::SetDataFolder({});

  std::istringstream lines(ReadText(folder.Path() / JsonLinesAnalyticsLogger::kFileName));
  std::vector<JsonValue> events;
  for (std::string line; std::getline(lines, line);) {
    std::optional<JsonValue> event = JsonValue::Parse(line);
    ASSERT_TRUE(event) << line;
    events.push_back(*event);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"].AsString(), "earn_virtual_currency");
  EXPECT_EQ(events[0]["parameters"]["value"].AsInt(), 10);
  EXPECT_EQ(events[0]["parameters"]["virtual_currency_name"].AsString(), "coins");
  // The time differs in each run, so just its length is compared: 24 characters, with milliseconds
  // and the closing Z.
  EXPECT_EQ(events[0]["time"].AsString().size(), std::string("2026-12-30T03:04:05.123Z").size());
  EXPECT_EQ(events[1]["event"].AsString(), "odd \"name\"\n");
  EXPECT_EQ(events[1]["parameters"]["ratio"].AsDouble(), 0.5);
  EXPECT_EQ(events[1]["parameters"]["text"].AsString(), "a\"b\\c\nd");
}

}  // namespace
}  // namespace tintaro
