// The backend's safe forms: hashed secrets, session expiry and revocation, throttling in the
// database (shared by every process), and logs free of secrets.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "support/log_capture.h"

namespace tintaro::testing {
namespace {

using nlohmann::json;

constexpr const char* kPassword = "correct-horse-7";
constexpr const char* kDeviceSecret = "5f3c9a0b1d2e4f60718293a4b5c6d7e8";

class BackendSecurity : public BackendTest {};

// Every text value of every table, as a thief with a copy of the database would see it.
std::vector<std::string> EveryStoredValue(backend::Database& db) {
  std::vector<std::string> values;
  for (const char* table :
       {"accounts", "sessions", "statistics", "login_failures", "rate_windows"}) {
    backend::SqlResult rows = db.Run(std::string("SELECT * FROM ") + table);
    EXPECT_TRUE(rows.ok) << rows.error;
    for (const backend::SqlRow& row : rows.rows)
      for (const auto& column : row.columns)
        if (column) values.push_back(*column);
  }
  return values;
}

TEST_P(BackendSecurity, ACopyOfTheDatabaseAuthenticatesNobody) {
  StartServer();
  std::string emailToken = Call().Register("ann@example.com", kPassword, "Ann");
  std::string deviceToken = Call().SignInDevice(kDeviceSecret);
  std::vector<std::string> stored = EveryStoredValue(*db_);
  ASSERT_FALSE(stored.empty());
  for (const std::string& value : stored) {
    for (const std::string& secret :
         {std::string(kPassword), std::string(kDeviceSecret), emailToken, deviceToken})
      EXPECT_EQ(value.find(secret), std::string::npos) << "stored in clear: " << value;
    // No stored value works as a token, a device secret or a password.
    EXPECT_EQ(Call().Get("/v1/account", value).Code(), 1010) << value;
    EXPECT_NE(Call().Post("/v1/login/device", {{"deviceSecret", value}}).status, 200) << value;
    EXPECT_NE(
        Call().Post("/v1/login/email", {{"email", "ann@example.com"}, {"password", value}}).status,
        200)
        << value;
  }
}

TEST_P(BackendSecurity, RevokedAndExpiredTokensStayRefused) {
  settings.sessionIdleSeconds = 3600;
  settings.sessionMaxSeconds = 4 * 3600;
  settings.signInsPerAddress = 1000;
  StartServer();
  Call().Register("ann@example.com", kPassword, "Ann");

  std::string revoked = Call().SignIn("ann@example.com", kPassword);
  EXPECT_EQ(Call().Post("/v1/logout", std::string(), revoked).status, 200);
  EXPECT_EQ(Call().Get("/v1/account", revoked).Code(), 1010);
  EXPECT_EQ(Call().Post("/v1/logout", std::string(), revoked).Code(), 1010);

  std::string idle = Call().SignIn("ann@example.com", kPassword);
  std::string busy = Call().SignIn("ann@example.com", kPassword);
  // `busy` is used every 50 minutes and outlives the idle limit, until the absolute limit.
  for (int step = 0; step < 4; ++step) {
    Advance(50 * 60);
    EXPECT_EQ(Call().Get("/v1/account", busy).status, 200) << step;
  }
  EXPECT_EQ(Call().Get("/v1/account", idle).Code(), 1010);
  Advance(50 * 60);
  EXPECT_EQ(Call().Get("/v1/account", busy).Code(), 1010);
  // A refused token stays refused even if the clock were turned back.
  Advance(-10 * 3600);
  EXPECT_EQ(Call().Get("/v1/account", idle).Code(), 1010);
  EXPECT_EQ(Call().Get("/v1/account", busy).Code(), 1010);
}

TEST_P(BackendSecurity, TheSweepDeletesOnlyExpiredSessionsAndEndedWindows) {
  settings.sessionIdleSeconds = 3600;
  StartServer();
  Call().Register("ann@example.com", kPassword, "Ann");
  Call().Post("/v1/login/email", {{"email", "ann@example.com"}, {"password", "wrong-pass"}});
  auto count = [&](const char* table) {
    return db_->Run(std::string("SELECT COUNT(*) FROM ") + table).rows.at(0).Int(0);
  };
  ASSERT_EQ(count("sessions"), 1);
  ASSERT_EQ(count("login_failures"), 1);
  ASSERT_EQ(count("rate_windows"), 2);  // sign-in and registration windows of 127.0.0.1
  Advance(1800);
  std::string fresh = Call().SignIn("ann@example.com", kPassword);
  EXPECT_TRUE(server_->Service().Sweep());
  EXPECT_EQ(count("sessions"), 2);  // nothing has run out yet
  Advance(2000);                    // the first session idles out, the windows end
  EXPECT_TRUE(server_->Service().Sweep());
  EXPECT_EQ(count("sessions"), 1);
  EXPECT_EQ(count("rate_windows"), 1);  // the sign-in window began again at the second sign-in
  EXPECT_EQ(Call().Get("/v1/account", fresh).status, 200);
  Advance(3600);
  EXPECT_TRUE(server_->Service().Sweep());
  EXPECT_EQ(count("login_failures"), 0);
  EXPECT_EQ(count("rate_windows"), 0);
}

TEST_P(BackendSecurity, FailedSignInsWaitLongerEachTimeAfterFive) {
  StartServer();
  Call().Register("ann@example.com", kPassword, "Ann");
  json wrong = {{"email", "ann@example.com"}, {"password", "wrong-password"}};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Call().Post("/v1/login/email", wrong).Code(), 1008);
  for (int wait : {1, 2, 4, 8}) {
    Reply refused = Call().Post("/v1/login/email", wrong);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.Code(), 1199);
    EXPECT_EQ(refused.retryAfter, std::to_string(wait));
    Advance(wait);
    EXPECT_EQ(Call().Post("/v1/login/email", wrong).Code(), 1008);
  }
  // The right password after the wait clears the count.
  Advance(16);
  EXPECT_FALSE(Call().SignIn("ann@example.com", kPassword).empty());
  EXPECT_EQ(Call().Post("/v1/login/email", wrong).Code(), 1008);
}

