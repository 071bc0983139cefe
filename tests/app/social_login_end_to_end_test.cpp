// The social sign-in end to end: the real `tintaro` program, headless, against a real
// tintaro-backend process on 127.0.0.1 that accepts a test provider's identity tokens. With the
// scripted stand-in of the native login library the player signs in with Google, the backend
// verifies the token and signs into the linked account, the panel shows the profile picture, and
// sign-out asks first; without it (this desktop) the button answers "Platform not supported.".
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "backend_fixture.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/scene_fixture.h"
#include "test_identity_provider.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;
using testing::TestIdentityProvider;

fs::path WriteJwks(const fs::path& folder, const TestIdentityProvider& provider) {
  fs::path path = folder / "google-keys.json";
  std::ofstream(path) << provider.Jwks();
  return path;
}

class SocialLoginEndToEndTest : public ::testing::Test {
 protected:
  SocialLoginEndToEndTest()
      : backend_({"--database", "sqlite:" + (folder_.Path() / "b.db").string(), "--hash",
                  "light-for-tests-only", "--identity-provider",
                  std::string("google,") + TestIdentityProvider::kIssuer + "," +
                      TestIdentityProvider::kAudience + "," +
                      WriteJwks(folder_.Path(), provider_).string()}) {
    pictures_.Get("/ann.png", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          files::ReadFile(fs::path(TINTARO_ASSETS) / "Sprites" / "flower.png").value_or(""),
          "image/png");
    });
    picturesPort_ = pictures_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { pictures_.listen_after_bind(); });
  }
  ~SocialLoginEndToEndTest() override {
    pictures_.stop();
    serving_.join();
  }

  // Runs the program headless with this data folder; `nativeLogin` adds the stand-in of the
  // native login library answering with that file. The exit status.
  // Small frames: the exact software renderer draws every frame.
  int Play(const std::string& script, const fs::path& nativeLogin = {},
           const std::string& size = "270x480") {
    const fs::path scriptFile = folder_.Path() / "script.txt";
    std::ofstream(scriptFile) << script;
    // The start-up overlay is left out: these runs go to the settings at once.
    std::string command = std::string(TINTARO_PROGRAM) + " --headless --size " + size +
                          " --loading-seconds 0 --script " + scriptFile.string() + " --data-dir " +
                          (folder_.Path() / "data").string() +
                          " --backend http://127.0.0.1:" + std::to_string(backend_.Port());
    if (!nativeLogin.empty()) command += " --native-login " + nativeLogin.string();
    command += " > /dev/null 2>> " + (folder_.Path() / "app.log").string();
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Save(const std::string& name) {
    return "dump " + (folder_.Path() / (name + ".json")).string() + "\nscreenshot " +
           (folder_.Path() / (name + ".png")).string() + "\n";
  }
  JsonValue State(const std::string& name) {
    std::optional<JsonValue> json =
        JsonValue::Parse(files::ReadFile(folder_.Path() / (name + ".json")).value_or("{}"));
    EXPECT_TRUE(json) << name;
    return json ? *json : JsonValue();
  }
  static std::string OpenPanel() {
    return "wait 1.2\nclick settings_button\nwait 0.5\nclick account\nwait 0.5\n"
           "click social_login_link\nwait 0.6\n";
  }
  std::string AppLog() { return files::ReadFile(folder_.Path() / "app.log").value_or(""); }

  testing::TempFolder folder_;
  TestIdentityProvider provider_;
  testing::BackendProcess backend_;
  httplib::Server pictures_;
  int picturesPort_ = -1;
  std::thread serving_;
};

