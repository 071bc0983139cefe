// Sign-in with a provider's identity token, on SQLite and on PostgreSQL: only tokens that the
// configured provider key signed, for our audience, from its issuer and within their time, reach
// an account; the account is the one linked to the token's subject.
#include <gtest/gtest.h>

#include <fstream>

#include "backend_config.h"
#include "backend_fixture.h"
#include "support/log_capture.h"
#include "test_identity_provider.h"

namespace tintaro::testing {
namespace {

using nlohmann::json;

// A function-local static, so the key given to the server in SetUp is the one that signs tokens in
// the test bodies.
const TestIdentityProvider& Provider() {
  static const TestIdentityProvider provider;
  return provider;
}

// Another key with the same key id: what a forger without the provider's key could sign.
const TestIdentityProvider& Forger() {
  static const TestIdentityProvider forger;
  return forger;
}

class BackendIdentity : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    // Set before StartServer, because the server gets a copy of the settings.
    settings.identityProviders = {Provider().Settings("google")};
    StartServer();
  }
  // Tokens are dated by the clock the server reads, so expiry depends on Advance and not on real
  // time.
  std::int64_t Now() const { return clock_.load(); }
  Reply SignIn(const std::string& token, const std::string& provider = "google") {
    return Call().Post("/v1/login/provider", json{{"provider", provider}, {"idToken", token}});
  }
};

TEST_P(BackendIdentity, OnlyAGenuineCurrentTokenForUsSignsIn) {
  // Starts from valid claims and applies the changes: null removes a claim, another value replaces
  // or adds it. A case thus departs from a genuine token in one respect; {"exp", nullptr} yields a
  // token without expiry, and an empty change leaves the claims as they are.
  auto claims = [this](json changes) {
    json c = TestIdentityProvider::Claims("subject-1", Now());
    for (auto& [key, value] : changes.items())
      if (value.is_null())
        c.erase(key);
      else
        c[key] = value;
    return c;
  };
  std::string genuine = Provider().Sign(claims({}));
  std::string tampered = genuine;
  tampered[tampered.find('.') + 5] ^= 1;  // a payload character changed after signing
  // A token 30 seconds past its expiry is still accepted and one 61 seconds past is not. The cases
  // with a second argument to Sign alter the header and leave the claims valid, so the refusal
  // must come from the algorithm or key id.
  struct Case {
    const char* what;
    std::string token;
    int status;
  } cases[] = {
      {"genuine", genuine, 200},
      {"audience in a list", Provider().Sign(claims({{"aud", {"other", "tintaro-test-client"}}})),
       200},
      {"expired within the leeway", Provider().Sign(claims({{"exp", Now() - 30}})), 200},
      {"forged", Forger().Sign(claims({})), 401},
      {"tampered", tampered, 401},
      {"expired", Provider().Sign(claims({{"exp", Now() - 61}})), 401},
      {"no expiry", Provider().Sign(claims({{"exp", nullptr}})), 401},
      {"wrong audience", Provider().Sign(claims({{"aud", "someone-else"}})), 401},
      {"wrong issuer", Provider().Sign(claims({{"iss", "https://evil.invalid"}})), 401},
      {"not yet valid", Provider().Sign(claims({{"nbf", Now() + 600}})), 401},
      {"no subject", Provider().Sign(claims({{"sub", ""}})), 401},
      {"unsigned", Provider().Sign(claims({}), {{"alg", "none"}}), 401},
      {"HMAC header", Provider().Sign(claims({}), {{"alg", "HS256"}}), 401},
      {"other key id", Provider().Sign(claims({}), {{"kid", "unknown"}}), 401},
      {"not a JWT", "not.a-token", 401},
      {"base64 garbage", "@@@.###.$$$", 401},
  };
  for (const Case& c : cases) {
    Reply reply = SignIn(c.token);
    EXPECT_EQ(reply.status, c.status) << c.what;
    if (c.status == 200) {
      EXPECT_EQ(reply.body["sessionToken"].get<std::string>().size(), 64u) << c.what;
    } else {
      // Whatever check failed, the client gets the same code, so the reply does not tell the cases
      // apart.
      EXPECT_EQ(reply.Code(), 1011) << c.what;
      EXPECT_FALSE(reply.body.contains("sessionToken")) << c.what;
    }
  }
}

