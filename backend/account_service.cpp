/*
 * Turns requests into Outcome values by checking input, applying throttles and running SQL. The
 * sign-in paths check the body, count a hit for the client address, look the account up and finish
 * in NewSession, which hands out a random token but stores its hash. Calls for a signed-in player
 * go through Authenticate, which hashes the presented token to find the session row, and then work
 * on the player id it returns. Checks such as HitWindow and PrepareEmailLogin return an optional
 * Outcome, where none means carry on. Sessions, rate windows and failure counts live in the
 * database, so races are settled by single statements and unique keys, not by locks here.
 */
#include "account_service.h"

#include <algorithm>
#include <chrono>

#include "platform/log.h"

namespace tintaro::backend {
namespace {

using nlohmann::json;

// The email, password and statistic name limits are compared with size(), so they count bytes.
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kMaxPassword = 100;
constexpr std::size_t kMaxUserName = 64;  // code points
constexpr std::size_t kMaxStatisticName = 50;
constexpr int kMaxLeaderboard = 100;
// In seconds. The stored last_used_at can lag behind the real last use by less than this, so a
// session may go idle that much early; keep it small next to sessionIdleSeconds.
constexpr std::int64_t kLastUsedGranularity = 60;

// Works byte by byte; the lambda takes unsigned char because std::tolower is undefined for
// negative char values. Emails, device secrets and session tokens pass through here so that letter
// case makes no difference to lookups and hashes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A plain address check: one '@', a local part and a dotted domain, printable ASCII without
// spaces or the characters that only quoted local parts may hold.
bool ValidEmail(const std::string& email) {
  if (email.size() < 3 || email.size() > kMaxEmail) return false;
  std::size_t at = email.find('@');
  // `at` is also the length of the local part, so this allows 1 to 64 bytes before the '@'.
  if (at == std::string::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string::npos)
    return false;
  std::string domain = email.substr(at + 1);
  // The dot checks rule out empty labels: "b.c" passes, while ".bc", "bc." and "b..c" do not. They
  // apply to the domain only.
  if (domain.size() < 3 || domain.find('.') == std::string::npos || domain.front() == '.' ||
      domain.back() == '.' || domain.find("..") != std::string::npos)
    return false;
  for (unsigned char c : email)
    if (c <= 0x20 || c >= 0x7f ||
        std::string_view("<>()[],;:\"\\").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}

// Valid UTF-8 without control characters, between 1 and `maxCodePoints` code points.
bool ValidText(const std::string& text, std::size_t maxCodePoints) {
  // Each lead byte tells how long its sequence is, and a sequence counts once. The two bytes C3 A9
  // give 0xC3 >> 5 == 0x6, so length is 2, i moves by 2 and count by 1.
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xe  ? 3
                         : (c >> 3) == 0x1e ? 4
                                            : 0;
    // Length 0 means the byte cannot start a sequence. The second test refuses a sequence cut off
    // by the end of the text, which also keeps the loop below from reading past it.
    if (length == 0 || i + length > text.size()) return false;
    if (length == 1 && (c < 0x20 || c == 0x7f)) return false;
    // Each following byte must have the bit form 10xxxxxx.
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    i += length;
    ++count;
  }
  // Empty text never enters the loop and is refused here with a count of 0.
  return count >= 1 && count <= maxCodePoints;
}

bool ValidStatisticName(const std::string& name) {
  // The empty name needs its own test, because std::all_of is true for an empty range.
  if (name.empty() || name.size() > kMaxStatisticName) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

// The string member `key` of `body`, or none when missing or not a string.
std::optional<std::string> StringMember(const json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Outcome Invalid(std::string message) {
  return Outcome::Fail(kBackendInvalidParameters, std::move(message));
}

// Reads and checks the email and password members shared by sign-in, registration and add-login.
std::optional<Outcome> ReadCredentials(const json& body, std::string* email,
                                       std::string* password) {
  // The email is reported first when both members are bad. The output strings are written only
  // after both checks pass, so a refusal leaves them untouched.
  std::optional<std::string> e = StringMember(body, "email");
  std::optional<std::string> p = StringMember(body, "password");
  if (!e || !ValidEmail(*e)) return Invalid("Email address is not valid");
  if (!p || p->size() < kMinPassword || p->size() > kMaxPassword)
    return Invalid("Password must be between 6 and 100 characters");
  *email = Lower(*e);
  *password = std::move(*p);
  return std::nullopt;
}

// Same contract as ReadCredentials: none means accepted. A missing name is refused like a
// malformed one, so a caller for which the name is optional has to test for the member first.
std::optional<Outcome> ReadUserName(const json& body, std::string* userName) {
  std::optional<std::string> name = StringMember(body, "username");
  if (!name || !ValidText(*name, kMaxUserName))
    return Invalid("User name must be 1 to 64 characters without control characters");
  *userName = std::move(*name);
  return std::nullopt;
}

}  // namespace

Outcome Outcome::Fail(int code, std::string message, std::int64_t retryAfter) {
  Outcome outcome;
  outcome.code = code;
  outcome.message = std::move(message);
  outcome.retryAfterSeconds = retryAfter;
  return outcome;
}

const char* ErrorName(int code) {
  switch (code) {
    case kBackendOk:
      return "Ok";
    case kBackendInvalidParameters:
      return "InvalidParameters";
    case kBackendAccountNotFound:
      return "AccountNotFound";
    case kBackendEmailAddressNotAvailable:
      return "EmailAddressNotAvailable";
    case kBackendInvalidPassword:
      return "InvalidPassword";
    case kBackendNotSignedIn:
      return "NotSignedIn";
    case kBackendIdentityRefused:
      return "IdentityRefused";
    case kBackendProgressConflict:
      return "ProgressConflict";
    case kBackendTooManyRequests:
      return "TooManyRequests";
    // Takes in kBackendServerFault as well as codes without a case above, so callers get a
    // printable name for every value.
    default:
      return "ServerFault";
  }
}

// The hasher and the verifier are built from settings_, not from the parameter, which has been
// moved from by then. This relies on settings_ being declared before them in the class, since
// members are initialised in declaration order.
AccountService::AccountService(Database& db, ServiceSettings settings)
    : db_(db),
      settings_(std::move(settings)),
      hasher_(settings_.hashCost),
      identity_(settings_.identityProviders, settings_.identityLeewaySeconds) {
  // A provider problem is logged and does not stop the service from starting.
  for (const std::string& problem : identity_.Problems())
    Log::Error("[Backend] " + problem);
}

std::int64_t AccountService::Now() const {
  if (settings_.clock) return settings_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Besides building the reply, this is the logging path for database errors: RecordFailure and
// Sweep call it and drop the returned Outcome.
Outcome AccountService::Fault(const SqlResult& result) {
  // The database's report stays in the server log; the client gets no internals.
  Log::Error("[Backend] database error: " + result.error);
  return Outcome::Fail(kBackendServerFault, "The server could not complete the request");
}

// Throttling.

std::optional<Outcome> AccountService::HitWindow(const std::string& bucket, int limit,
                                                 std::int64_t window) {
  // Read once and bound to every time placeholder, so the whole statement judges the window by one
  // instant. Both CASE tests see the row as it was before the update, so hits and window_start
  // reset together.
  std::int64_t now = Now();
  // One atomic statement: a window that has run out starts again at `now`.
  SqlResult result = db_.Run(
      "INSERT INTO rate_windows (bucket, window_start, hits) VALUES (?, ?, 1) "
      "ON CONFLICT (bucket) DO UPDATE SET "
      "hits = CASE WHEN rate_windows.window_start + ? <= ? THEN 1 ELSE rate_windows.hits + 1 END, "
      "window_start = CASE WHEN rate_windows.window_start + ? <= ? THEN ? "
      "ELSE rate_windows.window_start END "
      "RETURNING hits, window_start",
      {bucket, now, window, now, window, now, now});
  // The statement returns the row it wrote. Without one there is no count to judge, so the request
  // is refused, not let through.
  if (!result.ok || result.rows.empty()) return Fault(result);
  std::int64_t hits = result.rows[0].Int(0);
  std::int64_t start = result.rows[0].Int(1);
  // The count includes the current hit, so exactly `limit` hits pass. With limit 60 and a 60 s
  // window begun at 1000, the 61st hit at 1045 is refused with a retry after 1000 + 60 - 1045 = 15
  // s. Refused hits still raise the count but do not move the window.
  if (hits > limit)
    return Outcome::Fail(kBackendTooManyRequests, "Too many requests, please try again later",
                         std::max<std::int64_t>(1, start + window - now));
  return std::nullopt;
}

// Only reads the failure count; RecordFailure raises it and a successful email sign-in clears it.
// It has to run before the password is verified.
std::optional<Outcome> AccountService::AccountThrottled(const std::string& playerId) {
  SqlResult result = db_.Run(
      "SELECT failures, window_start, last_failure_at FROM login_failures WHERE player_id = ?",
      {playerId});
  if (!result.ok) return Fault(result);
  if (result.rows.empty()) return std::nullopt;
  std::int64_t now = Now();
  std::int64_t failures = result.rows[0].Int(0);
  std::int64_t windowEnd = result.rows[0].Int(1) + settings_.failureWindowSeconds;
  std::int64_t last = result.rows[0].Int(2);
  // A window that has ended counts as no failures even though its row is still there; the next
  // RecordFailure restarts it, or Sweep removes it.
  if (now >= windowEnd) return std::nullopt;
  // The lock is tested before the growing delay, since a locked account also meets the condition
  // below. Its wait runs to the end of the window.
  if (failures >= settings_.lockFailures)
    return Outcome::Fail(kBackendTooManyRequests,
                         "Too many failed sign-ins, please try again later", windowEnd - now);
  if (failures >= settings_.freeFailures) {
    // With freeFailures 5, the 5th failure gives 1 << 0 = 1 s, the 8th 1 << 3 = 8 s, and the 14th
    // 512 s, cut to the default maximum of 300. Limiting the steps to 30 keeps the shift within 64
    // bits whatever the settings are.
    std::int64_t steps = std::min<std::int64_t>(failures - settings_.freeFailures, 30);
    std::int64_t delay = std::min(settings_.maxFailureDelaySeconds, std::int64_t{1} << steps);
    // The delay runs from the latest failure: 8 failures, the last at 1000, and a try at 1003
    // leave 1000 + 8 - 1003 = 5 s to wait.
    if (now < last + delay)
      return Outcome::Fail(kBackendTooManyRequests,
                           "Too many failed sign-ins, please try again later", last + delay - now);
  }
  return std::nullopt;
}

// Uses the same fixed window scheme as HitWindow: the first failure opens the window and later
// ones only raise the count. last_failure_at moves each time, because AccountThrottled measures
// its delay from there.
void AccountService::RecordFailure(const std::string& playerId) {
  std::int64_t now = Now();
  std::int64_t window = settings_.failureWindowSeconds;
  SqlResult result = db_.Run(
      "INSERT INTO login_failures (player_id, failures, window_start, last_failure_at) "
      "VALUES (?, 1, ?, ?) ON CONFLICT (player_id) DO UPDATE SET "
      "failures = CASE WHEN login_failures.window_start + ? <= ? THEN 1 "
      "ELSE login_failures.failures + 1 END, "
      "window_start = CASE WHEN login_failures.window_start + ? <= ? THEN ? "
      "ELSE login_failures.window_start END, "
      "last_failure_at = ?",
      {playerId, now, now, window, now, window, now, now, now});
  // A database error is only logged, so the caller still answers with the wrong password result.
  if (!result.ok) Fault(result);
}

// Sessions.

Outcome AccountService::NewSession(const std::string& playerId, json data) {
  std::int64_t now = Now();
  // The size must match the IsHex check in Authenticate. The plain token exists only in the reply;
  // the table holds its hash, so it cannot be read back later.
  std::string token = RandomHex(32);
  // Expired sessions of this player go when a new one starts, so the table does not grow.
  db_.Run("DELETE FROM sessions WHERE player_id = ? AND (last_used_at <= ? OR created_at <= ?)",
          {playerId, now - settings_.sessionIdleSeconds, now - settings_.sessionMaxSeconds});
  SqlResult insert = db_.Run(
      "INSERT INTO sessions (token_hash, player_id, created_at, last_used_at) VALUES (?, ?, ?, ?)",
      {Sha256Hex(token), playerId, now, now});
  if (!insert.ok) return Fault(insert);
  Outcome outcome;
  // The caller's members go in first, because assigning them later would wipe out the two keys set
  // below.
  outcome.data = std::move(data);
  outcome.data["playerId"] = playerId;
  outcome.data["sessionToken"] = token;
  return outcome;
}

// Presets `failure` to the not-signed-in answer, so the early returns need no report of their own;
// only a database error replaces it. It is filled in on success too, so callers may read it only
// when no session comes back.
std::optional<AccountService::Session> AccountService::Authenticate(
    const std::string& authorization, Outcome* failure) {
  *failure = Outcome::Fail(kBackendNotSignedIn, "Not signed in or the session has expired");
  constexpr std::string_view kBearer = "Bearer ";
  // rfind with position 0 tests for the prefix alone. The scheme has to be spelled exactly "Bearer
  // ", with one space.
  if (authorization.rfind(kBearer, 0) != 0) return std::nullopt;
  // The hash depends on letter case, so the token is lowered before hashing. Anything of the wrong
  // form is turned away before it costs a query.
  std::string token = Lower(authorization.substr(kBearer.size()));
  if (!IsHex(token, 32, 32)) return std::nullopt;
  std::string tokenHash = Sha256Hex(token);
  SqlResult found = db_.Run(
      "SELECT player_id, created_at, last_used_at FROM sessions WHERE token_hash = ?", {tokenHash});
  if (!found.ok) {
    *failure = Fault(found);
    return std::nullopt;
  }
  if (found.rows.empty()) return std::nullopt;
  std::int64_t now = Now();
  std::int64_t created = found.rows[0].Int(1);
  std::int64_t lastUsed = found.rows[0].Int(2);
  // Two independent limits: the age since creation, which use does not extend, and the time since
  // last use. Reaching either one exactly already ends the session.
  if (now - created >= settings_.sessionMaxSeconds ||
      now - lastUsed >= settings_.sessionIdleSeconds) {
    db_.Run("DELETE FROM sessions WHERE token_hash = ?", {tokenHash});
    return std::nullopt;
  }
  // The idle clock moves in steps, so most requests only read.
  if (now - lastUsed >= kLastUsedGranularity)
    db_.Run("UPDATE sessions SET last_used_at = ? WHERE token_hash = ?", {now, tokenHash});
  return Session{found.rows[0].Text(0), tokenHash};
}

bool AccountService::Sweep() {
  std::int64_t now = Now();
  // The longest fixed window decides when a window row is over.
  std::int64_t window =
      std::max(settings_.signInWindowSeconds, settings_.registrationWindowSeconds);
  bool ok = true;
  for (const auto& [sql, before] : std::vector<std::pair<const char*, std::int64_t>>{
           {"DELETE FROM sessions WHERE last_used_at <= ?", now - settings_.sessionIdleSeconds},
           {"DELETE FROM sessions WHERE created_at <= ?", now - settings_.sessionMaxSeconds},
           {"DELETE FROM rate_windows WHERE window_start <= ?", now - window},
           {"DELETE FROM login_failures WHERE window_start <= ?",
            now - settings_.failureWindowSeconds}}) {
    SqlResult result = db_.Run(sql, {before});
    // A failed statement does not stop the remaining ones; it only turns the result to false.
    if (!result.ok) {
      Fault(result);
      ok = false;
    }
  }
  return ok;
}

// Sign-in and registration.

Outcome AccountService::LoginWithEmail(const json& body, const std::string& address) {
  std::string email, password;
  if (auto invalid = ReadCredentials(body, &email, &password)) return *invalid;
  // Counted after the body check, so malformed requests use up nothing. The device and provider
  // sign-ins use the same bucket name, so all three draw on one allowance per address.
  if (auto throttled = HitWindow("sign-in:" + address, settings_.signInsPerAddress,
                                 settings_.signInWindowSeconds))
    return *throttled;
  SqlResult found =
      db_.Run("SELECT player_id, password_hash FROM accounts WHERE email = ?", {email});
  if (!found.ok) return Fault(found);
  if (found.rows.empty()) {
    hasher_.VerifyDummy(password);
    return Outcome::Fail(kBackendAccountNotFound, "Account not found");
  }
  std::string playerId = found.rows[0].Text(0);
  // Comes before the password check, so during a wait even the right password is refused, and
  // refused tries do not add to the failure count.
  if (auto throttled = AccountThrottled(playerId)) return *throttled;
  if (!hasher_.Verify(found.rows[0].Text(1), password)) {
    RecordFailure(playerId);
    Log::Info("[Backend] wrong password for player " + playerId);
    return Outcome::Fail(kBackendInvalidPassword, "Invalid email address or password");
  }
  // A correct password forgets earlier failures, so the next mistake starts again with the full
  // number of free ones.
  db_.Run("DELETE FROM login_failures WHERE player_id = ?", {playerId});
  return NewSession(playerId, {{"newlyCreated", false}});
}

Outcome AccountService::LoginWithDevice(const json& body, const std::string& address) {
  std::optional<std::string> secret = StringMember(body, "deviceSecret");
  if (!secret || !IsHex(*secret, 16, 64))
    return Invalid("deviceSecret must be 16 to 64 bytes of hex");
  bool create = false;
  if (body.contains("createAccount")) {
    // The const operator[] requires the key to exist, hence the contains test around it. A value
    // of another type is refused instead of being taken as false.
    if (!body["createAccount"].is_boolean()) return Invalid("createAccount must be true or false");
    create = body["createAccount"].get<bool>();
  }
  if (auto throttled = HitWindow("sign-in:" + address, settings_.signInsPerAddress,
                                 settings_.signInWindowSeconds))
    return *throttled;
  // Lowered first so that the same secret in other letter case finds the same account. Only this
  // hash is stored and searched.
  std::string deviceHash = Sha256Hex(Lower(*secret));
  // The second pass is for a lost race: the lookup finds nothing, the insert fails because another
  // request has just stored the same device hash, and the next lookup finds that account.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SqlResult found = db_.Run("SELECT player_id FROM accounts WHERE device_hash = ?", {deviceHash});
    if (!found.ok) return Fault(found);
    if (!found.rows.empty()) return NewSession(found.rows[0].Text(0), {{"newlyCreated", false}});
    if (!create) return Outcome::Fail(kBackendAccountNotFound, "Account not found");
    std::string playerId = RandomHex(8);
    SqlResult insert =
        db_.Run("INSERT INTO accounts (player_id, device_hash, created_at) VALUES (?, ?, ?)",
                {playerId, deviceHash, Now()});
    if (insert.ok) return NewSession(playerId, {{"newlyCreated", true}});
    // A simultaneous first sign-in of the same device created it: read it again.
  }
  // Reached only when the insert failed in both passes.
  return Outcome::Fail(kBackendServerFault, "The server could not complete the request");
}

Outcome AccountService::LoginWithProvider(const json& body, const std::string& address) {
  std::optional<std::string> provider = StringMember(body, "provider");
  std::optional<std::string> token = StringMember(body, "idToken");
  if (!provider || !identity_.HasProvider(*provider))
    return Invalid("provider names a configured sign-in provider");
  if (!token || token->empty() || token->size() > IdentityVerifier::kMaxTokenBytes)
    return Invalid("idToken must be the provider's identity token");
  // Stays empty when no name was sent. ReadUserName refuses empty names, so empty can stand for
  // absent further down.
  std::string requestedName;
  // A name that is present must be valid even if the account exists already and the name ends up
  // unused.
  if (body.contains("username"))
    if (auto invalid = ReadUserName(body, &requestedName)) return *invalid;
  if (auto throttled = HitWindow("sign-in:" + address, settings_.signInsPerAddress,
                                 settings_.signInWindowSeconds))
    return *throttled;
  std::string reason;
  std::optional<IdentityClaims> claims = identity_.Verify(*provider, *token, Now(), &reason);
  if (!claims) {
    // The reason only; the token itself is a credential and never logged.
    Log::Info("[Backend] " + *provider + " identity token refused: " + reason);
    return Outcome::Fail(kBackendIdentityRefused, "The sign-in could not be verified");
  }
  // Two passes, as in LoginWithDevice, but here the race shows at the provider_logins insert,
  // because (provider, subject) identifies the player.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SqlResult found = db_.Run(
        "SELECT p.player_id, a.user_name FROM provider_logins p "
        "JOIN accounts a ON a.player_id = p.player_id WHERE p.provider = ? AND p.subject = ?",
        {*provider, claims->subject});
    if (!found.ok) return Fault(found);
    if (!found.rows.empty())
      return NewSession(found.rows[0].Text(0),
                        {{"newlyCreated", false}, {"username", found.rows[0].Text(1)}});
    // A new player: the name the app sent, else the provider's, else a plain one.
    std::string userName = !requestedName.empty()                  ? requestedName
                           : ValidText(claims->name, kMaxUserName) ? claims->name
                                                                   : std::string("Player");
    std::string playerId = RandomHex(8);
    std::int64_t now = Now();
    SqlResult account =
        db_.Run("INSERT INTO accounts (player_id, user_name, created_at) VALUES (?, ?, ?)",
                {playerId, userName, now});
    // Not retried: a competing first sign-in does not collide on this insert, only on the link
    // below.
    if (!account.ok) return Fault(account);
    SqlResult link = db_.Run(
        "INSERT INTO provider_logins (provider, subject, player_id, created_at) "
        "VALUES (?, ?, ?, ?)",
        {*provider, claims->subject, playerId, now});
    if (link.ok) return NewSession(playerId, {{"newlyCreated", true}, {"username", userName}});
    // A simultaneous first sign-in of the same player linked another account: drop this one and
    // read the link again.
    db_.Run("DELETE FROM accounts WHERE player_id = ?", {playerId});
  }
  // Reached only when the link insert failed in both passes.
  return Outcome::Fail(kBackendServerFault, "The server could not complete the request");
}

std::optional<Outcome> AccountService::PrepareEmailLogin(const json& body,
                                                         const std::string& address,
                                                         NewEmailLogin* login) {
  // The checks run from cheap to costly: members, address window, email lookup, and the password
  // hash last, so a refused request does not pay for hashing.
  if (auto invalid = ReadCredentials(body, &login->email, &login->password)) return *invalid;
  if (auto invalid = ReadUserName(body, &login->userName)) return *invalid;
  // Register and AddEmailLogin share this bucket. An attempt that is refused later, for a taken
  // email say, has still used a hit.
  if (auto throttled = HitWindow("register:" + address, settings_.registrationsPerAddress,
                                 settings_.registrationWindowSeconds))
    return *throttled;
  // Gives an early answer but reserves nothing. Another request can take the email before the
  // caller writes, so callers must still handle a failing write.
  SqlResult taken = db_.Run("SELECT 1 FROM accounts WHERE email = ?", {login->email});
  if (!taken.ok) return Fault(taken);
  if (!taken.rows.empty())
    return Outcome::Fail(kBackendEmailAddressNotAvailable, "Email address not available");
  login->hash = hasher_.Hash(login->password);
  // An empty hash is treated as a hashing failure and is kept out of the accounts table.
  if (login->hash.empty())
    return Outcome::Fail(kBackendServerFault, "The server could not complete the request");
  return std::nullopt;
}

Outcome AccountService::Register(const json& body, const std::string& address) {
  NewEmailLogin login;
  if (auto refused = PrepareEmailLogin(body, address, &login)) return *refused;
  std::string playerId = RandomHex(8);
  SqlResult insert = db_.Run(
      "INSERT INTO accounts (player_id, email, password_hash, user_name, created_at) "
      "VALUES (?, ?, ?, ?, ?)",
      {playerId, login.email, login.hash, login.userName, Now()});
  // The only unique column a fresh random id can meet is the email, taken meanwhile.
  if (!insert.ok)
    return Outcome::Fail(kBackendEmailAddressNotAvailable, "Email address not available");
  return NewSession(playerId, {{"username", login.userName}});
}

// Operations of a signed-in player.

Outcome AccountService::AddEmailLogin(const std::string& authorization, const json& body,
                                      const std::string& address) {
  Outcome failure;
  // The session is checked first, so a request without one neither counts against the registration
  // window nor reaches the hashing.
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  NewEmailLogin login;
  if (auto refused = PrepareEmailLogin(body, address, &login)) return *refused;
  // The "email IS NULL" condition makes the check and the write one step: of two simultaneous
  // calls for one account, only one can set the login. The user name is replaced along with it.
  SqlResult update = db_.Run(
      "UPDATE accounts SET email = ?, password_hash = ?, user_name = ? "
      "WHERE player_id = ? AND email IS NULL",
      {login.email, login.hash, login.userName, session->playerId});
  if (!update.ok)
    return Outcome::Fail(kBackendEmailAddressNotAvailable, "Email address not available");
  // No row matched, which for an existing account means that its email was already set.
  if (update.changes == 0) return Invalid("The account already has an email login");
  return Outcome{};
}

Outcome AccountService::AccountInfo(const std::string& authorization) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  SqlResult found =
      db_.Run("SELECT user_name FROM accounts WHERE player_id = ?", {session->playerId});
  if (!found.ok) return Fault(found);
  if (found.rows.empty()) return Outcome::Fail(kBackendAccountNotFound, "Account not found");
  Outcome outcome;
  outcome.data = {{"playerId", session->playerId}, {"username", found.rows[0].Text(0)}};
  return outcome;
}

