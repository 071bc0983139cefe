/*
 * Builds a BackendConfig from command-line flags, an optional config file and one environment
 * variable. ParseBackendConfig first gathers the flags without applying them, then reads the file,
 * then applies the flags over it, so a flag wins wherever it stands on the command line. Both
 * sources go through Set, which finds the key's setter in the Setters table; the setter checks the
 * text and writes its field. The first bad entry ends the work with false and a message, and
 * settings applied before it stay in the config.
 */
#include "backend_config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

namespace tintaro::backend {
namespace {

// Succeeds only when the whole text is one number within low..high, both ends included.
// std::from_chars skips no spaces and takes no leading '+', so " 8", "+8", "8x" and "" all fail,
// and *out is left as it was.
bool ParseInt(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* out) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return false;
  *out = value;
  return true;
}

// Matching is exact and case-sensitive, so "True" fails and leaves *out alone. The comma operator
// stores the value and then returns true, since the result tells only whether the text was
// understood.
bool ParseBool(const std::string& text, bool* out) {
  if (text == "true" || text == "1" || text == "yes") return *out = true, true;
  if (text == "false" || text == "0" || text == "no") return *out = false, true;
  return false;
}

using Setter = std::function<bool(BackendConfig&, const std::string&)>;

// Wraps a plain field assignment in the range check, so a narrowing cast such as int(v) runs only
// on a value already within bounds. The lambda copies set and both bounds because it lives on in
// the Setters table after this call returns.
Setter Number(std::function<void(BackendConfig&, std::int64_t)> set, std::int64_t low,
              std::int64_t high) {
  return [set, low, high](BackendConfig& config, const std::string& text) {
    std::int64_t value;
    if (!ParseInt(text, low, high, &value)) return false;
    set(config, value);
    return true;
  };
}

// "NAME,ISSUER,AUDIENCE,KEYFILE": a sign-in provider whose identity tokens are accepted; the key
// file (JWKS or PEM public keys) is read and checked now, so a bad one stops the start, and read
// again when a token names a key it lacks.
bool AddIdentityProvider(BackendConfig& config, const std::string& text) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  // Cuts at each comma and leaves the last piece for the line after the loop: "a,b,c,d" gives
  // three pieces here and "d" there. A comma cannot be escaped, so one inside a field makes five
  // pieces and the entry is refused.
  for (std::size_t comma; (comma = text.find(',', begin)) != std::string::npos; begin = comma + 1)
    fields.push_back(text.substr(begin, comma - begin));
  fields.push_back(text.substr(begin));
  if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || fields[2].empty())
    return false;
  std::string error;
  std::optional<std::string> keys = ReadIdentityKeyFile(fields[3], &error);
  if (!keys || !ParseIdentityKeys(*keys, &error)) return false;
  // Appends, so each use of the setting adds a provider, and those from flags follow those from
  // the file. IdentityVerifier files providers by name, so there a later entry replaces an earlier
  // one of the same name. The path goes along because ReloadKeys reads the file again.
  config.service.identityProviders.push_back(
      {fields[0], fields[1], fields[2], std::move(*keys), fields[3]});
  return true;
}