TEST_P(BackendIdentity, ASubjectAlwaysReachesItsOwnAccount) {
  // The app's username goes only with this first request, which creates the account.
  Reply first =
      Call().Post("/v1/login/provider",
                  {{"provider", "google"},
                   {"idToken", Provider().Sign(TestIdentityProvider::Claims("s-1", Now()))},
                   {"username", "AnnLee"}});
  ASSERT_EQ(first.status, 200);
  EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
  EXPECT_EQ(first.body["username"], "AnnLee");
  // Moving the clock gives the second token other times, so the two sign-ins have only the subject
  // to link them.
  Advance(120);  // a later token of the same player
  Reply again = SignIn(Provider().Sign(TestIdentityProvider::Claims("s-1", Now())));
  ASSERT_EQ(again.status, 200);
  EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
  EXPECT_EQ(again.body["playerId"], first.body["playerId"]);
  Reply info = Call().Get("/v1/account", again.body["sessionToken"]);
  // The second sign-in sent no username, and the name inside its token did not replace the one
  // chosen at creation.
  EXPECT_EQ(info.body["username"], "AnnLee");

  // Without a name from the app the provider's name is taken.
  Reply other = SignIn(Provider().Sign(TestIdentityProvider::Claims("s-2", Now())));
  ASSERT_EQ(other.status, 200);
  EXPECT_NE(other.body["playerId"], first.body["playerId"]);
  EXPECT_EQ(other.body["username"], "Ann Lee");
  // The email in the token is no email login: nobody signs into these accounts with a password.
  Reply byEmail =
      Call().Post("/v1/login/email", {{"email", "ann.lee@example.com"}, {"password", "123456"}});
  // "123456" is long enough to pass the form check, so 1001 means that no email login exists for
  // the address; a password of bad form would give 1000.
  EXPECT_EQ(byEmail.Code(), 1001);
}

TEST_P(BackendIdentity, RequestsThatNameNoConfiguredProviderOrTokenAreInvalid) {
  std::string token = Provider().Sign(TestIdentityProvider::Claims("s-1", Now()));
  // The token is genuine, so these bodies fail for the request itself: an unknown provider, a
  // missing or non-string token, one of 9000 characters, an empty username. The answer is 400 with
  // 1000, distinct from the 401 with 1011 of a token that was examined and refused.
  for (const json& body :
       {json{{"provider", "facebook"}, {"idToken", token}}, json{{"provider", "google"}},
        json{{"provider", "google"}, {"idToken", 7}},
        json{{"provider", "google"}, {"idToken", std::string(9000, 'a')}},
        json{{"provider", "google"}, {"idToken", token}, {"username", ""}},
        json{{"idToken", token}}}) {
    Reply reply = Call().Post("/v1/login/provider", body);
    EXPECT_EQ(reply.status, 400) << body.dump().substr(0, 120);
    EXPECT_EQ(reply.Code(), 1000) << body.dump().substr(0, 120);
  }
}

TEST_P(BackendIdentity, ProviderSignInsShareTheAddressWindowOfOtherSignIns) {
  server_.reset();
  settings.signInsPerAddress = 3;
  StartServer();
  // This attempt matters only because it is counted; no such account exists. With the limit at 3,
  // it, the forged token and the genuine one fill the window, so the fourth sign-in is throttled
  // although its token is good. Failed attempts count like successful ones, and the clock stands
  // still throughout.
  Call().Post("/v1/login/email", {{"email", "ann@example.com"}, {"password", "secret-1"}});
  EXPECT_EQ(SignIn(Forger().Sign(TestIdentityProvider::Claims("s-1", Now()))).Code(), 1011);
  EXPECT_EQ(SignIn(Provider().Sign(TestIdentityProvider::Claims("s-1", Now()))).status, 200);
  Reply throttled = SignIn(Provider().Sign(TestIdentityProvider::Claims("s-1", Now())));
  EXPECT_EQ(throttled.Code(), 1199);
  EXPECT_FALSE(throttled.retryAfter.empty());
}

