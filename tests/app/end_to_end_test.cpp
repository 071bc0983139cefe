// The game end to end: the real `tintaro` program, headless, on small generated content, played by
// scripts as a player would (pick, select colours, tap numbers), and checked through its state
// dumps, save files and gallery folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend_fixture.h"
#include "platform/content/content_catalog.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/hostile_pictures.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;

// Generated stained glass: "shapes" has a free level and two locked ones (the first lock costs 50
// coins, the starting balance), "more" one small free level, "many" one with more colours than
// the palette shows at once.
constexpr const char* kLevelList = R"({
  "categories": [
    {"name": "Shapes", "free": 1, "levels": [
      {"id": "a_glass", "glass": {"size": 192, "cells": 7, "seed": 3, "lead": 3, "colors": 3}},
      {"id": "b_glass", "glass": {"size": 192, "cells": 6, "seed": 5, "lead": 3, "colors": 2}},
      {"id": "e_glass", "glass": {"size": 160, "cells": 5, "seed": 7, "lead": 3, "colors": 2}}]},
    {"name": "More", "free": 1, "levels": [
      {"id": "c_glass", "glass": {"size": 160, "cells": 5, "seed": 9, "lead": 3, "colors": 2}}]},
    {"name": "Many", "free": 1, "levels": [
      {"id": "d_glass", "glass": {"size": 256, "cells": 24, "seed": 13, "lead": 3, "colors": 12}}]}
  ]
})";

struct RunResult {
  int status = -1;
  std::string errors;  // standard error
};

class EndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testing::TempFolder();
#ifdef TINTARO_LEVELMAKER
    const fs::path work = root_->Path();
    std::ofstream(work / "levels.json") << kLevelList;
    std::ofstream(work / "icons.json") << R"({"prefix": "none", "icons": {}})";
    const std::string command =
        std::string(TINTARO_LEVELMAKER) + " content --list " + (work / "levels.json").string() +
        " --twemoji " + (work / "icons.json").string() + " --out " + (work / "content").string() +
        " --work " + (work / "build").string() + " --catalogue " +
        (work / "content" / "game_catalogue.json").string() + " --screens " +
        (fs::path(TINTARO_ASSETS) / ".." / ".." / "content" / "screens").string() + " --jobs 2 > " +
        (work / "levelmaker.log").string() + " 2>&1";
    contentBuilt_ = std::system(command.c_str()) == 0;
    // The Discover banner's pictures, served beside the content as the content build does.
    std::error_code ec;
    fs::copy(fs::path(TINTARO_ASSETS) / ".." / ".." / "content" / "images",
             work / "content" / "images", fs::copy_options::recursive, ec);
    contentBuilt_ = contentBuilt_ && !ec;