// Built once, on the first call. The keys have no leading dashes, so flags and file lines share
// the same names. The largest bounds are shifted as std::int64_t because 1 << 32 does not fit an
// int.
const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> setters = {
      {"listen",
       [](BackendConfig& c, const std::string& text) {
         // The last colon splits host from port, so the host may hold colons itself: "a:b:80"
         // gives "a:b" and 80. The host is stored only once the port has passed.
         std::size_t colon = text.rfind(':');
         if (colon == std::string::npos || colon == 0) return false;
         std::int64_t port;
         if (!ParseInt(text.substr(colon + 1), 0, 65535, &port)) return false;
         c.host = text.substr(0, colon);
         c.port = static_cast<int>(port);
         return true;
       }},
      {"database",
       [](BackendConfig& c, const std::string& text) {
         c.database = text;
         return !text.empty();
       }},
      {"hash",
       [](BackendConfig& c, const std::string& text) {
         if (text == "production")
           c.service.hashCost = HashCost::Production;
         else if (text == "light-for-tests-only")
           c.service.hashCost = HashCost::LightForTestsOnly;
         else
           return false;
         return true;
       }},
      {"title-id",
       [](BackendConfig& c, const std::string& text) {
         c.http.titleId = text;
         return true;
       }},
      {"threads",
       Number([](BackendConfig& c, std::int64_t v) { c.http.threads = int(v); }, 1, 256)},
      {"max-body-bytes",
       Number([](BackendConfig& c, std::int64_t v) { c.http.maxBodyBytes = std::size_t(v); }, 256,
              1 << 20)},
      {"session-idle-seconds",
       Number([](BackendConfig& c, std::int64_t v) { c.service.sessionIdleSeconds = v; }, 60,
              std::int64_t{1} << 32)},
      {"session-max-seconds",
       Number([](BackendConfig& c, std::int64_t v) { c.service.sessionMaxSeconds = v; }, 60,
              std::int64_t{1} << 32)},
      {"sign-ins-per-address",
       Number([](BackendConfig& c, std::int64_t v) { c.service.signInsPerAddress = int(v); }, 1,
              1 << 30)},
      {"sign-in-window-seconds",
       Number([](BackendConfig& c, std::int64_t v) { c.service.signInWindowSeconds = v; }, 1,
              86400)},
      {"registrations-per-address",
       Number([](BackendConfig& c, std::int64_t v) { c.service.registrationsPerAddress = int(v); },
              1, 1 << 30)},
      {"registration-window-seconds",
       Number([](BackendConfig& c, std::int64_t v) { c.service.registrationWindowSeconds = v; }, 1,
              86400 * 7)},
      {"lock-failures",
       Number([](BackendConfig& c, std::int64_t v) { c.service.lockFailures = int(v); }, 1,
              1 << 20)},
      {"trust-forwarded-for",
       [](BackendConfig& c, const std::string& text) {
         return ParseBool(text, &c.http.trustForwardedFor);
       }},
      {"identity-provider", AddIdentityProvider},
      {"identity-leeway-seconds",
       Number([](BackendConfig& c, std::int64_t v) { c.service.identityLeewaySeconds = v; }, 0,
              600)},
      {"log-requests",
       [](BackendConfig& c, const std::string& text) {
         return ParseBool(text, &c.http.logRequests);
       }},
  };
  return setters;
}

bool Set(BackendConfig* config, const std::string& key, const std::string& value,
         std::string* error) {
  auto setter = Setters().find(key);
  if (setter == Setters().end()) {
    *error = "unknown setting '" + key + "'";
    return false;
  }
  if (!setter->second(*config, value)) {
    // The value is not repeated: it may be a connection string with a password.
    *error = "bad value for '" + key + "'";
    return false;
  }
  return true;
}

std::string Trim(const std::string& text) {
  // '\r' is in the set so that a file with CRLF line ends reads the same as one with LF, since
  // std::getline removes only the '\n'.
  std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

bool ReadConfigFile(const std::string& path, BackendConfig* config, bool* databaseSet,
                    std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read config file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    line = Trim(line);
    // '#' starts a comment only as the first character after trimming; later in a line it belongs
    // to the value, so a password may contain it.
    if (line.empty() || line[0] == '#') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      *error = path + ":" + std::to_string(number) + ": expected key = value";
      return false;
    }
    std::string key = Trim(line.substr(0, equals));
    if (!Set(config, key, Trim(line.substr(equals + 1)), error)) {
      *error = path + ":" + std::to_string(number) + ": " + *error;
      return false;
    }
    // Recorded apart from the value, because a file may name the default database on purpose, and
    // the environment must not override it then.
    if (key == "database") *databaseSet = true;
  }
  return true;
}

}  // namespace

