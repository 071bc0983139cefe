// The backend's operations over HTTP, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "backend_fixture.h"

namespace tintaro::testing {
namespace {

using nlohmann::json;

// The server already runs with the default settings when a test body begins. A test that needs
// other settings resets server_, edits them and calls StartServer again.
class BackendApi : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // GTEST_SKIP in the base SetUp only returns from that function, so without this check
    // StartServer would dereference a null db_.
    if (!IsSkipped()) StartServer();
  }
};

TEST_P(BackendApi, RegisteredPlayerSignsInAndReadsAccountInfo) {
  std::string first = Call().Register("Ann@Example.com", "secret-1", "Ann");
  ASSERT_FALSE(first.empty());
  std::string token = Call().SignIn("ann@example.com", "secret-1");
  ASSERT_FALSE(token.empty());
  EXPECT_NE(token, first);
  Reply info = Call().Get("/v1/account", token);
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.body["username"], "Ann");
  EXPECT_EQ(info.body["playerId"].get<std::string>().size(), 16u);
}

TEST_P(BackendApi, SignInFailuresAnswerTheCodesTheClientTellsApart) {
  Call().Register("ann@example.com", "secret-1", "Ann");
  // An unknown address and a wrong password get different codes, while input of the wrong form
  // gets 1000. The "short" case uses the registered address: 1000 instead of 1008 shows that its
  // form is refused before the password is compared.
  struct Case {
    json body;
    int status;
    int code;
  } cases[] = {
      {{{"email", "bob@example.com"}, {"password", "secret-1"}}, 404, 1001},
      {{{"email", "ann@example.com"}, {"password", "secret-2"}}, 401, 1008},
      {{{"email", "not-an-email"}, {"password", "secret-1"}}, 400, 1000},
      {{{"email", "ann@example.com"}, {"password", "short"}}, 400, 1000},
      {{{"email", "ann@example.com"}}, 400, 1000},
  };
  for (const Case& c : cases) {
    Reply reply = Call().Post("/v1/login/email", c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    // Code() gives 0 for a body that is no object or has no "code", so a reply without an error
    // body fails here.
    EXPECT_EQ(reply.Code(), c.code) << c.body.dump();
    EXPECT_FALSE(reply.body.value("message", "").empty());
  }
}

TEST_P(BackendApi, RegisteringATakenEmailInAnyCaseAnswers1006) {
  Call().Register("ann@example.com", "secret-1", "Ann");
  // Password and username differ from the first registration, which leaves the address as the only
  // possible clash.
  Reply reply = Call().Post(
      "/v1/register", {{"email", "ANN@example.com"}, {"password", "other-pw"}, {"username", "A2"}});
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.Code(), 1006);
}

TEST_P(BackendApi, DeviceSignInCreatesTheAccountOnlyWhenAsked) {
  const std::string secret = "00112233445566778899aabbccddeeff";
  // This goes first on purpose: the refusal must leave no account behind, or the next call would
  // not report newlyCreated.
  Reply refused =
      Call().Post("/v1/login/device", {{"deviceSecret", secret}, {"createAccount", false}});
  EXPECT_EQ(refused.Code(), 1001);
  Reply created =
      Call().Post("/v1/login/device", {{"deviceSecret", secret}, {"createAccount", true}});
  ASSERT_EQ(created.status, 200);
  EXPECT_TRUE(created.body["newlyCreated"].get<bool>());
  // createAccount permits creation but does not force it: the same secret with the same flag finds
  // the existing account.
  Reply again =
      Call().Post("/v1/login/device", {{"deviceSecret", secret}, {"createAccount", true}});
  ASSERT_EQ(again.status, 200);
  EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
  EXPECT_EQ(again.body["playerId"], created.body["playerId"]);
}

TEST_P(BackendApi, AddedEmailLoginReachesTheDeviceAccount) {
  // Bob exists only so that his address is taken when the device account asks for it.
  Call().Register("bob@example.com", "secret-1", "Bob");
  std::string token = Call().SignInDevice("ffeeddccbbaa99887766554433221100");
  Reply info = Call().Get("/v1/account", token);
  json login = {{"email", "ann@example.com"}, {"password", "secret-1"}, {"username", "Ann"}};
  json taken = {{"email", "bob@example.com"}, {"password", "secret-1"}, {"username", "Ann"}};
  // The refused attempt precedes the good one to show that it leaves no email login behind;
  // otherwise the next call would hit the limit of one.
  EXPECT_EQ(Call().Post("/v1/account/email-login", taken, token).Code(), 1006);
  EXPECT_EQ(Call().Post("/v1/account/email-login", login, token).status, 200);
  // An account has one email login; a second one is refused.
  json second = {{"email", "cid@example.com"}, {"password", "secret-1"}, {"username", "Ann"}};
  EXPECT_EQ(Call().Post("/v1/account/email-login", second, token).Code(), 1000);
  std::string byEmail = Call().SignIn("ann@example.com", "secret-1");
  Reply sameAccount = Call().Get("/v1/account", byEmail);
  EXPECT_EQ(sameAccount.body["playerId"], info.body["playerId"]);
  // SignInDevice sends no username, so "Ann" can only have come from the email-login request.
  EXPECT_EQ(sameAccount.body["username"], "Ann");
  // Without the token argument no Authorization header is sent, and the body accepted before is
  // now answered 1010.
  EXPECT_EQ(Call().Post("/v1/account/email-login", login).Code(), 1010);
}