#endif
  }

  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  void SetUp() override {
#ifndef TINTARO_LEVELMAKER
    GTEST_SKIP() << "the level maker is not part of this build";
#endif
    ASSERT_TRUE(contentBuilt_) << files::ReadFile(root_->Path() / "levelmaker.log").value_or("");
  }

  fs::path Data() const {
    return folder_.Path() / dataFolder_;
  }
  fs::path Pictures() const {
    return folder_.Path() / "pictures";
  }

  // Runs the program headless on the test content with this data folder.
  RunResult Play(const std::string& script, const std::string& content = {}) {
    const fs::path scriptFile = folder_.Path() / ("script" + std::to_string(++runs_) + ".txt");
    const fs::path errorFile = folder_.Path() / "stderr.txt";
    std::ofstream(scriptFile) << script;
    const std::string program =
        std::string(TINTARO_PROGRAM) + " --headless --size 270x480" + loading_ + " --script " +
        scriptFile.string() + " --data-dir " + Data().string() +
        (content.empty() ? " --content " + (root_->Path() / "content").string() : content) +
        " --pictures-dir " + Pictures().string();
    const std::string command =
        (wrap_ ? wrap_(program) : program) + " > /dev/null 2> " + errorFile.string();
    RunResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.errors = files::ReadFile(errorFile).value_or("");
    return result;
  }

  // Starts the program headless on the test content (or `content`, with `catalogue`) in the
  // background; its process id.
  pid_t Start(const std::string& script, std::string content = {}, std::string catalogue = {}) {
    const fs::path scriptFile = folder_.Path() / ("script" + std::to_string(++runs_) + ".txt");
    std::ofstream(scriptFile) << script;
    if (content.empty()) content = (root_->Path() / "content").string();
    const std::string data = Data().string(), pictures = Pictures().string(),
                      scriptPath = scriptFile.string(),
                      errors = (folder_.Path() / "stderr.txt").string();
    std::vector<const char*> args = {TINTARO_PROGRAM,  "--headless",        "--size",
                                     "270x480",        "--loading-seconds", "0",
                                     "--script",       scriptPath.c_str(),  "--data-dir",
                                     data.c_str(),     "--content",         content.c_str(),
                                     "--pictures-dir", pictures.c_str()};
    if (!catalogue.empty()) {
      args.push_back("--catalogue");
      args.push_back(catalogue.c_str());
    }
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen(errors.c_str(), "w", stderr);
      execv(TINTARO_PROGRAM, const_cast<char* const*>(args.data()));
      _exit(127);
    }
    return pid;
  }

  // Waits up to `seconds` for `pid` to end: its exit status, or -1 (killed when still running,
  // or ended by a signal).
  static int WaitFor(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  static bool WaitForFile(const fs::path& path, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::error_code ec;
    while (!fs::exists(path, ec)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // A dump file of this test, parsed.
  JsonValue Dump(const std::string& name) {
    std::optional<std::string> text = files::ReadFile(folder_.Path() / name);
    EXPECT_TRUE(text) << name << " was not written";
    std::optional<JsonValue> json = JsonValue::Parse(text.value_or("{}"));
    EXPECT_TRUE(json) << name;
    return json.value_or(JsonValue::MakeObject());
  }

  std::string DumpCommand(const std::string& name) {
    return "dump " + (folder_.Path() / name).string() + "\n";
  }

  // The splash ends, the task panel that opens at start-up is closed, and the level is picked and
  // loaded.
  static std::string Open(int category, int level) {
    return "wait 1.2\nclick TaskPanelClose\nlevel " + std::to_string(category) + " " +
           std::to_string(level) + "\nwait-loaded 30\nwait 0.5\n";
  }

  // The splash ends, the task panel is closed and a level that asks first (locked or with
  // progress) is picked.
  static std::string Ask(int category, int level) {
    return "wait 1.2\nclick TaskPanelClose\nlevel " + std::to_string(category) + " " +
           std::to_string(level) + "\nwait 0.5\n";
  }

  // Opens a level, reads its regions from a dump and returns the commands that colour every one
  // of them: each colour selected once, then a tap on each of its regions' number points.
  std::string ColourEverything(int category, int level) {
    RunResult opened = Play(Open(category, level) + DumpCommand("regions.json"));
    EXPECT_EQ(opened.status, 0) << opened.errors;
    JsonValue dump = Dump("regions.json");
    const JsonValue& regions = dump["level"]["regions"];
    EXPECT_GT(regions.Size(), 0u) << dump.Dump(2);
    std::map<int, std::string> taps;
    for (const JsonValue& region : regions.Items()) {
      const int colour = static_cast<int>(region["colorIndex"].AsInt());
      if (colour < 0) continue;
      taps[colour] += "tap-pixel " + std::to_string(region["numberX"].AsInt()) + " " +
                      std::to_string(region["numberY"].AsInt()) + "\n";
    }
    std::string script;
    for (const auto& [colour, commands] : taps)
      script += "select-color " + std::to_string(colour) + "\n" + commands;
    return script;
  }

  // The lines of `colouring` up to and with its `count`-th tap.
  static std::string FirstTaps(const std::string& colouring, int count) {
    std::istringstream lines(colouring);
    std::string line, out;
    for (int taps = 0; std::getline(lines, line) && taps < count; taps += line.rfind("tap", 0) == 0)
      out += line + "\n";
    return out;
  }

  // Runs the next plays in a window of `size` on the accelerated renderer, with `mode` added.
  void PlayAcceleratedAt(const char* size, const char* mode) {
    const std::string options = std::string(" --size ") + size + " --accelerated" + mode;
    wrap_ = [options](const std::string& program) {
      std::string out = program;
      out.replace(out.find(" --size 270x480"), 15, options);
      return out;
    };
  }

  static int CountColourable(const JsonValue& dump) {
    int count = 0;
    for (const JsonValue& region : dump["level"]["regions"].Items())
      if (region["colorIndex"].AsInt() >= 0) ++count;
    return count;
  }

  testing::TempFolder folder_;
  std::string dataFolder_ = "data";  // under folder_: the installation a run plays on
  int runs_ = 0;
  // Turns the program's command line into the one that runs (limits, namespaces); none: as is.
  std::function<std::string(const std::string&)> wrap_;
  // The start-up overlay is left out: these runs act on the home screen at once.
  std::string loading_ = " --loading-seconds 0";
  static testing::TempFolder* root_;
  static bool contentBuilt_;
};

testing::TempFolder* EndToEndTest::root_ = nullptr;
bool EndToEndTest::contentBuilt_ = false;

TEST_F(EndToEndTest, AColouredPictureCompletesPaysOnceAndIsKeptAfterARestart) {
  const std::string colouring = ColourEverything(0, 0);
  const JsonValue before = Dump("regions.json");
  EXPECT_EQ(before["screen"].AsString(), "game");
  EXPECT_EQ(before["activeLevel"].AsString(), "a_glass");
  EXPECT_FALSE(before["completionPanel"].AsBool());
  const int coins = static_cast<int>(before["balances"]["coins"].AsInt());
  const int hints = static_cast<int>(before["balances"]["hints"].AsInt());

  RunResult played = Play(Open(0, 0) + colouring + "wait 1\n" + DumpCommand("done.json") +
                          "screenshot " + (folder_.Path() / "done.png").string() + "\nquit\n");
  ASSERT_EQ(played.status, 0) << played.errors;
  JsonValue done = Dump("done.json");
  EXPECT_TRUE(done["completionPanel"].AsBool()) << done.Dump(2);
  const JsonValue& progress = done["levels"]["a_glass"];
  EXPECT_TRUE(progress["completed"].AsBool());
  EXPECT_EQ(static_cast<int>(progress["colored"].Size()), CountColourable(before));
  // The award of a level of this size is 10 coins, and a first completion adds a hint.
  EXPECT_EQ(done["balances"]["coins"].AsInt(), coins + 10);
  EXPECT_EQ(done["balances"]["hints"].AsInt(), hints + 1);
  EXPECT_TRUE(fs::file_size(folder_.Path() / "done.png") > 0);

  // The same data folder after a restart: progress and balances were saved on quit.
  RunResult again = Play("wait 1.2\n" + DumpCommand("again.json"));
  ASSERT_EQ(again.status, 0) << again.errors;
  JsonValue kept = Dump("again.json");
  EXPECT_EQ(kept["screen"].AsString(), "main");
  EXPECT_TRUE(kept["levels"]["a_glass"]["completed"].AsBool());
  EXPECT_EQ(kept["levels"]["a_glass"]["colored"], progress["colored"]);
  EXPECT_EQ(kept["balances"], done["balances"]);

  // A finished picture picked again asks first; playing it again pays nothing more.
  RunResult replay =
      Play(Ask(0, 0) + DumpCommand("asked.json") + "click restart\nwait-loaded 30\nwait 0.5\n" +
           colouring + "wait 1\n" + DumpCommand("replayed.json"));
  ASSERT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(Dump("asked.json")["popups"][0].AsString(), "level_selected");
  JsonValue replayed = Dump("replayed.json");
  EXPECT_TRUE(replayed["completionPanel"].AsBool());
  EXPECT_EQ(replayed["balances"], done["balances"]);
}

TEST_F(EndToEndTest, AFinishedPictureReplaysAndItsTimeLapseIsSavedAsAnAnimation) {
  const std::string colouring = ColourEverything(1, 0);
  const fs::path replay = folder_.Path() / "replay.webp";
  RunResult run =
      Play(Open(1, 0) + colouring + "wait 1\nclick replay_button\nframes 60\n" +
           DumpCommand("playing.json") + "wait 12\n" + DumpCommand("played.json") +
           "click save_replay_button\n" + DumpCommand("saving.json") +
           // Waits (in real time) for the button's replay, then writes its own.
           "replay-export " + replay.string() + "\nwait 0.5\n" + DumpCommand("saved.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue playing = Dump("playing.json"), played = Dump("played.json");
  EXPECT_TRUE(playing["replay"]["playing"].AsBool()) << playing.Dump(2);
  EXPECT_GT(playing["replay"]["shown"].AsDouble(), 0);
  EXPECT_LT(playing["replay"]["shown"].AsDouble(), 1);
  EXPECT_FALSE(played["replay"]["playing"].AsBool());
  EXPECT_TRUE(played["completionPanel"].AsBool());

  // The animation: a WebP of at least 30 frames.
  const std::string file = files::ReadFile(replay).value_or("");
  ASSERT_GT(file.size(), 12u);
  EXPECT_EQ(file.substr(8, 4), "WEBP");
  int frames = 0;
  for (std::size_t at = file.find("ANMF"); at != std::string::npos; at = file.find("ANMF", at + 1))
    ++frames;
  EXPECT_GE(frames, 30);
  // The button writes one into the gallery folder beside the saved pictures.
  EXPECT_TRUE(Dump("saving.json")["replay"]["saving"].AsBool());
  JsonValue saved = Dump("saved.json");
  EXPECT_FALSE(saved["replay"]["saving"].AsBool());
  int inGallery = 0;
  for (const auto& entry : fs::directory_iterator(Pictures() / "Tintaro"))
    inGallery += entry.path().extension() == ".webp";
  EXPECT_EQ(inGallery, 1);
}

TEST_F(EndToEndTest, AFinishedPicturesReplayIsSharedAsAnAnimationThroughTheShareBridge) {
  const std::string colouring = ColourEverything(1, 0);
  RunResult run = Play(Open(1, 0) + colouring + "wait 1\nclick share_replay_button\nframes 2\n" +
                       DumpCommand("preparing.json") +
                       // Waits (in real time) for the button's replay first.
                       "replay-export " + (folder_.Path() / "own.webp").string() + "\nwait 0.5\n" +
                       DumpCommand("shared.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(Dump("preparing.json")["replay"]["saving"].AsBool());
  // The desktop bridge puts what is shared in the pictures' Shared folder; headless, nothing
  // opens it, and the player is told where it is.
  std::vector<fs::path> shared;
  for (const auto& entry : fs::directory_iterator(Pictures() / "Tintaro" / "Shared"))
    shared.push_back(entry.path());
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].extension(), ".webp");
  const std::string file = files::ReadFile(shared[0]).value_or("");
  ASSERT_GT(file.size(), 12u);
  EXPECT_EQ(file.substr(8, 4), "WEBP");
  EXPECT_NE(file.find("ANMF"), std::string::npos);
  const JsonValue after = Dump("shared.json");
  EXPECT_EQ(after["popups"][0].AsString(), "permissions") << after.Dump(2);
  EXPECT_NE(after["popupText"].AsString().find(shared[0].filename().string()), std::string::npos)
      << after["popupText"].AsString();
}

// The game screen drawn frame after frame, redrawing only what changed (taps that fill regions,
// numbers that go, the highlight moving to another colour, the palette's marks), shows exactly
// what it shows when every frame is drawn whole, in a portrait and a landscape window.
TEST_F(EndToEndTest, FramesRedrawnWhereTheyChangedShowWhatWholeFramesShowAccelerated) {
  // Part of the picture: the level stays open, with numbers and highlights left to draw.
  const std::string partly = FirstTaps(ColourEverything(0, 0), 6);
  for (const char* size : {"360x640", "640x360"}) {
    SCOPED_TRACE(size);
    std::map<std::string, std::string> shots;
    for (const char* mode : {"", " --whole-frames"}) {
      PlayAcceleratedAt(size, mode);
      dataFolder_ = std::string("data-") + size + (*mode ? "-whole" : "-kept");
      const fs::path first = folder_.Path() / (dataFolder_ + "-a.png");
      const fs::path second = folder_.Path() / (dataFolder_ + "-b.png");
      // Screenshots once the balance's count and the taps' effects have settled: they run on
      // the clock, and the load before them takes a different number of frames each run.
      RunResult run = Play(Open(0, 0) + partly + "wait 1.5\nscreenshot " + first.string() +
                           "\nselect-color 1\nwait 1\nscreenshot " + second.string() + "\n");
      ASSERT_EQ(run.status, 0) << run.errors;
      shots[*mode ? "whole" : "kept"] =
          files::ReadFile(first).value_or("") + "|" + files::ReadFile(second).value_or("");
    }
    EXPECT_GT(shots["kept"].size(), 100u);
    EXPECT_TRUE(shots["kept"] == shots["whole"]);
  }
  wrap_ = nullptr;
}

// The picture at rest is drawn from a kept picture of itself (accelerated renderers), made again
// after each pinch or pan and redrawn where a fill or the highlight changes it: every view shows
// exactly what a frame drawn whole shows.
TEST_F(EndToEndTest, APictureDrawnFromItsKeptPictureShowsWhatWholeFramesShowAccelerated) {
  const std::string fills = FirstTaps(ColourEverything(0, 0), 4);
  for (const char* size : {"360x640", "640x360"}) {
    SCOPED_TRACE(size);
    const bool portrait = size[0] == '3';
    // Screen points in the picture's view, as fractions of the window.
    auto at = [&](float fx, float fy) {
      return std::to_string(static_cast<int>(fx * (portrait ? 360 : 640))) + " " +
             std::to_string(static_cast<int>(fy * (portrait ? 640 : 360))) + " ";
    };
    // Each view settles for a second (the picture is made again over a few frames) before its
    // shot. The taps while zoomed land on whatever is there: a fill or a wrong tap's pulse.
    const std::vector<std::pair<std::string, std::string>> views = {
        {"whole picture", ""},
        {"after fills", fills},
        {"another colour selected", "select-color 2\n"},
        {"zoomed in with numbers", "pinch " + at(0.45f, 0.35f) + "40 260 0.4\n"},
        {"panned", "drag " + at(0.5f, 0.4f) + at(0.4f, 0.3f) + "0.3\n"},
        {"tapped while zoomed",
         "select-color 1\ntap " + at(0.45f, 0.35f) + "\nwait 0.1\ntap " + at(0.5f, 0.3f) + "\n"},
    };
    std::map<std::string, std::vector<std::string>> shots;
    for (const char* mode : {"", " --whole-frames"}) {
      PlayAcceleratedAt(size, mode);
      dataFolder_ = std::string("views-") + size + (*mode ? "-whole" : "-kept");
      std::string script = Open(0, 0);
      for (std::size_t i = 0; i < views.size(); ++i)
        script += views[i].second + "wait 1\nscreenshot " +
                  (folder_.Path() / (dataFolder_ + std::to_string(i) + ".png")).string() + "\n";
      RunResult run = Play(script);
      ASSERT_EQ(run.status, 0) << run.errors;
      for (std::size_t i = 0; i < views.size(); ++i)
        shots[*mode ? "whole" : "kept"].push_back(
            files::ReadFile(folder_.Path() / (dataFolder_ + std::to_string(i) + ".png"))
                .value_or(""));
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
      SCOPED_TRACE(views[i].first);
      EXPECT_GT(shots["kept"][i].size(), 100u);
      EXPECT_TRUE(shots["kept"][i] == shots["whole"][i]);
    }
  }
  wrap_ = nullptr;
}

TEST_F(EndToEndTest, ALockedPictureOpensForItsPriceInCoins) {
  RunResult run =
      Play(Ask(0, 1) + DumpCommand("asked.json") + "click unlock\nwait-loaded 30\nwait 0.5\n" +
           DumpCommand("unlocked.json") + "quit\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue asked = Dump("asked.json");
  EXPECT_EQ(asked["screen"].AsString(), "main");
  ASSERT_EQ(asked["popups"].Size(), 1u);
  EXPECT_EQ(asked["popups"][0].AsString(), "level_selected");
  JsonValue unlocked = Dump("unlocked.json");
  EXPECT_EQ(unlocked["screen"].AsString(), "game");
  EXPECT_EQ(unlocked["activeLevel"].AsString(), "b_glass");
  EXPECT_EQ(unlocked["balances"]["coins"].AsInt(), asked["balances"]["coins"].AsInt() - 50);

  // The unlock is kept: the next start opens the level without asking.
  RunResult again = Play(Open(0, 1) + DumpCommand("again.json"));
  ASSERT_EQ(again.status, 0) << again.errors;
  JsonValue kept = Dump("again.json");
  EXPECT_EQ(kept["screen"].AsString(), "game");
  EXPECT_EQ(kept["popups"].Size(), 0u);
  EXPECT_EQ(kept["balances"]["coins"], unlocked["balances"]["coins"]);
}

TEST_F(EndToEndTest, ARefusedUnlockOrHintOpensItsCurrencysOffer) {
  // 50 coins unlock the first locked picture; the second is then out of reach.
  RunResult run = Play(Ask(0, 1) + "click unlock\nwait-loaded 30\nkey back\nwait 1\nlevel 0 2\n" +
                       "wait 0.5\nclick unlock\nwait 0.5\n" + DumpCommand("coins.json") +
                       "screenshot " + (folder_.Path() / "coins.png").string() + "\nquit\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue coins = Dump("coins.json");
  EXPECT_EQ(coins["balances"]["coins"].AsInt(), 0);
  EXPECT_EQ(coins["popups"][coins["popups"].Size() - 1].AsString(), "not_enough_coins")
      << coins.Dump(2);
  EXPECT_EQ(coins["notEnoughPopup"]["title"].AsString(), "Not enough coins");
  EXPECT_FALSE(coins["notEnoughPopup"]["message"].AsString().empty());
  EXPECT_FALSE(coins["levels"]["e_glass"]["unlocked"].AsBool());

  // Three hints are spent; the fourth press offers more instead.
  std::string presses;
  for (int i = 0; i < 4; ++i)
    presses += "click hint_button\nwait 1\n";
  RunResult hints = Play(Open(1, 0) + presses + DumpCommand("hints.json"));
  ASSERT_EQ(hints.status, 0) << hints.errors;
  JsonValue out = Dump("hints.json");
  EXPECT_EQ(out["balances"]["hints"].AsInt(), 0);
  EXPECT_EQ(out["notEnoughPopup"]["currency"].AsString(), "hints") << out.Dump(2);
  EXPECT_EQ(out["notEnoughPopup"]["title"].AsString(), "Out of hints");
}

TEST_F(EndToEndTest, TheDailyRewardPaysOncePerDayAcrossARestart) {
  RunResult first =
      Play("wait 1.2\n" + DumpCommand("offered.json") + "click daily_collect_button\nframes 12\n" +
           DumpCommand("flying.json") + "wait 2\n" + DumpCommand("paid.json"));
  ASSERT_EQ(first.status, 0) << first.errors;
  JsonValue offered = Dump("offered.json"), flying = Dump("flying.json"), paid = Dump("paid.json");
  EXPECT_TRUE(offered["dailyRewardOpen"].AsBool());
  EXPECT_EQ(offered["dailyReward"].AsString(), "");
  const std::int64_t before = offered["balances"]["coins"].AsInt();
  // The balance changes at once; the counter follows the flying coins.
  EXPECT_EQ(flying["balances"]["coins"].AsInt(), before + 300);
  EXPECT_GT(flying["coinsInFlight"].AsInt(), 0);
  EXPECT_LT(std::stoll(flying["shownBalances"]["coins"].AsString()), before + 300);
  EXPECT_EQ(paid["coinsInFlight"].AsInt(), 0);
  EXPECT_EQ(paid["shownBalances"]["coins"].AsString(), std::to_string(before + 300));
  EXPECT_EQ(paid["dailyReward"].AsString().size(), 10u);
  EXPECT_FALSE(paid["dailyRewardOpen"].AsBool());

  // The same day after a restart: nothing is offered and nothing more is paid.
  RunResult again = Play("wait 1.2\n" + DumpCommand("again.json"));
  ASSERT_EQ(again.status, 0) << again.errors;
  JsonValue kept = Dump("again.json");
  EXPECT_FALSE(kept["dailyRewardOpen"].AsBool());
  EXPECT_EQ(kept["dailyReward"], paid["dailyReward"]);
  EXPECT_EQ(kept["balances"]["coins"].AsInt(), before + 300);
}

TEST_F(EndToEndTest, TheHintButtonSpendsAHint) {
  RunResult run = Play(Open(1, 0) + DumpCommand("before.json") + "click hint_button\nwait 1\n" +
                       DumpCommand("after.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Dump("after.json")["balances"]["hints"].AsInt(),
            Dump("before.json")["balances"]["hints"].AsInt() - 1);
}

TEST_F(EndToEndTest, SettingsOpenAndCloseAndTheBackKeyLeavesThePicture) {
  RunResult run =
      Play("wait 1.2\nclick settings_button\nwait 0.5\n" + DumpCommand("settings.json") +
           "click popup_canvas/settings_popup/frame/card/close_button\nwait 0.5\n" + Open(1, 0) +
           DumpCommand("game.json") + "key back\nwait 0.5\n" + DumpCommand("home.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue settings = Dump("settings.json");
  ASSERT_EQ(settings["popups"].Size(), 1u);
  EXPECT_EQ(settings["popups"][0].AsString(), "settings");
  JsonValue game = Dump("game.json");
  EXPECT_EQ(game["popups"].Size(), 0u);
  EXPECT_EQ(game["screen"].AsString(), "game");
  EXPECT_EQ(game["level"]["id"].AsString(), "c_glass");
  JsonValue home = Dump("home.json");
  EXPECT_EQ(home["screen"].AsString(), "main");
  EXPECT_EQ(home["backStack"].Size(), 0u);
  EXPECT_TRUE(home["activeLevel"].IsNull());
  EXPECT_TRUE(home["level"].IsNull());
}

TEST_F(EndToEndTest, TheSaveButtonPutsTheFinishedPictureInTheGallery) {
  const std::string colouring = ColourEverything(1, 0);
  RunResult run = Play(Open(1, 0) + colouring + "wait 1\nclick save_button\nwait 0.5\n" +
                       DumpCommand("saved.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  int pictures = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(Pictures(), ec))
    if (entry.path().extension() == ".png" && entry.path().parent_path().filename() != "Shared")
      ++pictures;
  EXPECT_EQ(pictures, 1);
  JsonValue saved = Dump("saved.json");
  EXPECT_TRUE(saved["completionPanel"].AsBool());
  EXPECT_EQ(saved["notification"].AsString(), "Picture saved to device!");
}

TEST_F(EndToEndTest, ARefusedPicturesFolderAndAShareWithoutOpenerSaySoOnScreen) {
  const std::string colouring = ColourEverything(1, 0);
  std::ofstream(Pictures()) << "a file where the pictures folder should be";
  RunResult run = Play(Open(1, 0) + colouring + "wait 1\nclick save_button\nwait 0.5\n" +
                       DumpCommand("refused.json") +
                       "click popup_canvas/permissions_popup/frame/card/close_button\nwait 0.5\n" +
                       "click share_button\nwait 0.5\n" + DumpCommand("shared.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue refused = Dump("refused.json");
  ASSERT_EQ(refused["popups"].Size(), 1u);
  EXPECT_EQ(refused["popups"][0].AsString(), "permissions");
  EXPECT_NE(refused["popupText"].AsString().find("--pictures-dir"), std::string::npos)
      << refused.Dump(2);
  JsonValue shared = Dump("shared.json");
  ASSERT_EQ(shared["popups"].Size(), 1u);
  EXPECT_NE(shared["popupText"].AsString().find("Picture not"), std::string::npos)
      << shared.Dump(2);
}

TEST_F(EndToEndTest, AResizedWindowRelaysOutAndThePictureStillPlays) {
  const std::string colouring = ColourEverything(1, 0);
  // Portrait to landscape in the middle of the picture: every tap still reaches its region.
  RunResult run = Play(Open(1, 0) + "resize 640 360\n" + colouring + "wait 1\n" +
                       DumpCommand("landscape.json") + "screenshot " +
                       (folder_.Path() / "landscape.png").string() + "\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue landscape = Dump("landscape.json");
  EXPECT_TRUE(landscape["levels"]["c_glass"]["completed"].AsBool());
  EXPECT_TRUE(landscape["completionPanel"].AsBool());
}

TEST_F(EndToEndTest, PicturesComeFromAContentHostOverHttp) {
  testing::ContentTestServer server(root_->Path() / "content");
  const std::string remote = " --content " + server.BaseUrl() + " --catalogue " +
                             (root_->Path() / "content" / "game_catalogue.json").string();
  RunResult run = Play(Open(1, 0) + DumpCommand("remote.json"), remote);
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue remoteDump = Dump("remote.json");
  EXPECT_EQ(remoteDump["screen"].AsString(), "game");
  EXPECT_EQ(remoteDump["level"]["id"].AsString(), "c_glass") << remoteDump.Dump(2);
  EXPECT_GT(server.Requests("levels/c_glass/bytes.bytes"), 0);
}

// The content host is the probe site: while it refuses the probe the top bar says so (and why),
// and once it answers again the sign goes.
TEST_F(EndToEndTest, TheTopBarSaysOfflineWhileTheContentHostFailsAndNotOnceItIsBack) {
  testing::ContentTestServer server(root_->Path() / "content");
  server.FailWith("catalog.json", 503);
  const std::string down = (folder_.Path() / "down.json").string();
  const pid_t app =
      Start("wait 1.2\nclick TaskPanelClose\nwait-checked 30\n" + DumpCommand("down.json") +
                "wait-checked 30\n" + DumpCommand("back.json"),
            server.BaseUrl(), (root_->Path() / "content" / "game_catalogue.json").string());
  // The host answers again once the game has shown that it does not; the second wait is for a
  // check begun after that.
  ASSERT_TRUE(WaitForFile(down, 60));
  server.FailWith("catalog.json", -1);
  ASSERT_EQ(WaitFor(app, 60), 0) << files::ReadFile(folder_.Path() / "stderr.txt").value_or("");
  JsonValue network = Dump("down.json")["network"];
  EXPECT_EQ(network["probe"].AsString(), server.BaseUrl("/catalog.json"));
  EXPECT_TRUE(network["indicator"].AsBool()) << network.Dump(2);
  EXPECT_EQ(network["failure"].AsString(), "HTTP status 503");
  network = Dump("back.json")["network"];
  EXPECT_FALSE(network["indicator"].AsBool()) << network.Dump(2);
  EXPECT_TRUE(network["failure"].IsNull());
  EXPECT_GE(network["checks"].AsInt(), 2);
}

// The host serves the Discover screen: a start shows the pre-download and then today's picture,
// which opens; a release the host publishes later is found and fetched by the next start.
TEST_F(EndToEndTest, DiscoverComesFromTheHostAndTheNextStartPicksUpANewRelease) {
  const fs::path host = folder_.Path() / "host";
  fs::copy(root_->Path() / "content", host, fs::copy_options::recursive);
  testing::ContentTestServer server(host);
  const std::string remote =
      " --content " + server.BaseUrl() + " --catalogue " + (host / "game_catalogue.json").string();
  RunResult first =
      Play("wait 12\n" + DumpCommand("first.json") + "click nav_discover\nwait 1\nwait-idle 60\n" +
               DumpCommand("discover.json") +
               "click canvas/screens/MainScreen/sub_screens/DiscoverScreen/page/today/"
               "level_list_item\nwait 1\n" +
               DumpCommand("opened.json"),
           remote);
  ASSERT_EQ(first.status, 0) << first.errors;
  JsonValue before = Dump("first.json");
  const JsonValue& content = before["content"];
  EXPECT_EQ(content["preDownload"].AsDouble(), 1.0) << content.Dump(2);
  EXPECT_NE(content["updateText"].AsString().find("No updates found"), std::string::npos);
  ASSERT_GE(content["discover"].Size(), 1u) << before.Dump(2);
  const std::string today = content["discover"][0].AsString();
  EXPECT_GT(server.Requests("screens/discover.json"), 0);
  // The Discover banner holds the host's pictures.
  JsonValue discover = Dump("discover.json");
  const JsonValue& banner = discover["content"]["banner"];
  ASSERT_EQ(banner["shown"].Size(), 3u) << discover["content"].Dump(2);
  EXPECT_EQ(banner["shown"][0].AsString(), server.BaseUrl() + "/images/banner_1.jpg");
  EXPECT_EQ(banner["failed"].AsInt(), 0);
  EXPECT_EQ(server.Requests("images/banner_1.jpg"), 1);
  // Tapping today's picture opens it as a library tap does: the game, or the level popup of a
  // locked or started picture.
  JsonValue opened = Dump("opened.json");
  const bool playing = opened["screen"].AsString() == "game";
  bool popup = false;
  for (const JsonValue& id : opened["popups"].Items())
    popup = popup || id.AsString() == "level_selected";
  EXPECT_TRUE(playing || popup) << opened.Dump(2);
  if (playing) {
    EXPECT_EQ(opened["activeLevel"].AsString(), today);
  }

  // A new release: today's picture gets another atlas, and the catalogue says so.
  std::optional<std::string> catalogueText = files::ReadFile(host / "catalog.json");
  ASSERT_TRUE(catalogueText);
  std::optional<content::ContentCatalog> catalogue = content::ContentCatalog::Parse(*catalogueText);
  ASSERT_TRUE(catalogue);
  const std::string atlas = "levels/" + today + "/atlas_0.png";
  const content::CatalogEntry* entry = catalogue->Find(atlas);
  ASSERT_NE(entry, nullptr);
  std::optional<std::string> bytes = files::ReadFile(host / entry->path);
  ASSERT_TRUE(bytes);
  // Same picture, one more (ignored) byte after the PNG's end: new bytes, new hash.
  *bytes += '\0';
  ASSERT_TRUE(files::WriteFileAtomic(host / entry->path, *bytes));
  content::CatalogEntry changed = *entry;
  changed.size = static_cast<std::int64_t>(bytes->size());
  changed.hash = content::ContentHash(*bytes);
  catalogue->Add(changed);
  catalogue->version += "-2";
  ASSERT_TRUE(content::WriteCatalog(host, *catalogue));
  const int atlasRequests = server.Requests(atlas);

  RunResult second = Play("wait 12\n" + DumpCommand("second.json"), remote);
  ASSERT_EQ(second.status, 0) << second.errors;
  JsonValue after = Dump("second.json");
  EXPECT_EQ(after["content"]["catalogueVersion"].AsString(), catalogue->version);
  EXPECT_NE(after["content"]["updateText"].AsString().find("Download complete!"), std::string::npos)
      << after.Dump(2);
  EXPECT_GT(server.Requests(atlas), atlasRequests);
}

TEST_F(EndToEndTest, ColoursBeyondTheVisiblePaletteAreSelectedAndFill) {
  RunResult opened = Play(Open(2, 0) + DumpCommand("regions.json"));
  ASSERT_EQ(opened.status, 0) << opened.errors;
  JsonValue regions = Dump("regions.json");
  const int colours = static_cast<int>(regions["level"]["colors"].AsInt());
  ASSERT_GE(colours, 8) << "the level should need a scrolled palette";
  // The last colour's swatch lies past the right edge of a 270-pixel-wide palette.
  const int last = colours - 1;
  std::string taps;
  for (const JsonValue& region : regions["level"]["regions"].Items())
    if (region["colorIndex"].AsInt() == last)
      taps += "tap-pixel " + std::to_string(region["numberX"].AsInt()) + " " +
              std::to_string(region["numberY"].AsInt()) + "\n";
  ASSERT_FALSE(taps.empty());
  RunResult run = Play(Open(2, 0) + "select-color " + std::to_string(last) + "\n" + taps +
                       DumpCommand("last.json") + "select-color 0\n" + DumpCommand("first.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue lastDump = Dump("last.json");
  EXPECT_EQ(lastDump["selectedColor"].AsInt(), last);
  EXPECT_GT(lastDump["levels"]["d_glass"]["colored"].Size(), 0u);
  EXPECT_EQ(Dump("first.json")["selectedColor"].AsInt(), 0);
}

TEST_F(EndToEndTest, AStopSignalSavesTheProgressAndEndsWithinTwoSeconds) {
  const std::string colouring = ColourEverything(1, 0);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    fs::remove_all(Data());
    const fs::path ready = folder_.Path() / "ready.json";
    fs::remove(ready);
    // Nothing is saved at tap time: only the orderly stop can write the finished picture.
    const pid_t pid = Start(Open(1, 0) + colouring + DumpCommand("ready.json") + "wait 600\n");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(ready, 60));
    ASSERT_EQ(kill(pid, signal), 0);
    EXPECT_EQ(WaitFor(pid, 2), 0) << files::ReadFile(folder_.Path() / "stderr.txt").value_or("");
    RunResult again = Play("wait 1.2\n" + DumpCommand("again.json"));
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_TRUE(Dump("again.json")["levels"]["c_glass"]["completed"].AsBool());
  }
}

// The task panel at start-up, a go-ahead to the tips panel, a step of progress, a collect that
// pays its hint with a flight, the chain's next sub-task and the opened chain, a collect-all paying
// coins, and the same state after a restart.
TEST_F(EndToEndTest, TaskChainsAdvanceFromTheirPanelPayAndAreKeptAfterARestart) {
  RunResult run = Play(
      "wait 1.2\n" + DumpCommand("start.json") + "click TaskGoAhead_1_1\nwait 0.3\n" +
      DumpCommand("tips.json") + "click TipsAddProgress\nwait 0.3\n" +
      DumpCommand("progressed.json") + "click TaskCollect_1_1\nframes 10\n" +
      DumpCommand("collected.json") + "wait 1.5\nclick TaskGoAhead_2_1\nwait 0.3\n" +
      "click TipsFinish\nwait 0.3\nclick TaskCollectAll\nwait 0.3\n" + DumpCommand("all.json") +
      "wait 2\n" + DumpCommand("later.json") + "click TaskPanelClose\nwait 0.3\n" +
      DumpCommand("closed.json") + "click tasks_button\nwait 0.3\n" + DumpCommand("again.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  auto entries = [](const JsonValue& dump) {
    std::string text;
    for (const JsonValue& e : dump["tasks"].Items())
      text += std::to_string(e["chain"].AsInt()) + "." + std::to_string(e["sub"].AsInt()) + " " +
              std::to_string(e["progress"].AsInt()) + "/" + std::to_string(e["target"].AsInt()) +
              (e["collected"].AsBool() ? " collected" : "") + ";";
    return text;
  };
  const JsonValue start = Dump("start.json");
  EXPECT_EQ(entries(start), "1.1 0/1;");
  EXPECT_EQ(start["panels"].Dump(), "[\"TaskPanel\"]");
  EXPECT_EQ(Dump("tips.json")["panels"].Dump(), "[\"TaskPanel\",\"TipsPanel\"]");
  const JsonValue progressed = Dump("progressed.json");
  EXPECT_EQ(entries(progressed), "1.1 1/1;");
  EXPECT_EQ(progressed["panels"].Dump(), "[\"TaskPanel\"]");

  const JsonValue collected = Dump("collected.json");
  EXPECT_EQ(entries(collected), "1.2 0/3;2.1 0/1;") << "the next sub-task and the opened chain";
  EXPECT_EQ(collected["balances"]["hints"].AsInt(), start["balances"]["hints"].AsInt() + 1);
  EXPECT_EQ(collected["balances"]["coins"].AsInt(), start["balances"]["coins"].AsInt());

  const JsonValue all = Dump("all.json");
  EXPECT_EQ(entries(all), "1.2 0/3;2.2 0/2;");
  EXPECT_EQ(all["balances"]["coins"].AsInt(), start["balances"]["coins"].AsInt() + 5);
  EXPECT_EQ(all["panels"].Dump(), "[\"TaskPanel\",\"AwardPanel\"]");
  EXPECT_EQ(Dump("later.json")["panels"].Dump(), "[\"TaskPanel\"]") << "the award panel goes";
  EXPECT_EQ(Dump("closed.json")["panels"].Dump(), "[]");
  EXPECT_EQ(Dump("again.json")["panels"].Dump(), "[\"TaskPanel\"]") << "the home screen reopens it";

  RunResult restarted = Play("wait 1.2\n" + DumpCommand("restarted.json"));
  ASSERT_EQ(restarted.status, 0) << restarted.errors;
  const JsonValue after = Dump("restarted.json");
  EXPECT_EQ(entries(after), "1.2 0/3;2.2 0/2;");
  EXPECT_EQ(after["panels"].Dump(), "[\"TaskPanel\"]");
  EXPECT_EQ(after["balances"]["hints"].AsInt(), collected["balances"]["hints"].AsInt());
}

// A picture opened while the task and tips panels are up (a script, a link) puts them away, so
// they do not sit over the game screen taking its touches.
TEST_F(EndToEndTest, APictureOpenedPastTheTaskPanelsClosesThem) {
  RunResult run = Play("wait 1.2\nclick TaskGoAhead_1_1\nwait 0.3\n" + DumpCommand("open.json") +
                       "level 0 0\nwait-loaded 30\nwait 0.3\n" + DumpCommand("game.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Dump("open.json")["panels"].Dump(), "[\"TaskPanel\",\"TipsPanel\"]");
  const JsonValue game = Dump("game.json");
  EXPECT_EQ(game["panels"].Dump(), "[]");
  EXPECT_NE(game["screen"].AsString(), Dump("open.json")["screen"].AsString());
}

TEST_F(EndToEndTest, AScriptErrorStopsWithItsLineNumber) {
  const std::string file = (folder_.Path() / "a_file").string();
  std::ofstream(file) << "not a folder";
  struct Case {
    std::string script, message;
  } cases[] = {
      {"wait 1.2\n# no such category\nlevel 7 0\nquit\n", "line 3: no category 7"},
      {"wait 0.1\nscreenshot " + file + "/shot.png\n", "line 2: "},
      {"wait 0.1\ndump " + file + "/dump.json\n", "line 2: "},
      // A locked picture asks before it opens: waiting for it to load fails.
      {Open(0, 1), "line 4: no level opened: the popup \"level_selected\" is open instead"},
  };
  for (const Case& c : cases) {
    RunResult run = Play(c.script);
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.script << run.errors;
  }
}

TEST_F(EndToEndTest, TheClickNamesOfTheScreenAreListed) {
  const fs::path script = folder_.Path() / "names_script.txt", out = folder_.Path() / "names.txt";
  std::ofstream(script) << "wait 1.2\n";
  const std::string command =
      std::string(TINTARO_PROGRAM) +
      " --headless --list-names --size 270x480 --loading-seconds 0 --script " + script.string() +
      " --data-dir " + Data().string() + " --content " + (root_->Path() / "content").string() +
      " > " + out.string() + " 2> /dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  // The home screen as it first shows.
  const std::string names = files::ReadFile(out).value_or("");
  for (const char* name : {"click settings_button", "click nav_my_works", "click back_button"})
    EXPECT_NE(names.find(std::string(name) + "\n"), std::string::npos) << names;
}

TEST_F(EndToEndTest, BadStartUpInputIsAOneLineErrorAndExitTwo) {
  const std::string file = (folder_.Path() / "a_file").string();
  std::ofstream(file) << "not a folder";
  fs::create_directories(folder_.Path() / "empty");
  struct Case {
    std::string options, message;
  } cases[] = {
      {" --content " + (folder_.Path() / "missing").string(), "is neither a folder"},
      {" --content " + (folder_.Path() / "empty").string(), "content catalogue (catalog.json)"},
      {" --data-dir " + file + " --content " + (root_->Path() / "content").string(),
       "the data folder " + file + " cannot be used"},
      {" --data-dir " + file + "/below --content " + (root_->Path() / "content").string(),
       "cannot be used"},
  };
  for (const Case& c : cases) {
    const fs::path errors = folder_.Path() / "startup.txt";
    const std::string command = std::string(TINTARO_PROGRAM) + " --headless --script /dev/null" +
                                c.options + " > /dev/null 2> " + errors.string();
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << c.options;
    const std::string text = files::ReadFile(errors).value_or("");
    EXPECT_NE(text.find(c.message), std::string::npos) << c.options << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

TEST_F(EndToEndTest, WithoutADisplayThePlainProgramNamesTheHeadlessMode) {
  const fs::path errors = folder_.Path() / "display.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              std::string(TINTARO_PROGRAM) + " > /dev/null 2> " + errors.string();
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  const std::string text = files::ReadFile(errors).value_or("");
  EXPECT_NE(text.find("--headless"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// Without AddressSanitizer (which reserves terabytes of address space up front), the program runs
// under the address-space limit a phone-sized device would give it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitUsable = false;
#else
constexpr bool kAddressLimitUsable = true;
#endif

TEST_F(EndToEndTest, HostileLevelFilesAndAtlasesEndInAFailedLoadWithItsReasonAndAWayOn) {
  // A copy of the content whose first level's file or first atlas is replaced, with the catalogue
  // made to agree (so the bytes reach the parser or the decoder), or removed from the folder.
  auto Int32s = [](std::initializer_list<std::int32_t> ints) {
    std::string bytes;
    for (std::int32_t v : ints)
      for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return bytes;
  };
  const std::string tail = Int32s({0, 0, 0, 0x3F000000, 0x3F800000});  // atlas 0, coordinates
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: the file is gone
    const char* reason;
    const char* file = "bytes.bytes";
  };
  const std::vector<Case> cases = {
      {"one region of 3 x 1,000,000,000 pixels, no palette",
       Int32s({3, 1000000000, 0, 1, 0, 0, 0, 3, 1000000000, 1, 1, 4, 0, 0, 0}) + tail,
       "level check failed: picture size 3 x 1000000000"},
      {"colour index INT32_MAX",
       Int32s({2, 1, 1, 255, 0, 0, 1, INT32_MAX, 0, 0, 2, 1, 1, 0, 4, 2, 0, 1}) + tail,
       "level check failed: region 0 colour index 2147483647"},
      {"cut off after the region count", Int32s({2, 1, 1, 255, 0, 0, 1, 0, 0}),
       "level file damaged at byte"},
      {"an atlas claiming 65535 x 65535", testing::PngClaiming(65535, 65535),
       "Failed to load region atlas 0: Cannot decode the picture at 'levels/a_glass/atlas_0.png': "
       "the picture is 65535 x 65535 pixels, over the limit",
       "atlas_0.png"},
      {"a missing atlas", std::nullopt, "Failed to load region atlas 0: ", "atlas_0.png"},
  };
  if (kAddressLimitUsable)
    wrap_ = [](const std::string& program) { return "ulimit -v 3145728; exec " + program; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path content = folder_.Path() / "hostile_content";
    fs::remove_all(content);
    fs::copy(root_->Path() / "content", content, fs::copy_options::recursive);
    std::optional<std::string> old = files::ReadFile(content / "catalog.json");
    ASSERT_TRUE(old);
    std::optional<content::ContentCatalog> catalog = content::ContentCatalog::Parse(*old);
    ASSERT_TRUE(catalog);
    const fs::path replaced = content / "levels" / "a_glass" / c.file;
    if (c.bytes) std::ofstream(replaced, std::ios::binary) << *c.bytes;
    content::ContentCatalog fixed =
        content::CatalogFolder(content, [&catalog](const std::string& address) {
          const content::CatalogEntry* entry = catalog->Find(address);
          return entry ? entry->labels : std::vector<std::string>{};
        });
    ASSERT_TRUE(content::WriteCatalog(content, fixed));
    if (!c.bytes) fs::remove(replaced);

    RunResult run = Play(
        Open(0, 0) + DumpCommand("failed.json") + "click load_retry\nwait-loaded 30\nwait 0.5\n" +
            DumpCommand("retried.json") + "click load_back\nwait 1\n" + DumpCommand("back.json"),
        " --content " + content.string());
    ASSERT_EQ(run.status, 0) << run.errors;
    JsonValue failed = Dump("failed.json");
    EXPECT_EQ(failed["screen"].AsString(), "game");
    EXPECT_TRUE(failed["level"].IsNull());
    EXPECT_NE(failed["loadFailed"].AsString().find(c.reason), std::string::npos) << failed.Dump(2);
    // Retry loads it again (and it fails again); Back leaves the screen.
    EXPECT_EQ(Dump("retried.json")["loadFailed"], failed["loadFailed"]);
    EXPECT_NE(run.errors.find("Error loading level: Id a_glass"), std::string::npos);
    JsonValue back = Dump("back.json");
    EXPECT_NE(back["screen"].AsString(), "game") << back.Dump(2);
    EXPECT_TRUE(back["loadFailed"].IsNull());
  }
}

TEST_F(EndToEndTest, OnAFullDiskThePlayerIsToldNothingIsSavedAndPlayGoesOn) {
  // The data folder is a 64 KiB memory file system in a mount namespace of the program's own,
  // filled but for one page, so the start-up check passes and the first save runs out of room.
  if (std::system("unshare -rm true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user and mount namespaces here (unshare -rm)";
  const std::string colouring = ColourEverything(0, 0);
  std::vector<std::string> taps;
  std::istringstream lines(colouring);
  for (std::string line; std::getline(lines, line);)
    taps.push_back(line);
  ASSERT_GE(taps.size(), 4u);
  fs::remove_all(Data());
  fs::create_directories(Data());
  wrap_ = [this](const std::string& program) {
    const std::string data = Data().string();
    return "unshare -rm sh -c 'mount -t tmpfs -o size=64k none " + data + " && head -c 61440 " +
           "/dev/zero > " + data + "/filler 2> /dev/null; exec " + program + "'";
  };
  // A colour and a tap, a pause (which saves), then more taps and another pause.
  RunResult run = Play(Open(0, 0) + taps[0] + "\n" + taps[1] + "\npause\nresume\nwait 0.5\n" +
                       DumpCommand("first.json") + taps[2] + "\n" + taps[3] +
                       "\npause\nresume\nwait 0.5\n" + DumpCommand("second.json"));
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue first = Dump("first.json");
  EXPECT_NE(first["saveNotice"].AsString().find("No space left on device"), std::string::npos)
      << first.Dump(2);
  JsonValue second = Dump("second.json");
  EXPECT_FALSE(second["saveNotice"].IsNull());
  EXPECT_GT(second["levels"]["a_glass"]["colored"].Size(),
            first["levels"]["a_glass"]["colored"].Size());
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace tintaro::app

namespace tintaro::app {
namespace {

// A signed-in player's completed picture writes the statistics to the real backend.
TEST_F(EndToEndTest, ACompletedPictureWritesTheSignedInPlayersStatistics) {
  testing::TempFolder backendFolder;
  testing::BackendProcess backend({"--database",
                                   "sqlite:" + (backendFolder.Path() / "b.db").string(), "--hash",
                                   "light-for-tests-only"});
  ASSERT_GT(backend.Port(), 0) << backend.Log();
  const std::string flags = " --content " + (root_->Path() / "content").string() +
                            " --backend http://127.0.0.1:" + std::to_string(backend.Port());
  const std::string colouring = ColourEverything(0, 0);
  RunResult run = Play(
      "wait 1.2\nclick settings_button\nwait 0.5\nclick account\nwait 0.5\n"
      "click emailValueEdit\ntype cid@example.com\nclick signUpPassword\ntype lantern-pass-3\n"
      "click playNameEdit\ntype Cid\nclick submit\nwait 2\n"
      "click popup_canvas/account_popup/frame/card/close_button\nwait 0.5\n" +
          Open(0, 0).substr(std::string("wait 1.2\n").size()) + colouring + "wait 2\n" +
          DumpCommand("played.json"),
      flags);
  ASSERT_EQ(run.status, 0) << run.errors;
  JsonValue played = Dump("played.json");
  ASSERT_TRUE(played["levels"]["a_glass"]["completed"].AsBool()) << played.Dump(2);
  const JsonValue& account = played["account"];
  EXPECT_TRUE(account["signedIn"].AsBool()) << account.Dump(2);
  EXPECT_EQ(account["statistics"]["Level"].AsInt(), 1) << account.Dump(2);
  EXPECT_EQ(account["statistics"]["Money"].AsInt(), played["balances"]["coins"].AsInt());
  EXPECT_EQ(account["statistics"]["HightScore"].AsInt(), 1);
}

}  // namespace
}  // namespace tintaro::app

namespace tintaro::app {
namespace {

// Progress kept on the account: a picture finished on one installation is finished, with its
// coins, on a second one once the player signs in there to the same account.
TEST_F(EndToEndTest, APictureFinishedOnOneDataFolderIsFinishedWithItsCoinsOnAnotherAfterSignIn) {
  testing::BackendProcess backend({"--database", "sqlite:" + (folder_.Path() / "b.db").string(),
                                   "--hash", "light-for-tests-only"});
  ASSERT_GT(backend.Port(), 0) << backend.Log();
  const std::string server = " --content " + (root_->Path() / "content").string() +
                             " --backend http://127.0.0.1:" + std::to_string(backend.Port());
  const std::string panel =
      "wait 1.2\nclick TaskPanelClose\nclick settings_button\nwait 0.5\nclick account\nwait 0.5\n";
  const std::string colouring = ColourEverything(0, 0);
  const JsonValue fresh = Dump("regions.json");
  const std::int64_t startCoins = fresh["balances"]["coins"].AsInt();

  // The first installation registers, then (at its next start, signed in by itself) finishes the
  // picture and quits: the orderly stop uploads.
  RunResult registered = Play(panel +
                                  "click emailValueEdit\ntype ann@example.com\nclick "
                                  "signUpPassword\ntype sunflower-77\nclick playNameEdit\ntype "
                                  "Ann\nclick submit\nwait 2\n" +
                                  DumpCommand("registered.json"),
                              server);
  ASSERT_EQ(registered.status, 0) << registered.errors;
  const JsonValue afterRegistering = Dump("registered.json");
  ASSERT_TRUE(afterRegistering["account"]["signedIn"].AsBool()) << afterRegistering.Dump(2);
  EXPECT_TRUE(afterRegistering["sync"]["signedIn"].AsBool()) << afterRegistering.Dump(2);
  EXPECT_EQ(afterRegistering["sync"]["lastError"], JsonValue()) << afterRegistering.Dump(2);

  RunResult finished = Play(
      Open(0, 0) + "wait 1.5\n" + colouring + "wait 1\n" + DumpCommand("finished.json") + "quit\n",
      server);
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const JsonValue done = Dump("finished.json");
  ASSERT_TRUE(done["levels"]["a_glass"]["completed"].AsBool()) << done.Dump(2);
  const std::int64_t earned = done["balances"]["coins"].AsInt();
  EXPECT_EQ(earned, startCoins + 10);

  // The second installation starts fresh, then signs in to the same account.
  dataFolder_ = "second";
  RunResult second = Play(panel +
                              "click switch\nwait 0.3\nclick signInEmail\ntype "
                              "ann@example.com\nclick signInPassword\ntype sunflower-77\nclick "
                              "submit\nwait 2.5\n" +
                              DumpCommand("second.json"),
                          server);
  ASSERT_EQ(second.status, 0) << second.errors;
  const JsonValue there = Dump("second.json");
  EXPECT_TRUE(there["account"]["signedIn"].AsBool()) << there.Dump(2);
  EXPECT_TRUE(there["levels"]["a_glass"]["completed"].AsBool()) << there.Dump(2);
  // In the order they were filled there, so the replay plays the same here.
  EXPECT_EQ(there["levels"]["a_glass"]["colored"], done["levels"]["a_glass"]["colored"]);
  EXPECT_EQ(there["balances"]["coins"].AsInt(), earned) << there.Dump(2);
  EXPECT_EQ(there["balances"]["hints"], done["balances"]["hints"]);
  EXPECT_GE(there["sync"]["generation"].AsInt(), 1) << there.Dump(2);
  EXPECT_EQ(there["sync"]["lastError"], JsonValue());
}

// A document on the account that this build cannot read: the player is told, with a way on, and
// plays on; nothing local is lost and nothing is written over the account's document.
TEST_F(EndToEndTest, AnUnreadableAccountDocumentIsShownWithRetryAndPlayGoesOn) {
  testing::BackendProcess backend({"--database", "sqlite:" + (folder_.Path() / "b.db").string(),
                                   "--hash", "light-for-tests-only"});
  ASSERT_GT(backend.Port(), 0) << backend.Log();
  testing::BackendCaller caller(backend.Port());
  const std::string token = caller.Register("bo@example.com", "sunflower-77", "Bo");
  const nlohmann::json damaged = {{"version", 1}, {"levels", "rose"}};
  ASSERT_EQ(
      caller.Put("/v1/progress", nlohmann::json{{"generation", 0}, {"document", damaged}}, token)
          .status,
      200);
  const std::string server = " --content " + (root_->Path() / "content").string() +
                             " --backend http://127.0.0.1:" + std::to_string(backend.Port());
  RunResult run = Play(
      "wait 1.2\nclick TaskPanelClose\nclick settings_button\nwait 0.5\nclick account\nwait "
      "0.5\nclick switch\nwait 0.3\nclick signInEmail\ntype bo@example.com\nclick "
      "signInPassword\ntype sunflower-77\nclick submit\nwait 2\nclick "
      "account_popup/frame/card/close_button\nwait 0.4\nclick close_button\nwait 0.5\n" +
          DumpCommand("refused.json") + "click sync_retry\nwait 1\n" + DumpCommand("retried.json") +
          "click sync_later\nwait 0.3\n" + DumpCommand("later.json") +
          "level 0 0\nwait-loaded 30\nwait 0.5\n" + DumpCommand("playing.json"),
      server);
  ASSERT_EQ(run.status, 0) << run.errors;
  const JsonValue refused = Dump("refused.json");
  EXPECT_TRUE(refused["sync"]["signedIn"].AsBool()) << refused.Dump(2);
  EXPECT_EQ(refused["sync"]["lastError"].AsString(),
            "The progress on your account cannot be read (levels is not an object). Your progress "
            "on this device is kept.");
  EXPECT_TRUE(refused["sync"]["noticeShown"].AsBool());
  const JsonValue retried = Dump("retried.json");
  EXPECT_EQ(retried["sync"]["downloads"].AsInt(), 2);  // Retry read it again
  EXPECT_TRUE(retried["sync"]["noticeShown"].AsBool());
  EXPECT_FALSE(Dump("later.json")["sync"]["noticeShown"].AsBool());
  const JsonValue playing = Dump("playing.json");
  EXPECT_EQ(playing["screen"].AsString(), "game");
  EXPECT_EQ(playing["balances"], refused["balances"]);
  const testing::Reply stored = caller.Get("/v1/progress", token);
  EXPECT_EQ(stored.body["generation"], 1);
  EXPECT_EQ(stored.body["document"], damaged);
}

}  // namespace
}  // namespace tintaro::app
