// The account service on a real backend: tintaro-backend's service and HTTP API on 127.0.0.1
// over a SQLite file, the real HTTP client polled every frame, in-memory preferences and secure
// store, and an account panel of plain objects (status line, loading indicator, sections, inputs).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "backend_fixture.h"
#include "platform/backend.h"
#include "platform/http.h"
#include "platform/prefs.h"
#include "platform/secure_store.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "social/account_controller.h"
#include "social/game_controller.h"
#include "support/scene_fixture.h"
#include "test_identity_provider.h"

namespace tintaro::testing {

// What one start of the app needs besides the server: kept across restarts by the fixture.
struct Installation {
  MemoryPrefs prefs;
  MemorySecureStore secureStore;
};

class AccountTest : public SceneTest {
 protected:
  AccountTest();
  ~AccountTest() override;

  // The sign-in provider whose tokens the server accepts as "google", "facebook" and "apple".
  static const TestIdentityProvider& Identity();
  // A token of the test provider for `subject`, valid at the server's time.
  std::string IdentityToken(const std::string& subject) const {
    return Identity().Sign(TestIdentityProvider::Claims(subject, clock.load()));
  }

  // Builds the account panel and its controllers; they start with the next frame.
  AccountController& BuildAccount(bool anonymeLogin = false);
  GameController& BuildGameController();
  // Steps frames (polling the HTTP client) until `done`, at most 10 s of wall time.
  bool Until(const std::function<bool()>& done);
  // Steps frames until no backend request is outstanding.
  void Settle();
  // A new run of the app on the same installation: a new engine scene, a new client.
  void Restart();
  // Requests the server has answered so far.
  int ServerRequests() const { return log.CountContaining(LogLevel::Info, "[Backend] "); }
  BackendCaller& Server() { return *caller_; }
  std::string ServerUrl() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }

  TempFolder databaseFolder;
  std::unique_ptr<backend::Database> db;
  std::atomic<std::int64_t> clock{0};
  std::unique_ptr<InProcessBackend> server_;
  std::unique_ptr<BackendCaller> caller_;
  std::unique_ptr<HttpClient> http;
  std::unique_ptr<BackendClient> client;
  std::unique_ptr<Installation> installation = std::make_unique<Installation>();

  // The panel.
  AccountController* account = nullptr;
  GameController* game = nullptr;
  Text* logText = nullptr;
  Image* loadingImage = nullptr;
  SceneObject* loginSection = nullptr;
  SceneObject* loginedSection = nullptr;
  SceneObject* loading = nullptr;
  InputField* emailInput = nullptr;
  InputField* nameInput = nullptr;
  Text* userIdText = nullptr;
  Text* hightScoreText = nullptr;
  Text* scoreText = nullptr;
  Text* levelText = nullptr;
  Text* moneyText = nullptr;

 private:
  Engine::HookHandle poll_ = 0;
};

}  // namespace tintaro::testing