Outcome AccountService::UpdateStatistics(const std::string& authorization, const json& body) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  if (!body.is_object() || !body.contains("statistics") || !body["statistics"].is_array() ||
      body["statistics"].empty() || body["statistics"].size() > 25)
    return Invalid("statistics must be a list of 1 to 25 entries");
  // All entries are checked before the first write, so one malformed entry means that nothing of
  // the request is stored.
  std::vector<std::pair<std::string, std::int64_t>> entries;
  for (const json& entry : body["statistics"]) {
    // StringMember also refuses an entry that is not an object, so the key lookups below run on
    // objects only.
    std::optional<std::string> name = StringMember(entry, "name");
    if (!name || !ValidStatisticName(*name))
      return Invalid("A statistic name is 1 to 50 letters, digits, '_', '-' or '.'");
    // True for signed and unsigned integers but not for 1.0. The range check reads unsigned
    // numbers as uint64_t, because 18446744073709551615 read as int64_t would become -1 and pass.
    if (!entry.contains("value") || !entry["value"].is_number_integer())
      return Invalid("A statistic value is a whole number");
    // Values are 32-bit like the client's integers.
    if (entry["value"].is_number_unsigned() ? entry["value"].get<std::uint64_t>() > INT32_MAX
                                            : (entry["value"].get<std::int64_t>() > INT32_MAX ||
                                               entry["value"].get<std::int64_t>() < INT32_MIN))
      return Invalid("A statistic value is a 32-bit whole number");
    entries.emplace_back(*name, entry["value"].get<std::int64_t>());
  }
  std::int64_t now = Now();
  for (const auto& [name, value] : entries) {
    // One statement: a new name is only added while the account has room for it, and the time a
    // value was reached only moves when the value changes (it breaks leaderboard ties). The
    // client rewrites its statistics, so the commit does not wait for the disk.
    SqlResult upsert = db_.RunRelaxed(
        "INSERT INTO statistics (player_id, name, value, updated_at) "
        "SELECT ?, ?, CAST(? AS BIGINT), CAST(? AS BIGINT) WHERE EXISTS (SELECT 1 FROM statistics "
        "WHERE player_id = ? AND name = ?) "
        "OR (SELECT COUNT(*) FROM statistics WHERE player_id = ?) < ? "
        "ON CONFLICT (player_id, name) DO UPDATE SET "
        "updated_at = CASE WHEN statistics.value = excluded.value THEN statistics.updated_at "
        "ELSE excluded.updated_at END, value = excluded.value",
        {session->playerId, name, value, now, session->playerId, name, session->playerId,
         std::int64_t{settings_.maxStatisticsPerAccount}});
    if (!upsert.ok) return Fault(upsert);
    // At the limit, a known name still passes through EXISTS, while a new one selects no row and
    // changes nothing. Rewriting an equal value still updates the row, so it does not end up here.
    // Entries written earlier in the loop stay stored.
    if (upsert.changes == 0) return Invalid("Too many statistics on this account");
  }
  return Outcome{};
}