TEST_P(BackendSecurity, TheHundredAndFirstWrongPasswordInAWindowNeverReachesTheHasher) {
  settings.maxFailureDelaySeconds = 2;
  settings.signInsPerAddress = 1000;
  StartServer();
  Call().Register("ann@example.com", kPassword, "Ann");
  std::uint64_t before = server_->Service().Hasher().Verifications();
  json wrong = {{"email", "ann@example.com"}, {"password", "wrong-password"}};
  int refusedByThrottle = 0;
  for (int attempt = 1; attempt <= 101; ++attempt) {
    // The attacker waits out every delay the server asks for.
    Advance(2);
    if (Call().Post("/v1/login/email", wrong).Code() == 1199) ++refusedByThrottle;
  }
  EXPECT_EQ(server_->Service().Hasher().Verifications() - before,
            static_cast<std::uint64_t>(settings.lockFailures));
  EXPECT_EQ(refusedByThrottle, 101 - settings.lockFailures);
  // Locked: even the right password is not checked until the window ends.
  Reply locked =
      Call().Post("/v1/login/email", {{"email", "ann@example.com"}, {"password", kPassword}});
  EXPECT_EQ(locked.Code(), 1199);
  EXPECT_GT(std::stol(locked.retryAfter), 3000);
  Advance(std::stol(locked.retryAfter));
  EXPECT_FALSE(Call().SignIn("ann@example.com", kPassword).empty());
}

TEST_P(BackendSecurity, EachClientAddressHasAFixedWindowForSignInsAndRegistrations) {
  settings.signInsPerAddress = 3;
  settings.signInWindowSeconds = 60;
  settings.registrationsPerAddress = 2;
  settings.registrationWindowSeconds = 600;
  StartServer();
  Call().Register("a1@example.com", kPassword, "A");
  Call().Register("a2@example.com", kPassword, "A");
  Reply third = Call().Post(
      "/v1/register", {{"email", "a3@example.com"}, {"password", kPassword}, {"username", "A"}});
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(third.Code(), 1199);
  EXPECT_EQ(third.retryAfter, "600");

  json unknown = {{"email", "nobody@example.com"}, {"password", kPassword}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Call().Post("/v1/login/email", unknown).Code(), 1001);
  Advance(20);
  Reply refused = Call().Post("/v1/login/device", {{"deviceSecret", kDeviceSecret}});
  EXPECT_EQ(refused.Code(), 1199);
  EXPECT_EQ(refused.retryAfter, "40");
  Advance(40);
  EXPECT_EQ(Call().Post("/v1/login/email", unknown).Code(), 1001);
}