TEST_F(SocialLoginEndToEndTest, GoogleSignInReachesTheLinkedBackendAccountAndSignOutAsksFirst) {
  ASSERT_GT(backend_.Port(), 0) << backend_.Log();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::string token = provider_.Sign(TestIdentityProvider::Claims("google-ann", now));
  const fs::path answer = folder_.Path() / "native-answer.json";
  std::ofstream(answer) << JsonValue::MakeObject(
                               {{"userID", "google-ann"},
                                {"idToken", token},
                                {"name", "Ann Lee"},
                                {"email", "ann lee@example.com"},
                                {"imageURL",
                                 "http://127.0.0.1:" + std::to_string(picturesPort_) + "/ann.png"},
                                {"authCode", "4/secret-auth-code"}})
                               .Dump();

  ASSERT_EQ(Play(OpenPanel() + "click google_login\nwait 2\n" + Save("signed_in") + "wait 4\n" +
                     Save("settled") + "click social_sign_out\nwait 0.5\n" + Save("question") +
                     "click logout_yes\nwait 0.5\n" + Save("signed_out"),
                 answer),
            0)
      << AppLog();
  JsonValue in = State("signed_in");
  const JsonValue& social = in["social"];
  EXPECT_TRUE(social["loginSuccessful"].AsBool()) << social.Dump(2);
  EXPECT_EQ(social["status"].AsString(), "Google Login Successful");
  EXPECT_EQ(social["displayName"].AsString(), "Ann Lee");
  EXPECT_TRUE(social["profilePicture"].AsBool());
  EXPECT_EQ(social["indicator"].AsString(), "green");
  EXPECT_EQ(social["accountEmail"].AsString(), "annlee@example.com");
  EXPECT_EQ(social["accountSignInEmail"].AsString(), "annlee@example.com");
  EXPECT_EQ(social["accountName"].AsString(), "AnnLee");
  EXPECT_EQ(social["pendingRequests"].AsInt(), 0);
  EXPECT_NE(social["rawNewest"].AsString().find("\"name\":\"Ann Lee\""), std::string::npos);
  // The backend verified the token and signed into the account it made for this subject.
  EXPECT_TRUE(in["account"]["signedIn"].AsBool()) << in["account"].Dump(2);
  EXPECT_EQ(in["account"]["userName"].AsString(), "AnnLee");
  EXPECT_EQ(in["account"]["status"].AsString(), "Login successful!");

  // Five seconds on, the login buttons have gone and the indicator is back.
  JsonValue settled = State("settled")["social"];
  EXPECT_FALSE(settled["loginButtonsShown"].AsBool()) << settled.Dump(2);
  EXPECT_EQ(State("question")["social"]["loginSuccessful"].AsBool(), true);
  JsonValue out = State("signed_out");
  EXPECT_FALSE(out["social"]["loginSuccessful"].AsBool()) << out["social"].Dump(2);
  EXPECT_EQ(out["social"]["displayName"].AsString(), "Click to log in");
  EXPECT_EQ(out["social"]["points"].AsString(), "0");
  EXPECT_TRUE(out["social"]["loginButtonsShown"].AsBool());
  EXPECT_FALSE(out["account"]["signedIn"].AsBool());
  EXPECT_EQ(out["popups"].Size(), 0u) << out["popups"].Dump();

  // Neither credential reached a log or a file of the data folder.
  const std::string log = AppLog();
  EXPECT_NE(log.find("[UniversalSDK] OnApiOk"), std::string::npos);
  for (const std::string& secret : {token.substr(token.size() - 40), std::string("secret-auth")}) {
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(backend_.Log().find(secret), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path() / "data")) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(files::ReadFile(entry.path()).value_or("").find(secret), std::string::npos)
            << entry.path();
      }
    }
  }
}

TEST_F(SocialLoginEndToEndTest, OnThisDesktopTheLoginButtonsAnswerPlatformNotSupported) {
  ASSERT_EQ(Play(OpenPanel() + "click apple_login\nwait 0.3\n" + Save("desktop")), 0) << AppLog();
  const JsonValue social = State("desktop")["social"];
  EXPECT_EQ(social["status"].AsString(), "Apple Login Failed: Platform not supported.");
  EXPECT_EQ(social["rawNewest"].AsString(), R"({"code":-1,"message":"Platform not supported."})");
  EXPECT_FALSE(social["loginSuccessful"].AsBool());
  EXPECT_EQ(social["pendingRequests"].AsInt(), 0);
}

}  // namespace
}  // namespace tintaro::app