TEST_P(BackendApi, StatisticsAreWrittenOverwrittenAndReadBack) {
  std::string token = Call().Register("ann@example.com", "secret-1", "Ann");
  Reply empty = Call().Get("/v1/statistics", token);
  // An account without statistics answers an empty array. A missing key would read as null here
  // and fail the comparison.
  EXPECT_EQ(empty.body["statistics"], json::array());
  Call().SetStatistic(token, "HightScore", 100);
  Call().SetStatistic(token, "Money", 7);
  Call().SetStatistic(token, "HightScore", 120);
  Reply read = Call().Get("/v1/statistics", token);
  // JSON arrays compare element by element, so order counts too. The second HightScore write
  // replaced 100 by 120 and added no row.
  EXPECT_EQ(read.body["statistics"],
            json::parse(R"([{"name":"HightScore","value":120},{"name":"Money","value":7}])"));
  // Another player's statistics are their own.
  std::string other = Call().Register("bob@example.com", "secret-1", "Bob");
  EXPECT_EQ(Call().Get("/v1/statistics", other).body["statistics"], json::array());
}

TEST_P(BackendApi, AnAccountKeepsAtMostItsNumberOfStatisticNames) {
  // InProcessBackend takes its settings by value, so a changed limit reaches only a new server.
  // The database stays open across the restart.
  server_.reset();
  settings.maxStatisticsPerAccount = 2;
  StartServer();
  std::string token = Call().Register("ann@example.com", "secret-1", "Ann");
  Call().SetStatistic(token, "Level", 1);
  Call().SetStatistic(token, "Money", 2);
  json third = {{"statistics", {{{"name", "HightScore"}, {"value", 3}}}}};
  // Two names fill the account, so a third is refused; the final read shows that nothing of it was
  // stored.
  EXPECT_EQ(Call().Post("/v1/statistics", third, token).Code(), 1000);
  Call().SetStatistic(token, "Money", 5);  // an existing name is still written
  EXPECT_EQ(Call().Get("/v1/statistics", token).body["statistics"],
            json::parse(R"([{"name":"Level","value":1},{"name":"Money","value":5}])"));
}

TEST_P(BackendApi, LeaderboardRanksByValueAndTiesShareARankInTheOrderReached) {
  std::string ann = Call().Register("ann@example.com", "secret-1", "Ann");
  std::string bob = Call().Register("bob@example.com", "secret-1", "Bob");
  std::string cid = Call().Register("cid@example.com", "secret-1", "Cid");
  std::string dee = Call().Register("dee@example.com", "secret-1", "Dee");
  std::string eve = Call().Register("eve@example.com", "secret-1", "Eve");
  // Cid reaches 50 five seconds before Ann although Ann registered first, so ordering ties by
  // registration would give a different board.
  Call().SetStatistic(cid, "HightScore", 50);
  Advance(5);
  Call().SetStatistic(ann, "HightScore", 50);
  Call().SetStatistic(bob, "HightScore", 80);
  Call().SetStatistic(dee, "HightScore", 10);
  // Eve has only another statistic, so she must neither appear on the HightScore board nor count
  // towards a rank.
  Call().SetStatistic(eve, "Level", 3);
  Advance(5);
  // Writing the same value again keeps the moment it was reached.
  Call().SetStatistic(cid, "HightScore", 50);

  // top=3 cuts Dee off the entries, yet her own standing still arrives in "self".
  Reply board = Call().Get("/v1/leaderboard?statistic=HightScore&top=3", dee);
  ASSERT_EQ(board.status, 200) << board.body.dump();
  std::vector<std::pair<long, std::string>> rows;
  for (const json& entry : board.body["entries"])
    rows.emplace_back(entry["rank"].get<long>(), entry["username"].get<std::string>());
  EXPECT_EQ(rows, (std::vector<std::pair<long, std::string>>{{1, "Bob"}, {2, "Cid"}, {2, "Ann"}}));
  // Three players are ahead of Dee, so she is 4th: the shared rank 2 uses up rank 3.
  EXPECT_EQ(board.body["self"], json::parse(R"({"rank":4,"value":10})"));
  // A player without the statistic has no rank of their own.
  EXPECT_TRUE(Call().Get("/v1/leaderboard?statistic=HightScore", eve).body["self"].is_null());
  EXPECT_EQ(Call().Get("/v1/leaderboard?statistic=HightScore").Code(), 1010);
}

