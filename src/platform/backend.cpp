/*
 * Turns calls on the game backend into JSON requests over a shared HTTP client, and the answers
 * into typed values or a BackendError. Requests pass through Send, which adds the headers and the
 * session token, sorts the outcome and hands on only bodies that parsed as a JSON object, so the
 * answer handlers can parse the text again without guarding against bad syntax. Sign-ins and
 * registration go through SignIn, which stores the token that the account's operations send later.
 * Those operations therefore need a successful sign-in first.
 */
#include "platform/backend.h"

#include <sys/random.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tintaro {
namespace {

using nlohmann::json;

// The largest answer the backend gives is a leaderboard of 100 rows.
constexpr std::int64_t kMaxAnswerBytes = 256 * 1024;
// The server takes progress documents of up to 1 MiB; the answer wraps one.
constexpr std::int64_t kMaxProgressAnswerBytes = 2 * 1024 * 1024;

// For answers that came in but do not have the expected shape; an answer that never came gets
// kBackendUnreachable in Send.
BackendError BadAnswer(const std::string& what) {
  return {kBackendBadAnswer, "The game backend gave an answer that cannot be read: " + what};
}

// Missing, fractional or textual values count as 0 instead of failing the answer. An integer too
// large for int is held at the bound: 3000000000 becomes 2147483647.
int ClampedInt(const json& value) {
  if (!value.is_number_integer()) return 0;
  std::int64_t v = value.get<std::int64_t>();
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A missing key and a value of another type both give an empty string, so callers need to test
// only for empty.
std::string Text(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Everything but unreserved characters escaped, so a name cannot change the query.
std::string PercentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a byte above 127 held in a negative char would be out of range for isalnum
  // and for the digit lookup. For example '&' is 0x26: the high half gives 2 and the low half 6,
  // so it becomes %26.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string NewDeviceSecret() {
  unsigned char bytes[16];
  // getrandom may return -1 or fewer bytes than asked; both count as failure, so a partly filled
  // buffer is not turned into a secret.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // High half first: 0xA7 gives "a7", and 16 bytes make 32 characters.
  for (unsigned char b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

std::string BackendError::Report() const {
  return errorMessage + " (code " + std::to_string(error) + ")";
}

// Only a reference to the HTTP client is kept, so that client must outlive this object, whose
// destructor still calls it.
BackendClient::BackendClient(HttpClient& http, BackendSettings settings)
    : http_(http), settings_(std::move(settings)) {}

BackendClient::~BackendClient() {
  for (HttpClient::RequestId id : pending_)
    http_.Cancel(id);
}

// Tests the outcome in a fixed order. No usable response gives kBackendUnreachable; a good status
// needs a JSON object before `ok` runs; a bad status passes on the backend's own code and message;
// what is left becomes kBackendBadAnswer.
void BackendClient::Send(HttpMethod method, const std::string& path, std::string body,
                         bool withSession, Answer ok, Failure failed, std::int64_t maxAnswerBytes) {
  HttpRequest request;
  request.method = method;
  std::string base = settings_.serverUrl;
  // The paths begin with a slash, so trailing ones on the base are dropped to avoid a double
  // slash.
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  request.url = base + path;
  if (!settings_.titleId.empty()) request.headers.push_back("X-Title-Id: " + settings_.titleId);
  if (withSession) request.bearerToken = sessionToken_;
  if (method == HttpMethod::Post || method == HttpMethod::Put) {
    // Calls without parameters, such as Logout, still send a JSON object.
    request.body = body.empty() ? "{}" : std::move(body);
    request.contentType = "application/json";
  }
  request.connectTimeout = settings_.timeout;
  request.stallTimeout = settings_.timeout;
  request.totalTimeout = settings_.timeout;
  // 0 selects the 256 KiB bound; GetProgress passes its own of 2 MiB.
  request.maxBodyBytes = maxAnswerBytes > 0 ? maxAnswerBytes : kMaxAnswerBytes;
  // The id is known only after Send returns; the callback runs later, from Poll.
  auto id = std::make_shared<HttpClient::RequestId>(0);
  *id = http_.Send(std::move(request), [this, id, ok = std::move(ok),
                                        failed = std::move(failed)](HttpResponse& response) {
    // Dropped before a callback runs, so the destructor cancels only outstanding requests and a
    // callback that sends again finds a settled list.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), *id), pending_.end());
    if (response.status == 0 || !response.error.empty()) {
      failed({kBackendUnreachable, "The game backend cannot be reached: " + response.Reason()});
      return;
    }
    // Exceptions are off: text that is not JSON yields a discarded value, which is not an object
    // either, so both branches below can test it.
    json body = json::parse(response.body, nullptr, false);
    if (response.Ok()) {
      if (body.is_discarded() || !body.is_object()) return failed(BadAnswer("not a JSON object"));
      return ok(response.body);
    }
    // The backend's failures carry {"code", "message"}; anything else is not the backend.
    if (body.is_object() && body.contains("code") && body["code"].is_number_integer())
      return failed({body["code"].get<int>(), Text(body, "message")});
    failed(BadAnswer(response.Reason()));
  });
  pending_.push_back(*id);
}

// Sent without the current session, which stays in force until a new token arrives: a refused
// sign-in changes neither the token nor the session number.
void BackendClient::SignIn(const std::string& path, std::string body, Success ok, Failure failed) {
  Send(
      HttpMethod::Post, path, std::move(body), false,
      [this, ok = std::move(ok), failed](const std::string& answer) {
        json reply = json::parse(answer);
        std::string token = Text(reply, "sessionToken");
        if (token.empty()) return failed(BadAnswer("no session"));
        // Stored before `ok` runs, so that `ok` can start calls that need the session.
        sessionToken_ = token;
        ++sessionNumber_;
        ok();
      },
      failed);
}

void BackendClient::LoginWithEmailAddress(const std::string& email, const std::string& password,
                                          Success ok, Failure failed) {
  SignIn("/v1/login/email", json{{"email", email}, {"password", password}}.dump(), std::move(ok),
         std::move(failed));
}

void BackendClient::LoginWithDevice(const std::string& deviceSecret, bool createAccount, Success ok,
                                    Failure failed) {
  SignIn("/v1/login/device",
         json{{"deviceSecret", deviceSecret}, {"createAccount", createAccount}}.dump(),
         std::move(ok), std::move(failed));
}

void BackendClient::LoginWithProviderIdentity(const std::string& provider,
                                              const std::string& idToken,
                                              const std::string& username, Success ok,
                                              Failure failed) {
  json body = {{"provider", provider}, {"idToken", idToken}};
  // An empty name is left out of the request rather than sent as one.
  if (!username.empty()) body["username"] = username;
  SignIn("/v1/login/provider", body.dump(), std::move(ok), std::move(failed));
}

void BackendClient::RegisterUser(const std::string& email, const std::string& password,
                                 const std::string& username, Success ok, Failure failed) {
  SignIn("/v1/register",
         json{{"email", email}, {"password", password}, {"username", username}}.dump(),
         std::move(ok), std::move(failed));
}

void BackendClient::AddUsernamePassword(const std::string& email, const std::string& password,
                                        const std::string& username, Success ok, Failure failed) {
  // Goes through Send and not SignIn: the held session stays as it is and the content of the
  // answer is ignored.
  Send(
      HttpMethod::Post, "/v1/account/email-login",
      json{{"email", email}, {"password", password}, {"username", username}}.dump(), true,
      [ok = std::move(ok)](const std::string&) { ok(); }, std::move(failed));
}

void BackendClient::GetAccountInfo(std::function<void(const BackendAccountInfo&)> ok,
                                   Failure failed) {
  Send(
      HttpMethod::Get, "/v1/account", {}, true,
      [ok = std::move(ok)](const std::string& answer) {
        // Missing fields arrive as empty strings and do not fail the call.
        json reply = json::parse(answer);
        ok(BackendAccountInfo{Text(reply, "playerId"), Text(reply, "username")});
      },
      std::move(failed));
}

void BackendClient::UpdatePlayerStatistics(const std::vector<BackendStatistic>& statistics,
                                           Success ok, Failure failed) {
  // Made an array explicitly, so that an empty vector goes out as an empty list and not as null.
  json list = json::array();
  for (const BackendStatistic& s : statistics)
    list.push_back({{"name", s.statisticName}, {"value", s.value}});
  Send(
      HttpMethod::Post, "/v1/statistics", json{{"statistics", list}}.dump(), true,
      [ok = std::move(ok)](const std::string&) { ok(); }, std::move(failed));
}

void BackendClient::GetPlayerStatistics(
    std::function<void(const std::vector<BackendStatistic>&)> ok, Failure failed) {
  Send(
      HttpMethod::Get, "/v1/statistics", {}, true,
      [ok = std::move(ok), failed](const std::string& answer) {
        json reply = json::parse(answer);
        if (!reply.contains("statistics") || !reply["statistics"].is_array())
          return failed(BadAnswer("no statistics"));
        std::vector<BackendStatistic> statistics;
        // One odd row does not cost the others: entries that are not objects are skipped, and a
        // value sent as the text "12" arrives as 0.
        for (const json& entry : reply["statistics"])
          if (entry.is_object())
            statistics.push_back({Text(entry, "name"), ClampedInt(entry.value("value", json()))});
        ok(statistics);
      },
      failed);
}

void BackendClient::GetProgress(std::function<void(const BackendProgress&)> ok, Failure failed) {
  Send(
      HttpMethod::Get, "/v1/progress", {}, true,
      [ok = std::move(ok), failed](const std::string& answer) {
        json reply = json::parse(answer);
        // Stricter than the statistics, because defaults here (generation 0 and "{}") would look
        // like an account that has no progress yet.
        auto generation = reply.find("generation");
        auto document = reply.find("document");
        if (generation == reply.end() || !generation->is_number_integer() ||
            document == reply.end() || !document->is_object())
          return failed(BadAnswer("no progress document"));
        // Written out again from the parsed value, so spacing and key order may differ from the
        // text the server sent.
        ok(BackendProgress{generation->get<std::int64_t>(), document->dump()});
      },
      failed, kMaxProgressAnswerBytes);
}

void BackendClient::PutProgress(const std::string& document, std::int64_t generation,
                                std::function<void(std::int64_t)> ok, Failure failed) {
  // A document that is not JSON goes as null, so the server's refusal reports it like any other.
  json body = {{"generation", generation},
               {"document", json::parse(document, nullptr, false, true)}};
  // A discarded value does not dump as JSON and would spoil the whole request body.
  if (body["document"].is_discarded()) body["document"] = nullptr;
  Send(
      HttpMethod::Put, "/v1/progress", body.dump(), true,
      [ok = std::move(ok), failed](const std::string& answer) {
        json reply = json::parse(answer);
        auto stored = reply.find("generation");
        if (stored == reply.end() || !stored->is_number_integer())
          return failed(BadAnswer("no generation"));
        ok(stored->get<std::int64_t>());
      },
      failed);
}

void BackendClient::GetLeaderboard(const std::string& statisticName, int top,
                                   std::function<void(const BackendLeaderboard&)> ok,
                                   Failure failed) {
  // The name "best time" with a top of 10 gives "statistic=best%20time&top=10".
  std::string path =
      "/v1/leaderboard?statistic=" + PercentEncoded(statisticName) + "&top=" + std::to_string(top);
  Send(
      HttpMethod::Get, path, {}, true,
      [ok = std::move(ok), failed](const std::string& answer) {
        json reply = json::parse(answer);
        if (!reply.contains("entries") || !reply["entries"].is_array())
          return failed(BadAnswer("no entries"));
        BackendLeaderboard board;
        // Rows keep the order in which the server sent them.
        for (const json& e : reply["entries"])
          if (e.is_object())
            board.entries.push_back({ClampedInt(e.value("rank", json())), Text(e, "playerId"),
                                     Text(e, "username"), ClampedInt(e.value("value", json()))});
        // Without a "self" object the optional stays empty. When there is one, only rank and value
        // are taken; the id and the name stay blank.
        if (reply.contains("self") && reply["self"].is_object())
          board.self =
              BackendLeaderboardEntry{ClampedInt(reply["self"].value("rank", json())), "", "",
                                      ClampedInt(reply["self"].value("value", json()))};
        ok(board);
      },
      failed);
}

void BackendClient::Logout(Success ok, Failure failed) {
  // Sent with the held token, which is cleared once the outcome is known and before either
  // callback runs, so IsSignedIn is false inside them.
  Send(
      HttpMethod::Post, "/v1/logout", {}, true,
      [this, ok = std::move(ok)](const std::string&) {
        sessionToken_.clear();
        ok();
      },
      [this, failed = std::move(failed)](const BackendError& error) {
        // The session is gone from this client either way.
        sessionToken_.clear();
        failed(error);
      });
}

}  // namespace tintaro
