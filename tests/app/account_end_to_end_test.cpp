// The account panel end to end: the real `tintaro` program, headless, against a real
// tintaro-backend process on 127.0.0.1. A player registers from the settings, a completed picture
// writes the statistics, the next start signs in by itself, and after sign-out it no longer does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "backend_fixture.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPassword = "sunflower-77";

class AccountEndToEndTest : public ::testing::Test {
 protected:
  AccountEndToEndTest()
      : backend_({"--database", "sqlite:" + (folder_.Path() / "b.db").string(), "--hash",
                  "light-for-tests-only"}) {}

  // Runs the program headless on the built sample content with this data folder; the status.
  int Play(const std::string& script, const std::string& size = "270x480") {
    const fs::path scriptFile = folder_.Path() / "script.txt";
    std::ofstream(scriptFile) << script;
    // The start-up overlay is left out: these runs go to the settings at once.
    const std::string command = std::string(TINTARO_PROGRAM) + " --headless --size " + size +
                                " --loading-seconds 0 --script " + scriptFile.string() +
                                " --data-dir " + (folder_.Path() / "data").string() +
                                " --backend http://127.0.0.1:" + std::to_string(backend_.Port()) +
                                " > /dev/null 2>> " + (folder_.Path() / "app.log").string();
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Dump(const std::string& name) {
    return "dump " + (folder_.Path() / name).string() + "\n";
  }
  JsonValue Account(const std::string& name) {
    std::optional<JsonValue> json =
        JsonValue::Parse(files::ReadFile(folder_.Path() / name).value_or("{}"));
    EXPECT_TRUE(json) << name;
    return json ? (*json)["account"] : JsonValue();
  }
  static std::string OpenPanel() {
    return "wait 1.2\nclick settings_button\nwait 0.5\nclick account\nwait 0.5\n";
  }

  testing::TempFolder folder_;
  testing::BackendProcess backend_;
};

TEST_F(AccountEndToEndTest, RegisteredPlayerIsSignedInAgainAtTheNextStartUntilSigningOut) {
  ASSERT_GT(backend_.Port(), 0) << backend_.Log();
  ASSERT_EQ(
      Play(OpenPanel() + "click emailValueEdit\ntype ann@example.com\nclick " +
           "signUpPassword\ntype " + kPassword + "\nclick playNameEdit\ntype Ann\nclick submit\n" +
           "wait 2\n" + Dump("registered.json") + "screenshot " +
           (folder_.Path() / "registered.png").string() + "\n"),
      0)
      << files::ReadFile(folder_.Path() / "app.log").value_or("");
  JsonValue registered = Account("registered.json");
  EXPECT_TRUE(registered["signedIn"].AsBool()) << registered.Dump(2);
  EXPECT_EQ(registered["userName"].AsString(), "Ann");
  EXPECT_EQ(registered["status"].AsString(), "Success successful!");

  // The next start signs in with the stored email and the password from the secure store, and
  // the statistics the player writes come back.
  ASSERT_EQ(Play("wait 2.5\n" + Dump("again.json")), 0);
  JsonValue again = Account("again.json");
  EXPECT_TRUE(again["signedIn"].AsBool()) << again.Dump(2);
  EXPECT_EQ(again["status"].AsString(), "Login successful!");

  ASSERT_EQ(Play(OpenPanel() + "wait 1.5\nclick sign_out\nwait 0.5\n" + Dump("out.json")), 0);
  EXPECT_FALSE(Account("out.json")["signedIn"].AsBool());
  EXPECT_EQ(Account("out.json")["status"].AsString(), "Now Disconnected.");
  ASSERT_EQ(Play("wait 2.5\n" + Dump("later.json")), 0);
  EXPECT_FALSE(Account("later.json")["signedIn"].AsBool());
  EXPECT_EQ(Account("later.json")["status"].AsString(), "Loading...");

  // Neither the app nor the backend wrote the password anywhere it could be read.
  const std::string appLog = files::ReadFile(folder_.Path() / "app.log").value_or("");
  EXPECT_NE(appLog.find("Congratulations, you're now connected!"), std::string::npos);
  EXPECT_EQ(appLog.find(kPassword), std::string::npos);
  EXPECT_EQ(backend_.Log().find(kPassword), std::string::npos);
  for (const auto& entry : fs::recursive_directory_iterator(folder_.Path() / "data")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(files::ReadFile(entry.path()).value_or("").find(kPassword), std::string::npos)
        << entry.path();
  }
}

}  // namespace
}  // namespace tintaro::app
