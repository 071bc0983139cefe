// The app shell and sharing end to end, with the real `tintaro` program headless: the splash, the
// timed loading overlay over the home screen and its questions, the share panel paying for each
// completed share, and the launcher entry that desktop-file-validate accepts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/json.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;

class ShellEndToEndTest : public ::testing::Test {
 protected:
  // Runs the program headless on the built sample content (when this build has it); the status.
  int Play(const std::string& script, const std::string& extra = "") {
    const fs::path scriptFile = folder_.Path() / "script.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = std::string(TINTARO_PROGRAM) + " --headless --size 270x480" +
                                extra + " --script " + scriptFile.string() + " --data-dir " +
                                Data().string() + " --pictures-dir " + Pictures().string() +
                                " > /dev/null 2>> " + (folder_.Path() / "app.log").string();
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Dump(const std::string& name) const {
    return "dump " + (folder_.Path() / name).string() + "\n";
  }
  JsonValue Read(const std::string& name) const {
    std::optional<JsonValue> json =
        JsonValue::Parse(files::ReadFile(folder_.Path() / name).value_or(""));
    return json ? *json : JsonValue();
  }
  std::string Log() const { return files::ReadFile(folder_.Path() / "app.log").value_or(""); }
  fs::path Data() const { return folder_.Path() / "data"; }
  fs::path Pictures() const { return folder_.Path() / "pictures"; }

  testing::TempFolder folder_;
};

TEST_F(ShellEndToEndTest, TheSplashHandsOverToTheLoadingOverlayWhichGivesWayToTheHomeScreen) {
  // The main scene builds under the splash at once; the overlay starts when the splash lifts, one
  // second in. Its bar runs for 15 s, but it ends once the pictures are ready and it has shown
  // for 1.5 s, never while a question is up.
  ASSERT_EQ(Play("frames 4\n" + Dump("splash.json") + "wait 1.05\n" + Dump("start.json") +
                 // The leaderboard is refused while signed out: the sign-in question instead.
                 "click shell_leaderboard\nwait 0.2\n" + Dump("refused.json") +
                 "click login_question/panel/card/cancel_button\nwait 0.1\n" +
                 // The back key asks before quitting while the overlay shows, and the overlay
                 // waits for the answer; staying changes nothing.
                 "key back\nwait 2\n" + Dump("quit.json") +
                 "click quit_question/panel/card/cancel_button\nwait 0.5\n" + Dump("home.json") +
                 "key back\nwait 0.3\n" + Dump("home_back.json")),
            0)
      << Log();
  const JsonValue splash = Read("splash.json");
  EXPECT_TRUE(splash["shell"]["splashShown"].AsBool());
  EXPECT_EQ(splash["scene"].AsString(), "main");
  EXPECT_EQ(splash["screen"].AsString(), "main");
  EXPECT_FALSE(splash["shell"]["loadingShown"].AsBool());
  const JsonValue start = Read("start.json");
  EXPECT_FALSE(start["shell"]["splashShown"].AsBool());
  EXPECT_EQ(start["scene"].AsString(), "main");
  EXPECT_TRUE(start["shell"]["loadingShown"].AsBool());
  EXPECT_EQ(start["shell"]["loadingText"].AsString(), "0%");
  EXPECT_FALSE(start["shell"]["preDownloadText"].AsString().empty());
  const JsonValue refused = Read("refused.json")["shell"];
  EXPECT_EQ(refused["question"].AsString(), "Please log in to view the leaderboard.");
  EXPECT_FALSE(refused["leaderboard"]["shown"].AsBool());
  const JsonValue quit = Read("quit.json");
  EXPECT_EQ(quit["shell"]["question"].AsString(), "Are you sure you want to quit?");
  EXPECT_TRUE(quit["shell"]["loadingShown"].AsBool());
  EXPECT_EQ(quit["screen"].AsString(), "main");
  const JsonValue home = Read("home.json");
  EXPECT_FALSE(home["shell"]["loadingShown"].AsBool());
  EXPECT_EQ(home["shell"]["loadingText"].AsString(), "100%");
  EXPECT_TRUE(home["shell"]["question"].IsNull());
  EXPECT_EQ(home["screen"].AsString(), "main");
  // Once the overlay is gone the home screen's own back key question is back.
  EXPECT_NE(Read("home_back.json")["shell"]["question"].AsString(),
            "Are you sure you want to quit?");
  EXPECT_FALSE(Read("home_back.json")["shell"]["question"].IsNull());
}

TEST_F(ShellEndToEndTest, EveryCompletedShareOfTheSharePanelPaysThirtyCoins) {
  const std::string open =
      "wait 1.3\nclick-if-shown TaskPanelClose\nclick-if-shown daily_collect_button\nwait 2\n"
      "click settings_button\nwait 0.6\nclick share_app\nwait 0.6\n";
  ASSERT_EQ(Play(open + Dump("before.json") + "click share_whatsapp\nwait 0.2\n" +
                     Dump("whatsapp.json") + "click share_invite\nwait 2\n" + Dump("once.json") +
                     "click share_invite\nwait 2\n" + Dump("twice.json"),
                 " --loading-seconds 0"),
            0)
      << Log();
  const int before = static_cast<int>(Read("before.json")["balances"]["coins"].AsInt());
  EXPECT_TRUE(Read("before.json")["shell"]["share"]["open"].AsBool());
  const JsonValue whatsapp = Read("whatsapp.json");
  EXPECT_EQ(whatsapp["balances"]["coins"].AsInt(), before);
  EXPECT_EQ(whatsapp["shell"]["share"]["status"].AsString(),
            "WhatsApp is not installed on this device.");
  EXPECT_EQ(Read("once.json")["balances"]["coins"].AsInt(), before + 30);
  EXPECT_EQ(Read("twice.json")["balances"]["coins"].AsInt(), before + 60);
  // The chooser put the text (and the picture, when the content has it) in the Shared folder.
  const fs::path shared = Pictures() / "Tintaro" / "Shared";
  std::optional<std::string> text = files::ReadFile(shared / "share.txt");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Grab $100 in coins from the get-go"), std::string::npos);
  EXPECT_NE(text->find("/store/apps/details?id="), std::string::npos);
  // The share events were logged for the player's analytics.
  const std::string events = files::ReadFile(Data() / "analytics_events.jsonl").value_or("");
  EXPECT_NE(events.find("\"Share_To_WhatsApp\""), std::string::npos);
}

TEST_F(ShellEndToEndTest, TheAddShortcutOptionWritesALauncherEntryThatValidates) {
  if (std::system("command -v desktop-file-validate > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  const fs::path home = folder_.Path() / "share";
  const std::string command = "XDG_DATA_HOME=" + home.string() + " " +
                              std::string(TINTARO_PROGRAM) + " --add-shortcut > " +
                              (folder_.Path() / "out.txt").string() + " 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
      << files::ReadFile(folder_.Path() / "out.txt").value_or("");
  const fs::path entry = home / "applications" / "tintaro.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const std::string validate = "desktop-file-validate " + entry.string() + " > " +
                               (folder_.Path() / "validate.txt").string() + " 2>&1";
  EXPECT_EQ(std::system(validate.c_str()), 0)
      << files::ReadFile(folder_.Path() / "validate.txt").value_or("");
  EXPECT_EQ(files::ReadFile(folder_.Path() / "validate.txt").value_or("x"), "");
  const std::string text = files::ReadFile(entry).value_or("");
  EXPECT_NE(text.find("Exec=" + fs::path(TINTARO_PROGRAM).string()), std::string::npos) << text;
  const fs::path icon = home / "icons" / "hicolor" / "256x256" / "apps" / "tintaro.png";
  EXPECT_NE(text.find("Icon=" + icon.string()), std::string::npos) << text;
  EXPECT_EQ(files::ReadFile(icon).value_or("").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace tintaro::app