Outcome AccountService::Statistics(const std::string& authorization) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  SqlResult rows = db_.Run("SELECT name, value FROM statistics WHERE player_id = ? ORDER BY name",
                           {session->playerId});
  if (!rows.ok) return Fault(rows);
  // Started as an array so that an account without statistics yields [] and not null. Leaderboard
  // does the same.
  json list = json::array();
  for (const SqlRow& row : rows.rows)
    list.push_back({{"name", row.Text(0)}, {"value", row.Int(1)}});
  Outcome outcome;
  outcome.data = {{"statistics", list}};
  return outcome;
}

Outcome AccountService::Leaderboard(const std::string& authorization, const std::string& statistic,
                                    const std::string& top) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  if (!ValidStatisticName(statistic)) return Invalid("statistic names the statistic to rank by");
  int count = 10;
  if (!top.empty()) {
    // One to three digits are all that std::stoi gets to see, so it can neither throw nor
    // overflow; "0" and "999" are left to the range check.
    if (top.size() > 3 || !std::all_of(top.begin(), top.end(), ::isdigit))
      return Invalid("top is a number from 1 to 100");
    count = std::stoi(top);
    if (count < 1 || count > kMaxLeaderboard) return Invalid("top is a number from 1 to 100");
  }
  // Ties share a rank (1 + the number of strictly higher values) and are listed in the order in
  // which the players reached the value.
  SqlResult rows = db_.Run(
      "SELECT s.player_id, a.user_name, s.value, "
      "(SELECT COUNT(*) FROM statistics h WHERE h.name = s.name AND h.value > s.value) + 1 "
      "FROM statistics s JOIN accounts a ON a.player_id = s.player_id WHERE s.name = ? "
      "ORDER BY s.value DESC, s.updated_at ASC, s.player_id ASC LIMIT ?",
      {statistic, std::int64_t{count}});
  if (!rows.ok) return Fault(rows);
  // Values 50, 40, 40 and 30 get the ranks 1, 2, 2 and 4. The limit counts rows, not ranks, so it
  // can cut through a group of ties.
  json entries = json::array();
  for (const SqlRow& row : rows.rows)
    entries.push_back({{"rank", row.Int(3)},
                       {"playerId", row.Text(0)},
                       {"username", row.Text(1)},
                       {"value", row.Int(2)}});
  // Asked separately because the player may rank below the rows listed. The rank expression must
  // stay the same as the one above, or the two parts of the answer would disagree.
  SqlResult own = db_.Run(
      "SELECT s.value, "
      "(SELECT COUNT(*) FROM statistics h WHERE h.name = s.name AND h.value > s.value) + 1 "
      "FROM statistics s WHERE s.player_id = ? AND s.name = ?",
      {session->playerId, statistic});
  if (!own.ok) return Fault(own);
  Outcome outcome;
  outcome.data = {{"statistic", statistic}, {"entries", entries}, {"self", nullptr}};
  // Without a value for this statistic, "self" stays null.
  if (!own.rows.empty())
    outcome.data["self"] = {{"rank", own.rows[0].Int(1)}, {"value", own.rows[0].Int(0)}};
  return outcome;
}

Outcome AccountService::Logout(const std::string& authorization) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  // Deletes by token hash, so the player's other sessions stay signed in.
  SqlResult removed = db_.Run("DELETE FROM sessions WHERE token_hash = ?", {session->tokenHash});
  if (!removed.ok) return Fault(removed);
  return Outcome{};
}

}  // namespace tintaro::backend
