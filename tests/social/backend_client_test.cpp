// The game backend client over the shared HTTP client: one callback per operation, the server's
// codes passed through, and failures of ours for no server or a server that is not the backend.
#include "platform/backend.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

#include "account_fixture.h"
#include "social/progress_sync.h"

namespace tintaro::testing {
namespace {

// Adds Run, which turns an operation with callbacks into a blocking call, so that each test can
// read as a sequence of steps.
class BackendClientTest : public AccountTest {
 protected:
  // Runs `call` with callbacks that count; waits for the answer and checks exactly one came.
  template <class Ok>
  std::optional<BackendError> Run(const std::function<void(Ok, BackendClient::Failure)>& call,
                                  Ok ok) {
    int calls = 0;
    std::optional<BackendError> failure;
    // The variadic success callback fits operations with and without a result. Both callbacks hold
    // references to locals of Run, so neither may fire after it returns.
    call(
        [&, ok](auto&&... args) {
          ++calls;
          ok(args...);
        },
        [&](const BackendError& e) {
          ++calls;
          failure = e;
        });
    EXPECT_TRUE(Until([&] { return calls > 0; }));
    // Stepping on after the first answer gives a wrongly repeated callback the chance to arrive
    // and be counted.
    Settle();
    EXPECT_EQ(calls, 1);
    // An empty result means success, which is why callers write EXPECT_FALSE around Run when the
    // operation should work.
    return failure;
  }
};

TEST_F(BackendClientTest, EachOperationAnswersOnceAndTheLeaderboardComesBackRanked) {
  // Bob is created through the separate caller, so client itself is still signed out when Ann
  // registers.
  Server().SetStatistic(Server().Register("bob@example.com", "secret-1", "Bob"), "HightScore", 90);
  using Done = BackendClient::Success;
  EXPECT_FALSE(Run<Done>(
      [&](Done ok, BackendClient::Failure failed) {
        client->RegisterUser("ann@example.com", "secret-1", "Ann", ok, failed);
      },
      [] {}));
  // Registering also signs the new user in; the statistics update that follows depends on it.
  EXPECT_TRUE(client->IsSignedIn());
  EXPECT_FALSE(Run<Done>(
      [&](Done ok, BackendClient::Failure failed) {
        client->UpdatePlayerStatistics({{"HightScore", 40}}, ok, failed);
      },
      [] {}));
  BackendLeaderboard board;
  using Board = std::function<void(const BackendLeaderboard&)>;
  EXPECT_FALSE(Run<Board>(
      [&](Board ok, BackendClient::Failure failed) {
        client->GetLeaderboard("HightScore", 10, ok, failed);
      },
      [&](const BackendLeaderboard& b) { board = b; }));
  ASSERT_EQ(board.entries.size(), 2u);
  EXPECT_EQ(board.entries[0].username, "Bob");
  // Ranks count from 1 while entries count from 0, so Ann with 40 stands behind Bob's 90 at index
  // 1 with rank 2.
  EXPECT_EQ(board.entries[1].rank, 2);
  ASSERT_TRUE(board.self);
  EXPECT_EQ(board.self->value, 40);
  EXPECT_FALSE(Run<Done>(
      [&](Done ok, BackendClient::Failure failed) { client->Logout(ok, failed); }, [] {}));
  EXPECT_FALSE(client->IsSignedIn());
  // After the logout the same kind of call that worked before must fail, and with the code for a
  // missing sign-in.
  std::optional<BackendError> refused = Run<Done>(
      [&](Done ok, BackendClient::Failure failed) {
        client->UpdatePlayerStatistics({{"Level", 1}}, ok, failed);
      },
      [] {});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, kBackendNotSignedIn);
}

TEST_F(BackendClientTest, NoServerOrAServerThatIsNotTheBackendIsAFailureOfOurs) {
  // A web server that answers every path with a page.
  httplib::Server other;
  other.Get(".*", [](const httplib::Request&, httplib::Response& r) {
    r.status = 503;
    r.set_content("<html>down</html>", "text/html");
  });
  // Each connection closes after one answer, so no idle one keeps a server thread busy when the
  // test stops the server.
  other.set_keep_alive_max_count(1);
  // Binding happens before the thread starts, so the port is known when the table of cases is
  // built.
  int port = other.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { other.listen_after_bind(); });
  struct Case {
    std::string url;
    int code;
  } cases[] = {{"http://127.0.0.1:1", kBackendUnreachable},
               {"http://127.0.0.1:" + std::to_string(port), kBackendBadAnswer}};
  using Info = std::function<void(const BackendAccountInfo&)>;
  for (const Case& c : cases) {
    // The same client is pointed at each address in turn: first a port where nothing should be
    // listening, then the server that answers with HTML.
    client->SetServerUrl(c.url);
    std::optional<BackendError> failure = Run<Info>(
        [&](Info ok, BackendClient::Failure failed) { client->GetAccountInfo(ok, failed); },
        [](const BackendAccountInfo&) {});
    ASSERT_TRUE(failure) << c.url;
    EXPECT_EQ(failure->error, c.code) << failure->Report();
    EXPECT_FALSE(failure->errorMessage.empty());
  }
  // Stopping has to come before the join, because the thread stays inside listen_after_bind until
  // the server is told to stop.
  other.stop();
  thread.join();
}