TEST_P(BackendIdentity, NoTokenReachesTheServerLog) {
  server_.reset();
  // The fixture turns request logging off; with it off this test would miss what the request log
  // writes.
  http.logRequests = true;
  StartServer();
  LogCapture log;
  std::string good = Provider().Sign(TestIdentityProvider::Claims("s-1", Now()));
  std::string forged = Forger().Sign(TestIdentityProvider::Claims("s-1", Now()));
  // One accepted and one refused sign-in, so that both paths have written their messages before
  // the log is searched.
  ASSERT_EQ(SignIn(good).status, 200);
  ASSERT_EQ(SignIn(forged).status, 401);
  // The precise reason goes to the log, while the client sees only 1011. It says signature because
  // the forged token carries the provider's key id.
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "identity token refused: signature"), 1);
  for (const LoggedMessage& message : log.Messages())
    for (const std::string& token : {good, forged})
      for (std::size_t part = 0; part < token.size(); part += token.size() / 3)
        EXPECT_EQ(message.text.find(token.substr(part, 40)), std::string::npos) << message.text;
}

// Only the BackendIdentity tests run per storage kind; the IdentityKeys tests below need no
// database or server.
INSTANTIATE_TEST_SUITE_P(Storage, BackendIdentity,
                         ::testing::Values(Storage::SQLite, Storage::PostgreSQL), StorageName);

