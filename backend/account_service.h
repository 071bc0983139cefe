// The operations of the game backend (accounts, sessions, statistics, leaderboard) over the
// storage interface. Stateless apart from the database, so any number of processes can serve one
// database. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "database.h"
#include "identity_token.h"
#include "platform/backend_codes.h"
#include "secrets.h"

namespace tintaro::backend {

struct ServiceSettings {
  HashCost hashCost = HashCost::Production;
  std::int64_t sessionIdleSeconds = 14 * 24 * 3600;
  std::int64_t sessionMaxSeconds = 90 * 24 * 3600;
  // Fixed windows per client address.
  int signInsPerAddress = 60;
  std::int64_t signInWindowSeconds = 60;
  int registrationsPerAddress = 20;
  std::int64_t registrationWindowSeconds = 3600;
  // Per account: this many failures are free, each further one doubles the wait (1 s, 2 s, ...,
  // at most maxFailureDelaySeconds); at lockFailures the account refuses sign-ins until its
  // window ends.
  int freeFailures = 5;
  int lockFailures = 20;
  std::int64_t failureWindowSeconds = 3600;
  std::int64_t maxFailureDelaySeconds = 300;
  int maxStatisticsPerAccount = 100;
  // Sign-in providers whose identity tokens are accepted, and the clock difference allowed when
  // their time claims are checked.
  std::vector<IdentityProviderSettings> identityProviders;
  std::int64_t identityLeewaySeconds = 60;
  // Seconds since the epoch; tests set their own clock.
  std::function<std::int64_t()> clock;
};

// The answer of one operation: code 0 with `data`, or an error code with its report.
struct Outcome {
  int code = kBackendOk;
  std::string message;
  std::int64_t retryAfterSeconds = 0;
  nlohmann::json data = nlohmann::json::object();

  bool Ok() const { return code == kBackendOk; }
  static Outcome Fail(int code, std::string message, std::int64_t retryAfter = 0);
};

// The name of a code ("InvalidParameters", "AccountNotFound", ...).
const char* ErrorName(int code);

class AccountService {
 public:
  AccountService(Database& db, ServiceSettings settings);

  // Sign-in and registration. `address` is the client's address for the per-address windows.
  Outcome LoginWithEmail(const nlohmann::json& body, const std::string& address);
  Outcome LoginWithDevice(const nlohmann::json& body, const std::string& address);
  Outcome Register(const nlohmann::json& body, const std::string& address);
  // {"provider", "idToken", "username"?}: signs into the account linked to the verified token's
  // (provider, subject), creating it on the first sign-in. No password is involved.
  Outcome LoginWithProvider(const nlohmann::json& body, const std::string& address);

  // Operations of a signed-in player; `authorization` is the request's Authorization header.
  Outcome AddEmailLogin(const std::string& authorization, const nlohmann::json& body,
                        const std::string& address);
  Outcome AccountInfo(const std::string& authorization);
  Outcome UpdateStatistics(const std::string& authorization, const nlohmann::json& body);
  Outcome Statistics(const std::string& authorization);
  Outcome Leaderboard(const std::string& authorization, const std::string& statistic,
                      const std::string& top);
  Outcome Logout(const std::string& authorization);
  // The account's progress document and its generation (0 and {} when none is stored).
  Outcome Progress(const std::string& authorization);
  // Stores {"generation": expected, "document": {...}} only when `expected` is the stored
  // generation; otherwise a conflict that carries the current generation (progress_store.cpp).
  Outcome PutProgress(const std::string& authorization, const nlohmann::json& body);

  // Deletes what can no longer matter: expired sessions, ended throttling windows and failure
  // counts. Any process may run it at any time; the server runs it every few minutes. Returns
  // false when the database refused.
  bool Sweep();

  const PasswordHasher& Hasher() const { return hasher_; }
  // Reports of configured identity providers that were left out (unreadable keys and the like).
  const std::vector<std::string>& IdentityProblems() const { return identity_.Problems(); }

 private:
  struct Session {
    std::string playerId;
    std::string tokenHash;
  };

  struct NewEmailLogin {
    std::string email, password, userName, hash;
  };

  std::int64_t Now() const;
  // Checks a new email login (registration or added login): members, the address window, a free
  // email; hashes the password.
  std::optional<Outcome> PrepareEmailLogin(const nlohmann::json& body, const std::string& address,
                                           NewEmailLogin* login);
  // The session of a bearer header, or none (expired sessions are deleted on the way).
  std::optional<Session> Authenticate(const std::string& authorization, Outcome* failure);
  // Counts one hit in a fixed window; a failure outcome when the window is full.
  std::optional<Outcome> HitWindow(const std::string& bucket, int limit, std::int64_t window);
  std::optional<Outcome> AccountThrottled(const std::string& playerId);
  void RecordFailure(const std::string& playerId);
  Outcome NewSession(const std::string& playerId, nlohmann::json data);
  Outcome Fault(const SqlResult& result);

  Database& db_;
  ServiceSettings settings_;
  PasswordHasher hasher_;
  IdentityVerifier identity_;
};

}  // namespace tintaro::backend