TEST_P(BackendSecurity, TwoBackendProcessesOnOneDatabaseShareTheThrottle) {
  std::vector<std::string> args = {
      "--database", location_,         "--hash", "light-for-tests-only", "--sign-ins-per-address",
      "8",          "--lock-failures", "5"};
  BackendProcess first(args), second(args);
  ASSERT_GT(first.Port(), 0) << first.Log();
  ASSERT_GT(second.Port(), 0) << second.Log();
  BackendCaller a(first.Port()), b(second.Port());
  a.Register("ann@example.com", kPassword, "Ann");
  json wrong = {{"email", "ann@example.com"}, {"password", "wrong-password"}};
  // Five failures spread over both processes lock the account: the sixth, on either, is refused.
  // (A lock, not the one-second wait that follows the free failures, so a slow run cannot pass
  // that second and see the wait over.)
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ((i % 2 ? a : b).Post("/v1/login/email", wrong).Code(), 1008);
  EXPECT_EQ(a.Post("/v1/login/email", wrong).Code(), 1199);
  EXPECT_EQ(b.Post("/v1/login/email", wrong).Code(), 1199);
  // The address window counts the sign-ins of both: 7 so far, one more is allowed.
  EXPECT_EQ(b.Post("/v1/login/email", {{"email", "x@example.com"}, {"password", kPassword}}).Code(),
            1001);
  EXPECT_EQ(a.Post("/v1/login/email", {{"email", "x@example.com"}, {"password", kPassword}}).Code(),
            1199);
  // A session made by one process is honoured by the other, and a sign-out by one ends it on both.
  std::string token = a.Register("bob@example.com", kPassword, "Bob");
  EXPECT_EQ(b.Get("/v1/account", token).body.value("username", ""), "Bob");
  EXPECT_EQ(b.Post("/v1/logout", std::string(), token).status, 200);
  EXPECT_EQ(a.Get("/v1/account", token).Code(), 1010);
  // The processes' own logs hold no password or token.
  for (const std::string& log : {first.Log(), second.Log()}) {
    EXPECT_NE(log.find("POST /v1/login/email"), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(log.find("wrong-password"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
  }
}

TEST_P(BackendSecurity, NoPasswordTokenOrDeviceSecretAppearsInAnyLogLine) {
  LogCapture log;
  http.logRequests = true;
  StartServer();
  std::vector<std::string> secrets = {kPassword, kDeviceSecret, "wrong-password-9"};
  secrets.push_back(Call().Register("ann@example.com", kPassword, "Ann"));
  secrets.push_back(Call().SignIn("ann@example.com", kPassword));
  Call().Post("/v1/login/email", {{"email", "ann@example.com"}, {"password", "wrong-password-9"}});
  secrets.push_back(Call().SignInDevice(kDeviceSecret));
  Call().SetStatistic(secrets.back(), "Level", 3);
  Call().Get("/v1/leaderboard?statistic=Level", secrets.back());
  Call().Post("/v1/logout", std::string(), secrets.back());
  Call().Get("/v1/account", secrets.back());
  ASSERT_GT(log.Messages().size(), 5u);
  for (const LoggedMessage& message : log.Messages())
    for (const std::string& secret : secrets)
      EXPECT_EQ(message.text.find(secret), std::string::npos) << message.text;
}

INSTANTIATE_TEST_SUITE_P(Storage, BackendSecurity,
                         ::testing::Values(Storage::SQLite, Storage::PostgreSQL), StorageName);

}  // namespace
}  // namespace tintaro::testing