TEST(IdentityKeys, PemKeysVerifyAndUnusableKeyTextsAreRefused) {
  // Two providers, one with a usable PEM key and one with an empty key set. The unusable one is
  // left out and reported in Problems(), and it does not keep the other from working.
  backend::IdentityVerifier verifier({{"apple",
                                       TestIdentityProvider::kIssuer,
                                       TestIdentityProvider::kAudience,
                                       Provider().Pem(),
                                       {}},
                                      {"broken",
                                       TestIdentityProvider::kIssuer,
                                       TestIdentityProvider::kAudience,
                                       "{\"keys\":[]}",
                                       {}}},
                                     60);
  ASSERT_TRUE(verifier.HasProvider("apple"));
  EXPECT_FALSE(verifier.HasProvider("broken"));
  ASSERT_EQ(verifier.Problems().size(), 1u);
  std::string reason;
  // Verify takes the current time as an argument, so claims made for time 1000 are checked at 1000
  // with no clock involved.
  auto claims = verifier.Verify("apple", Provider().Sign(TestIdentityProvider::Claims("s-9", 1000)),
                                1000, &reason);
  ASSERT_TRUE(claims) << reason;
  EXPECT_EQ(claims->subject, "s-9");
  EXPECT_EQ(claims->email, "ann.lee@example.com");

  // Each text fails in its own way, and each must both give no keys and fill in the error.
  struct Case {
    const char* what;
    std::string text;
  } unusable[] = {
      {"empty", ""},
      {"not JSON", "keys"},
      {"no RSA key", R"({"keys":[{"kty":"EC","crv":"P-256","x":"AA","y":"AA"}]})"},
      {"short modulus", R"({"keys":[{"kty":"RSA","n":"AQAB","e":"AQAB"}]})"},
      {"broken PEM", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"},
  };
  for (const Case& c : unusable) {
    std::string error;
    EXPECT_FALSE(backend::ParseIdentityKeys(c.text, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(IdentityKeys, Base64UrlDecodingIsExactAndBounded) {
  // Missing padding is accepted and so is the "=" of "YWI=". A lone "Y" carries 6 bits, too few
  // for a byte. "+" and "/" belong to the standard alphabet, and the URL form has "-" and "_" in
  // their place. Empty text decodes to an empty string, which is not the same as a refusal.
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  } cases[] = {
      {"", std::string()},         {"YQ", std::string("a")},
      {"YWI", std::string("ab")},  {"YWJj", std::string("abc")},
      {"YWI=", std::string("ab")}, {"Y", std::nullopt},
      {"YW+j", std::nullopt},      {"YW/j", std::nullopt},
      {"YW j", std::nullopt},      {"_-8", std::string("\xff\xef")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(backend::DecodeBase64Url(c.text, 100), c.decoded) << c.text;
  // 400 characters would decode to 300 bytes, well over the bound of 100.
  EXPECT_FALSE(backend::DecodeBase64Url(std::string(400, 'A'), 100));
  EXPECT_EQ(backend::EncodeBase64Url("\xff\xef"), "_-8");
}

TEST(IdentityKeys, AKeyRotatedIntoTheKeyFileIsTakenWithoutARestart) {
  TempFolder folder;
  const std::string path = (folder.Path() / "jwks.json").string();
  // The key ids differ, so a token from a key not yet loaded names an id the verifier does not
  // know.
  const TestIdentityProvider old("old-key"), rotated("new-key"), unknown("other-key");
  std::ofstream(path) << old.Jwks();
  backend::IdentityProviderSettings settings = old.Settings("google");
  settings.keyFile = path;
  backend::IdentityVerifier verifier({settings}, 60);
  // The token is made for the same moment at which it is checked, so its times are always valid
  // and only the key decides.
  auto verifies = [&](const TestIdentityProvider& by, std::int64_t now) {
    std::string reason;
    return verifier
        .Verify("google", by.Sign(TestIdentityProvider::Claims("s-1", now)), now, &reason)
        .has_value();
  };
  EXPECT_TRUE(verifies(old, 1000));
  EXPECT_FALSE(verifies(rotated, 1000)) << "not in the file yet (read again, nothing new)";

  // The provider's new key joins the file; it is read again once a minute has passed.
  auto keyOf = [](const TestIdentityProvider& provider) {
    // A key set holds a list; its first key is taken out so that two providers' keys can be joined
    // in one set.
    return json::parse(provider.Jwks())["keys"][0];
  };
  const json both = {{"keys", json::array({keyOf(old), keyOf(rotated)})}};
  // The temporary stream closes at the end of the statement, so the whole text is in the file
  // before the next check reads it.
  std::ofstream(path, std::ios::trunc) << both.dump();
  // The file already holds the new key, but the miss at 1000 read it only 30 seconds ago. At 1061
  // the minute is over and the key is found.
  EXPECT_FALSE(verifies(rotated, 1030));
  LogCapture log;
  EXPECT_TRUE(verifies(rotated, 1061));
  EXPECT_TRUE(verifies(old, 1062));
  // Exactly one reading: the check at 1062 uses a key already loaded and leaves the file alone.
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "read 2 key(s) again"), 1);

  // A damaged file is not taken: the keys read before stay.
  std::ofstream(path, std::ios::trunc) << "{";
  // The unknown key at 1200 causes another reading, 139 seconds after the last, which meets the
  // damaged file.
  EXPECT_FALSE(verifies(unknown, 1200));
  EXPECT_EQ(log.CountContaining(LogLevel::Warning, "the old keys stay"), 1);
  EXPECT_TRUE(verifies(rotated, 1201));
}

TEST(IdentityKeys, TheServerSettingReadsTheKeyFileAndRefusesABadOne) {
  TempFolder folder;
  std::filesystem::path good = folder.Path() / "jwks.json", bad = folder.Path() / "bad.json";
  std::ofstream(good) << Provider().Jwks();
  std::ofstream(bad) << "{}";
  backend::BackendConfig config;
  bool help = false;
  std::string error;
  // The value has four parts separated by commas: provider name, issuer, audience and the path of
  // the key file.
  ASSERT_TRUE(backend::ParseBackendConfig(
      {"--identity-provider", "google,https://accounts.example,client-1," + good.string()}, &config,
      &help, &error))
      << error;
  ASSERT_EQ(config.service.identityProviders.size(), 1u);
  EXPECT_EQ(config.service.identityProviders[0].audience, "client-1");
  // Refused are a file without keys, a file that does not exist, and a value with only three
  // parts.
  for (const std::string& value :
       {"google,iss,aud," + bad.string(), "google,iss,aud," + (folder.Path() / "missing").string(),
        "google,iss," + good.string()}) {
    // A fresh config for each value, so nothing carries over from the one before.
    backend::BackendConfig refused;
    EXPECT_FALSE(
        backend::ParseBackendConfig({"--identity-provider", value}, &refused, &help, &error))
        << value;
  }
}

}  // namespace
}  // namespace tintaro::testing
