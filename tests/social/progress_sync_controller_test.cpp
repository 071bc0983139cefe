// The sync controller against the real backend on 127.0.0.1, once over SQLite and once over
// PostgreSQL: devices that play offline and then sync, stale uploads merged, refused documents,
// an unreachable server and signing out. Each device is its own HTTP client, backend client and
// controller; its progress is a document it merges into as the game does.
#include "social/progress_sync_controller.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "backend_fixture.h"
#include "platform/backend.h"
#include "platform/http.h"

namespace tintaro::testing {
namespace {

constexpr std::int64_t kStart = 100;
constexpr const char* kPassword = "secret-1";

class Device : public ProgressSource {
 public:
  Device(int port, std::string name) : name(std::move(name)) {
    http = CreateCurlHttpClient();
    client = std::make_unique<BackendClient>(
        *http, BackendSettings{"http://127.0.0.1:" + std::to_string(port), "", {}});
    ProgressSyncController::Settings settings;
    settings.minUploadGap = std::chrono::milliseconds(0);
    settings.firstRetry = std::chrono::milliseconds(20);
    sync = std::make_unique<ProgressSyncController>(*client, *http, *this, settings);
  }
  std::optional<SyncDocument> Capture() override { return local; }
  bool Apply(const SyncDocument& remote) override {
    local = MergeProgress(local, remote);
    ++applied;
    return true;
  }
  void Step() {
    http->Poll();
    sync->Tick();
  }
  // Plays: the change is saved, which tells the controller.
  void Play(const std::function<void(SyncDocument&)>& change) {
    change(local);
    sync->LocalSaved();
  }
  std::int64_t Coins() const { return local.Balance("coins", kStart); }

  std::string name;
  SyncDocument local;
  int applied = 0;
  std::unique_ptr<HttpClient> http;
  std::unique_ptr<BackendClient> client;
  std::unique_ptr<ProgressSyncController> sync;
};

class ProgressSyncControllerTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    StartServer();
    token_ = Call().Register("ann@example.com", kPassword, "Ann");
    a_ = std::make_unique<Device>(server_->Port(), "phone");
    b_ = std::make_unique<Device>(server_->Port(), "tablet");
  }
  // Steps both devices until `done`, at most 10 s of wall time.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (Device* device : {a_.get(), b_.get()})
        device->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool SignIn(Device& device) {
    bool done = false;
    device.client->LoginWithEmailAddress(
        "ann@example.com", kPassword, [&] { done = true; },
        [&](const BackendError& e) { ADD_FAILURE() << e.Report(); });
    return Until([&] { return done; });
  }
  // Until the device has nothing left to upload.
  bool Synced(Device& device) {
    return Until([&] {
      const ProgressSyncStatus status = device.sync->Status();
      return status.signedIn && !status.busy && !status.pending && status.generation > 0;
    });
  }
  nlohmann::json Stored() { return Call().Get("/v1/progress", token_).body; }

  std::string token_;
  std::unique_ptr<Device> a_, b_;
};