bool ParseBackendConfig(const std::vector<std::string>& args, BackendConfig* config, bool* help,
                        std::string* error) {
  *help = false;
  std::vector<std::pair<std::string, std::string>> flags;
  std::string configFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // Help ends parsing at once, before the file is read or a flag applied, so config is still as
    // the caller passed it. A bad argument standing before it is reported instead.
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return true;
    }
    if (arg.rfind("--", 0) != 0) {
      *error = "unexpected argument '" + arg + "'";
      return false;
    }
    std::string key = arg.substr(2), value;
    // Both --key=value and --key value work. Only the first '=' splits, so "--database=host=db"
    // gives "database" and "host=db". Without '=', the next argument is the value, and ++i keeps
    // the loop from reading it as a flag.
    if (std::size_t equals = key.find('='); equals != std::string::npos) {
      value = key.substr(equals + 1);
      key = key.substr(0, equals);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      *error = "missing value for --" + key;
      return false;
    }
    // "config" is handled here and has no entry in the Setters table, so a config file cannot name
    // another file. When --config is repeated, the last one counts.
    if (key == "config")
      configFile = value;
    else
      flags.emplace_back(key, value);
  }
  bool databaseSet = false;
  if (!configFile.empty() && !ReadConfigFile(configFile, config, &databaseSet, error)) return false;
  for (const auto& [key, value] : flags) {
    if (!Set(config, key, value, error)) {
      *error = "--" + *error;
      return false;
    }
    if (key == "database") databaseSet = true;
  }
  // An empty variable counts as unset and leaves the default from BackendConfig in place.
  if (!databaseSet)
    if (const char* fromEnvironment = std::getenv("TINTARO_BACKEND_DATABASE"))
      if (*fromEnvironment) config->database = fromEnvironment;
  return true;
}

// Nothing ties this text to the Setters table or to the defaults in the settings structs, so a new
// setting or a changed default must be written here by hand as well.
std::string BackendHelp() {
  return R"(tintaro-backend: the game backend (accounts, sign-in, player statistics, leaderboard).

Usage: tintaro-backend [--config FILE] [--SETTING VALUE]...

Settings (flags, or "SETTING = VALUE" lines in the config file; flags win):
  --listen HOST:PORT            address to serve on (default 127.0.0.1:8640; port 0 picks one)
  --database LOCATION           sqlite:PATH (default sqlite:tintaro-backend.db, WAL mode) or a
                                PostgreSQL connection string (postgresql://... or key=value ...);
                                else the environment variable TINTARO_BACKEND_DATABASE
  --hash production|light-for-tests-only
                                password hashing cost (default production: argon2id, 19 MiB, t=2)
  --title-id ID                 refuse requests whose X-Title-Id header differs (default: any)
  --threads N                   request threads (default 8)
  --max-body-bytes N            largest request body (default 16384)
  --session-idle-seconds N      a session unused this long expires (default 1209600, 14 days)
  --session-max-seconds N       a session expires this long after sign-in (default 7776000)
  --sign-ins-per-address N      sign-ins per client address per window (default 60)
  --sign-in-window-seconds N    (default 60)
  --registrations-per-address N registrations per client address per window (default 20)
  --registration-window-seconds N (default 3600)
  --lock-failures N             failed sign-ins of one account that lock it for the rest of
                                its hour (default 20; from the 6th each one doubles the wait)
  --trust-forwarded-for BOOL    take the client address from X-Forwarded-For (only behind a
                                proxy that sets it; default false)
  --identity-provider NAME,ISSUER,AUDIENCE,KEYFILE
                                accept NAME's OpenID Connect identity tokens (RS256) for
                                POST /v1/login/provider: tokens of issuer ISSUER for our client
                                id AUDIENCE, signed by a key in KEYFILE (a JWKS document or PEM
                                public keys, read at start and again for a token
                                of a new key id); repeat for each provider
  --identity-leeway-seconds N   clock difference allowed on token times (default 60)
  --log-requests BOOL           one log line per request (default true)
  --help                        this text

Every state (accounts, sessions, throttling counters, statistics) lives in the database, so
several processes behind a load balancer can serve one PostgreSQL database.
)";
}

}  // namespace tintaro::backend