TEST_F(BackendClientTest, AStaleProgressUploadIsRefusedThenMergedAndStoredWithBothDevicesWork) {
  using Done = BackendClient::Success;
  ASSERT_FALSE(Run<Done>(
      [&](Done ok, BackendClient::Failure failed) {
        client->RegisterUser("ann@example.com", "secret-1", "Ann", ok, failed);
      },
      [] {}));
  using Read = std::function<void(const BackendProgress&)>;
  using Stored = std::function<void(std::int64_t)>;
  auto download = [&] {
    BackendProgress progress;
    EXPECT_FALSE(
        Run<Read>([&](Read ok, BackendClient::Failure failed) { client->GetProgress(ok, failed); },
                  [&](const BackendProgress& p) { progress = p; }));
    return progress;
  };
  // Returns the refusal, if any, and writes the new generation to stored only on success, so a
  // refused upload leaves the old number there.
  auto upload = [&](const SyncDocument& document, std::int64_t generation, std::int64_t* stored) {
    return Run<Stored>(
        [&](Stored ok, BackendClient::Failure failed) {
          client->PutProgress(document.ToJson(), generation, ok, failed);
        },
        [&](std::int64_t g) { *stored = g; });
  };
  BackendProgress start = download();
  // A new account starts at generation 0 with an empty document, which is the base both devices
  // work from.
  EXPECT_EQ(start.generation, 0);
  EXPECT_EQ(start.document, "{}");

  // This device coloured regions 1 and 2 and spent 30 coins while another device, from the
  // same generation 0, coloured region 9, completed the level and was paid its award.
  SyncDocument mine;
  mine.levels["rose"].coloredRegions = {1, 2};
  mine.Spend("coins", "phone", 30);
  SyncDocument theirs;
  theirs.levels["rose"].coloredRegions = {9};
  theirs.levels["rose"].completed = true;
  theirs.PayAward("rose", "coins", 20);
  theirs.Spend("coins", "tablet", 50);
  std::int64_t stored = 0;
  ASSERT_FALSE(upload(theirs, 0, &stored));
  ASSERT_EQ(stored, 1);

  // The other device's upload has moved the server to generation 1, so an upload based on 0 must
  // be refused instead of overwriting it.
  std::optional<BackendError> stale = upload(mine, 0, &stored);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->error, kBackendProgressConflict);

  BackendProgress current = download();
  std::string error;
  std::optional<SyncDocument> remote = SyncDocument::FromJson(current.document, &error);
  ASSERT_TRUE(remote) << error;
  SyncDocument merged = MergeProgress(mine, *remote);
  // The merge is sent with the generation it was based on, now 1, so it is accepted and becomes
  // generation 2.
  ASSERT_FALSE(upload(merged, current.generation, &stored));
  EXPECT_EQ(stored, 2);

  std::optional<SyncDocument> final = SyncDocument::FromJson(download().document, &error);
  ASSERT_TRUE(final) << error;
  const std::vector<int>& regions = final->levels.at("rose").coloredRegions;
  // Comparing as sets leaves the order of the merged regions open, and the regions of both devices
  // must be there.
  EXPECT_EQ(std::set<int>(regions.begin(), regions.end()), (std::set<int>{1, 2, 9}));
  EXPECT_TRUE(final->levels.at("rose").completed);
  // The second argument is the opening balance. Spending is recorded under each device's name, so
  // both amounts count: 100 + 20 - 30 - 50 = 40.
  EXPECT_EQ(final->Balance("coins", 100), 100 + 20 - 30 - 50);
}