// Outside input that is malformed, of the wrong type, too big or full of SQL metacharacters is
// answered 1000, never with a server fault.
TEST_P(BackendApi, MalformedInputAnswers1000AndNeverAServerFault) {
  // A valid token goes with each request, so the statistics cases fail for their body and not for
  // a missing session.
  std::string token = Call().Register("ann@example.com", "secret-1", "Ann");
  // Bodies are raw text because a json value could not hold broken JSON. Some cases sit just past
  // a limit, such as a username of 65 characters or a password of 101; others have a wrong type,
  // such as "7" or 1.5 for a whole number.
  struct Case {
    const char* path;
    std::string body;
  } cases[] = {
      {"/v1/login/email", "{not json"},
      {"/v1/login/email", "[1,2,3]"},
      {"/v1/login/email", ""},
      {"/v1/login/email", R"({"email":42,"password":"secret-1"})"},
      {"/v1/login/email", R"({"email":"ann@example.com","password":null})"},
      {"/v1/login/email", R"({"email":"' OR 1=1 --","password":"secret-1"})"},
      {"/v1/login/email", R"({"email":"ann@example.com\u0000x","password":"secret-1"})"},
      {"/v1/login/device", R"({"deviceSecret":"' OR ''='"})"},
      {"/v1/login/device",
       R"({"deviceSecret":"00112233445566778899aabbccddeeff","createAccount":"yes"})"},
      {"/v1/register", R"({"email":"x@example.com","password":"secret-1","username":""})"},
      {"/v1/register", R"({"email":"x@example.com","password":"secret-1","username":["a"]})"},
      {"/v1/register", R"({"email":"x@example.com","password":"secret-1","username":"a\u0007b"})"},
      {"/v1/register", R"({"email":"x@example.com","password":"secret-1","username":")" +
                           std::string(65, 'n') + R"("})"},
      {"/v1/register",
       R"({"email":"x@example.com","password":")" + std::string(101, 'p') + R"(","username":"n"})"},
      {"/v1/register", std::string(64 * 1024, '{')},
      {"/v1/statistics", R"({"statistics":[{"name":"Money","value":"7"}]})"},
      {"/v1/statistics", R"({"statistics":[{"name":"Money","value":1.5}]})"},
      {"/v1/statistics", R"({"statistics":[{"name":"Money","value":99999999999}]})"},
      {"/v1/statistics",
       R"({"statistics":[{"name":"Money'; DROP TABLE statistics; --","value":1}]})"},
      {"/v1/statistics", R"({"statistics":[]})"},
      {"/v1/statistics", R"({"statistics":{"name":"Money","value":1}})"},
  };
  for (const Case& c : cases) {
    Reply reply = Call().Post(c.path, c.body, token);
    // The printed body is cut to 80 characters because one case is 64 KiB long.
    EXPECT_EQ(reply.Code(), 1000) << c.path << " " << c.body.substr(0, 80);
    // A request without any response has status 0 and would pass here; the code check above
    // catches it.
    EXPECT_LT(reply.status, 500) << c.path << " " << c.body.substr(0, 80);
  }
  // Covers a missing statistic, a name with a space, top values of 0 and 101, a number followed by
  // other text, and an unknown path.
  for (const char* query :
       {"/v1/leaderboard", "/v1/leaderboard?statistic=a%20b",
        "/v1/leaderboard?statistic=Money&top=0", "/v1/leaderboard?statistic=Money&top=1;DELETE",
        "/v1/leaderboard?statistic=Money&top=101", "/v1/no-such-thing"}) {
    Reply reply = Call().Get(query, token);
    EXPECT_EQ(reply.Code(), 1000) << query;
  }
  // The tables are intact and the account still works.
  EXPECT_EQ(Call().Get("/v1/statistics", token).status, 200);
}

TEST_P(BackendApi, SqlMetacharactersAreStoredAsTheTextTheyAre) {
  // Pasted into a statement, this quote would end the string literal. The name must come back
  // unchanged, and the quoted address and password must still match at sign-in.
  const std::string name = "Robert'); DROP TABLE accounts;--";
  std::string token = Call().Register("o'brien+x@example.com", "p'; --\"", name);
  EXPECT_EQ(Call().Get("/v1/account", token).body["username"], name);
  EXPECT_FALSE(Call().SignIn("o'brien+x@example.com", "p'; --\"").empty());
}

TEST_P(BackendApi, WrongTitleIdIsRefused) {
  server_.reset();
  http.titleId = "tintaro-test";
  StartServer();
  // BackendCaller sends no X-Title-Id header, so this test needs a client of its own.
  httplib::Client client("127.0.0.1", server_->Port());
  auto wrong = client.Get("/v1/account", {{"X-Title-Id", "other"}});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(json::parse(wrong->body)["code"], 1000);
  auto right = client.Get("/v1/account", {{"X-Title-Id", "tintaro-test"}});
  ASSERT_TRUE(right);
  // The right id passes the title check and then fails for want of a session, hence 1010 in place
  // of 1000.
  EXPECT_EQ(json::parse(right->body)["code"], 1010);
}

// Runs each test above once per storage kind, with StorageName supplying the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Storage, BackendApi,
                         ::testing::Values(Storage::SQLite, Storage::PostgreSQL), StorageName);

}  // namespace
}  // namespace tintaro::testing