TEST_P(ProgressSyncControllerTest, DevicesThatPlayedOfflineEndWithAllOfEachOthersWorkCountedOnce) {
  // Both play offline: different regions of one level, both finish another (each is paid its
  // award), both spend.
  a_->Play([](SyncDocument& d) {
    d.levels["rose"].coloredRegions = {1, 2};
    d.levels["tulip"].completed = true;
    d.PayAward("tulip", "coins", 20);
    d.Earn("coins", "phone", 50);
    d.Spend("coins", "phone", 30);
  });
  b_->Play([](SyncDocument& d) {
    d.levels["rose"].coloredRegions = {2, 7};
    d.levels["tulip"].completed = true;
    d.PayAward("tulip", "coins", 20);
    d.Spend("coins", "tablet", 40);
  });
  EXPECT_EQ(a_->Coins(), kStart + 20 + 50 - 30);
  EXPECT_EQ(b_->Coins(), kStart + 20 - 40);

  // Both sign in at once: both read generation 0 and upload from it; one upload is refused as
  // stale and merged again rather than overwriting the other.
  ASSERT_TRUE(SignIn(*a_));
  ASSERT_TRUE(SignIn(*b_));
  ASSERT_TRUE(Synced(*a_));
  ASSERT_TRUE(Synced(*b_));
  EXPECT_EQ(Stored()["generation"], 2);

  // The first to upload learns the other's work with its next upload, itself refused as stale.
  a_->Play([](SyncDocument& d) { d.levels["rose"].coloredRegions.push_back(9); });
  ASSERT_TRUE(Synced(*a_));
  for (Device* device : {a_.get(), b_.get()}) {
    SCOPED_TRACE(device->name);
    EXPECT_EQ(device->sync->Status().lastError, "");
  }
  const std::vector<int>& regions = a_->local.levels["rose"].coloredRegions;
  EXPECT_EQ(std::set<int>(regions.begin(), regions.end()), (std::set<int>{1, 2, 7, 9}));
  EXPECT_EQ(regions.size(), 4u);
  // Both spends count, the award once: never more than was earned.
  EXPECT_EQ(a_->Coins(), kStart + 20 + 50 - 30 - 40);
  std::string error;
  std::optional<SyncDocument> stored = SyncDocument::FromJson(Stored()["document"].dump(), &error);
  ASSERT_TRUE(stored) << error;
  EXPECT_EQ(*stored, a_->local);
  EXPECT_EQ(Stored()["generation"], 3);
  EXPECT_EQ(a_->sync->Status().generation, 3);

  // The other device reads it at its next sign-in (the start of the app).
  b_->client->ForgetSession();
  ASSERT_TRUE(SignIn(*b_));
  ASSERT_TRUE(Until([&] { return b_->sync->Status().generation == 3; }));
  EXPECT_EQ(b_->local, a_->local);
  EXPECT_EQ(b_->Coins(), a_->Coins());
}

TEST_P(ProgressSyncControllerTest, SpendsOfTheSameCoinsOnTwoDevicesLeaveNothingToSpendNotMore) {
  a_->Play([](SyncDocument& d) { d.Spend("coins", "phone", 80); });
  b_->Play([](SyncDocument& d) { d.Spend("coins", "tablet", 90); });
  ASSERT_TRUE(SignIn(*a_));
  ASSERT_TRUE(Synced(*a_));
  ASSERT_TRUE(SignIn(*b_));
  ASSERT_TRUE(Synced(*b_));
  EXPECT_EQ(b_->Coins(), 0);
  // Later earnings pay off the debt first.
  b_->Play([](SyncDocument& d) { d.Earn("coins", "tablet", 50); });
  ASSERT_TRUE(Synced(*b_));
  EXPECT_EQ(b_->Coins(), 0);
}

TEST_P(ProgressSyncControllerTest, ADamagedDocumentOnTheAccountIsRefusedAndLocalProgressKept) {
  // Something else stored a document this build cannot read (the server checks only its version).
  ASSERT_EQ(Call()
                .Put("/v1/progress",
                     nlohmann::json{{"generation", 0},
                                    {"document", {{"version", 1}, {"levels", "rose"}}}},
                     token_)
                .status,
            200);
  a_->Play([](SyncDocument& d) { d.levels["rose"].coloredRegions = {4}; });
  const SyncDocument before = a_->local;
  ASSERT_TRUE(SignIn(*a_));
  ASSERT_TRUE(Until([&] { return !a_->sync->Status().lastError.empty(); }));
  EXPECT_EQ(a_->sync->Status().lastError,
            "The progress on your account cannot be read (levels is not an object). Your progress "
            "on this device is kept.");
  EXPECT_EQ(a_->local, before);
  EXPECT_EQ(a_->applied, 0);
  // Retrying reads it again, and it is still not overwritten.
  a_->sync->Retry();
  ASSERT_TRUE(Until([&] { return a_->sync->Status().downloads == 2 && !a_->sync->Status().busy; }));
  EXPECT_EQ(Stored()["generation"], 1);
  EXPECT_EQ(Stored()["document"]["levels"], "rose");
  EXPECT_TRUE(a_->sync->Status().pending);
}