// A body over its route's bound must come back as the server's 413 with its message, never as
// a transfer that waits for the client's time-out: bodies just over the small routes' bound
// (read, then refused by the route), over the server's overall bound (refused by the library
// while it reads past them) and far over it.
TEST_F(BackendClientTest, ABodyOverItsRoutesBoundGetsTheServersRefusalNotATimeOut) {
  // The bounds are 16,384 and 1,048,576 bytes; adding one gives the smallest body that is over
  // each.
  constexpr std::size_t kSmall = 16 * 1024, kProgress = 1024 * 1024;
  struct Case {
    HttpMethod method;
    const char* path;
    std::size_t bytes;
  } cases[] = {
      {HttpMethod::Put, "/v1/progress", kProgress + 1},
      {HttpMethod::Put, "/v1/progress", 4 * kProgress},
      {HttpMethod::Post, "/v1/login/email", kSmall + 1},
      {HttpMethod::Post, "/v1/login/device", kSmall + 1},
      {HttpMethod::Post, "/v1/register", kSmall + 1},
      {HttpMethod::Post, "/v1/account/email-login", kSmall + 1},
      {HttpMethod::Post, "/v1/statistics", kSmall + 1},
      {HttpMethod::Post, "/v1/statistics", kProgress + 1},
  };
  // Callers pass a bare path and the server's address is put in front. The 10 s limit is shorter
  // than the 30 s of Until, so a stuck exchange comes back as a failed response before the wait
  // gives up.
  auto send = [&](HttpRequest request) {
    request.url = ServerUrl() + request.url;
    // The backend client's own limit: a stuck exchange ends as TotalTimeout after it.
    request.totalTimeout = request.stallTimeout = std::chrono::milliseconds(10'000);
    std::optional<HttpResponse> answer;
    http->Send(std::move(request), [&](HttpResponse& r) { answer = std::move(r); });
    EXPECT_TRUE(Until([&] { return answer.has_value(); }));
    return answer.value_or(HttpResponse{});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with " + std::to_string(c.bytes) + " bytes");
    HttpRequest request;
    request.method = c.method;
    request.url = c.path;
    // Spaces alone hold no JSON value, so an answer about the size shows that the size is judged
    // before the content.
    request.body = std::string(c.bytes, ' ');
    request.contentType = "application/json";
    HttpResponse answer = send(std::move(request));
    EXPECT_EQ(answer.status, 413) << answer.Reason();
    EXPECT_EQ(answer.failure, HttpFailure::Status) << answer.Reason();
    // With exceptions off, a body that is not JSON gives a discarded value, which fails the
    // is_object check and gets printed instead of throwing.
    nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << answer.body;
    EXPECT_EQ(body.value("code", 0), kBackendInvalidParameters);
    EXPECT_EQ(body.value("message", ""), "The request body is too large");
  }
  // The refused uploads left the client's connections usable.
  HttpRequest health;
  health.url = "/v1/health";
  EXPECT_EQ(send(health).status, 200);

  // Through the backend client the caller gets the server's code and message.
  using Done = BackendClient::Success;
  using Stored = std::function<void(std::int64_t)>;
  // This text fills the small bound by itself, so any JSON around it pushes the request body over.
  const std::string big(kSmall, 'x');
  // The document is well-formed JSON, and its padding alone is as long as the progress bound, so
  // its size is the reason for the refusal.
  const std::string document = R"({"version": 1, "pad": ")" + std::string(kProgress, 'x') + "\"}";
  // The operations have different success types, so each is wrapped in a function that returns
  // just the failure and one loop can check them all.
  std::vector<std::pair<const char*, std::function<std::optional<BackendError>()>>> calls = {
      {"email sign-in",
       [&] {
         return Run<Done>(
             [&](Done ok, BackendClient::Failure failed) {
               client->LoginWithEmailAddress(big + "@example.com", "secret-1", ok, failed);
             },
             [] {});
       }},
      {"registration",
       [&] {
         return Run<Done>(
             [&](Done ok, BackendClient::Failure failed) {
               client->RegisterUser("ann@example.com", "secret-1", big, ok, failed);
             },
             [] {});
       }},
      {"statistics",
       [&] {
         // Nobody is signed in on this client, yet the size refusal is expected, so the size has
         // to be checked ahead of the sign-in.
         return Run<Done>(
             [&](Done ok, BackendClient::Failure failed) {
               client->UpdatePlayerStatistics({{big, 1}}, ok, failed);
             },
             [] {});
       }},
      {"progress upload",
       [&] {
         return Run<Stored>(
             [&](Stored ok, BackendClient::Failure failed) {
               client->PutProgress(document, 0, ok, failed);
             },
             [](std::int64_t) {});
       }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    std::optional<BackendError> refused = call();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, kBackendInvalidParameters) << refused->Report();
    // The text must be the server's own, passed through unchanged, as in the raw requests above.
    EXPECT_EQ(refused->errorMessage, "The request body is too large");
  }
}

}  // namespace
}  // namespace tintaro::testing
