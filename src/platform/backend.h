// The game backend client: sign-in by email, device secret or a sign-in provider's identity,
// registration, an added email login, account info, player statistics and a statistic's
// leaderboard, over the shared HTTP client to tintaro-backend. Used by the account service and the
// splash's leaderboard. Main thread only: every operation calls exactly one of its two callbacks,
// later, from the HTTP client's Poll().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend_codes.h"
#include "platform/http.h"

namespace tintaro {

struct BackendError {
  int error = 0;             // the code
  std::string errorMessage;  // readable report; never holds a password or token
  // The report as logged: "<message> (code <n>)".
  std::string Report() const;
};

struct BackendSettings {
  // Where tintaro-backend listens.
  std::string serverUrl = "http://127.0.0.1:8640";
  // Sent as X-Title-Id; the account service sets it at start when empty.
  std::string titleId;
  std::chrono::milliseconds timeout{10'000};
};

struct BackendAccountInfo {
  std::string playerId;
  std::string username;
};

struct BackendStatistic {
  std::string statisticName;
  int value = 0;
};

struct BackendLeaderboardEntry {
  int rank = 0;  // from 1; tied values share a rank
  std::string playerId;
  std::string username;
  int value = 0;
};

struct BackendLeaderboard {
  std::vector<BackendLeaderboardEntry> entries;
  // The caller's own entry, when they have the statistic.
  std::optional<BackendLeaderboardEntry> self;
};

// The account's progress document (JSON object text) and its generation; 0 and "{}" when the
// account has none yet.
struct BackendProgress {
  std::int64_t generation = 0;
  std::string document = "{}";
};

// 16 random bytes from the system's generator, as hex: an installation's device secret. Empty when
// the system gives no randomness.
std::string NewDeviceSecret();

class BackendClient {
 public:
  using Failure = std::function<void(const BackendError&)>;
  using Success = std::function<void()>;

  BackendClient(HttpClient& http, BackendSettings settings);
  ~BackendClient();
  BackendClient(const BackendClient&) = delete;
  BackendClient& operator=(const BackendClient&) = delete;

  // Settings.
  const BackendSettings& Settings() const { return settings_; }
  void SetTitleId(std::string titleId) { settings_.titleId = std::move(titleId); }
  void SetServerUrl(std::string url) { settings_.serverUrl = std::move(url); }
  // Whether a session from a sign-in or registration is held.
  bool IsSignedIn() const { return !sessionToken_.empty(); }
  // Grows with each new session, so that a sign-out and sign-in in between can be told apart.
  std::uint64_t SessionNumber() const { return sessionNumber_; }

  // Sign-in and registration; each success keeps the new session for the calls below.
  void LoginWithEmailAddress(const std::string& email, const std::string& password, Success ok,
                             Failure failed);
  // `deviceSecret`: the installation's random secret (hex), never a hardware id.
  void LoginWithDevice(const std::string& deviceSecret, bool createAccount, Success ok,
                       Failure failed);
  // Signs into the account of a sign-in provider's player: `idToken` is the provider's OpenID
  // Connect identity token, which the server verifies; `username` (may be empty) names an account
  // made on the first sign-in. The token is sent only in the request body.
  void LoginWithProviderIdentity(const std::string& provider, const std::string& idToken,
                                 const std::string& username, Success ok, Failure failed);
  void RegisterUser(const std::string& email, const std::string& password,
                    const std::string& username, Success ok, Failure failed);

  // Operations of the signed-in account.
  void AddUsernamePassword(const std::string& email, const std::string& password,
                           const std::string& username, Success ok, Failure failed);
  void GetAccountInfo(std::function<void(const BackendAccountInfo&)> ok, Failure failed);
  void UpdatePlayerStatistics(const std::vector<BackendStatistic>& statistics, Success ok,
                              Failure failed);
  void GetPlayerStatistics(std::function<void(const std::vector<BackendStatistic>&)> ok,
                           Failure failed);
  void GetLeaderboard(const std::string& statisticName, int top,
                      std::function<void(const BackendLeaderboard&)> ok, Failure failed);
  void GetProgress(std::function<void(const BackendProgress&)> ok, Failure failed);
  // Uploads `document` as merged from `generation`; `ok` gets the new generation. Fails with
  // kBackendProgressConflict when another device uploaded meanwhile: download, merge, upload again.
  void PutProgress(const std::string& document, std::int64_t generation,
                   std::function<void(std::int64_t generation)> ok, Failure failed);
  // Revokes the session on the server and forgets it here.
  void Logout(Success ok, Failure failed);
  // Forgets the session without telling the server.
  void ForgetSession() { sessionToken_.clear(); }

 private:
  using Answer = std::function<void(const std::string& body)>;
  // `maxAnswerBytes` 0: the bound of the small answers.
  void Send(HttpMethod method, const std::string& path, std::string body, bool withSession,
            Answer ok, Failure failed, std::int64_t maxAnswerBytes = 0);
  void SignIn(const std::string& path, std::string body, Success ok, Failure failed);

  HttpClient& http_;
  BackendSettings settings_;
  std::string sessionToken_;
  std::uint64_t sessionNumber_ = 0;
  // Outstanding requests, cancelled when the client goes first (their callbacks would dangle).
  std::vector<HttpClient::RequestId> pending_;
};

}  // namespace tintaro