TEST_P(ProgressSyncControllerTest,
       AnOversizedDocumentIsRefusedWithAClearErrorAndStoredOnceItShrinks) {
  ASSERT_TRUE(SignIn(*a_));
  a_->Play([](SyncDocument& d) { d.levels["small"].coloredRegions = {1}; });
  ASSERT_TRUE(Synced(*a_));
  // About 1.3 MiB of region ids: over the account's bound.
  a_->Play([](SyncDocument& d) {
    for (int i = 0; i < 170'000; ++i)
      d.levels["huge"].coloredRegions.push_back(1'000'000 + i);
  });
  ASSERT_TRUE(Until([&] { return !a_->sync->Status().lastError.empty(); }));
  EXPECT_EQ(a_->sync->Status().lastError,
            "Your progress is too large to keep on your account (1.3 MB; at most 1.0 MB). It is "
            "kept on this device.");
  EXPECT_TRUE(a_->sync->Status().pending);
  EXPECT_EQ(Stored()["generation"], 1);
  EXPECT_TRUE(a_->local.levels.contains("huge"));  // nothing local is lost
  a_->Play([](SyncDocument& d) { d.levels.erase("huge"); });
  ASSERT_TRUE(Synced(*a_));
  EXPECT_EQ(a_->sync->Status().lastError, "");
  EXPECT_EQ(Stored()["generation"], 2);
}

TEST_P(ProgressSyncControllerTest, OfflinePlayGoesOnAndIsStoredWhenTheServerAnswersAgain) {
  a_->Play([](SyncDocument& d) { d.levels["tulip"].unlocked = true; });
  ASSERT_TRUE(SignIn(*a_));
  ASSERT_TRUE(Synced(*a_));
  const std::string address = a_->client->Settings().serverUrl;
  a_->client->SetServerUrl("http://127.0.0.1:1");  // nothing listens there
  a_->Play([](SyncDocument& d) { d.levels["rose"].coloredRegions = {3}; });
  ASSERT_TRUE(Until([&] { return !a_->sync->Status().lastError.empty(); }));
  EXPECT_EQ(a_->sync->Status().lastError,
            "The game server cannot be reached. Your progress is kept on this device and synced "
            "later.");
  EXPECT_TRUE(a_->sync->Status().pending);
  a_->client->SetServerUrl(address);
  ASSERT_TRUE(Synced(*a_));  // retried by itself
  EXPECT_EQ(a_->sync->Status().lastError, "");
  EXPECT_EQ(Stored()["document"]["levels"]["rose"]["colored"], nlohmann::json::array({3}));
}

TEST_P(ProgressSyncControllerTest, SigningOutStopsSyncingAndTheNextSignInUploadsWhatWasPlayed) {
  a_->Play([](SyncDocument& d) { d.levels["tulip"].unlocked = true; });
  ASSERT_TRUE(SignIn(*a_));
  ASSERT_TRUE(Synced(*a_));
  bool out = false;
  a_->client->Logout([&] { out = true; },
                     [&](const BackendError& e) { ADD_FAILURE() << e.Report(); });
  ASSERT_TRUE(Until([&] { return out && !a_->sync->Status().signedIn; }));
  a_->Play([](SyncDocument& d) { d.levels["rose"].coloredRegions = {5}; });
  // Nothing goes up while signed out.
  for (int i = 0; i < 50; ++i) {
    a_->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Stored()["generation"], 1);
  EXPECT_EQ(a_->sync->Status().generation, 0);
  ASSERT_TRUE(SignIn(*a_));
  ASSERT_TRUE(Synced(*a_));
  EXPECT_EQ(Stored()["generation"], 2);
  EXPECT_EQ(Stored()["document"]["levels"]["rose"]["colored"], nlohmann::json::array({5}));
}

INSTANTIATE_TEST_SUITE_P(Storage, ProgressSyncControllerTest,
                         ::testing::Values(Storage::SQLite, Storage::PostgreSQL), StorageName);

}  // namespace
}  // namespace tintaro::testing
