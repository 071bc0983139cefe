// The game backend client over the shared HTTP client: one callback per operation, the server's
// codes passed through, and failures of ours for no server or a server that is not the backend.
#include "platform/backend.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "account_fixture.h"

namespace tintaro::testing {
namespace {

class BackendClientTest : public AccountTest {
 protected:
  // Runs `call` with callbacks that count; waits for the answer and checks exactly one came.
  template <class Ok>
  std::optional<BackendError> Run(const std::function<void(Ok, BackendClient::Failure)>& call,
                                  Ok ok) {
    int calls = 0;
    std::optional<BackendError> failure;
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
    Settle();
    EXPECT_EQ(calls, 1);
    return failure;
  }
};

TEST_F(BackendClientTest, EachOperationAnswersOnceAndTheLeaderboardComesBackRanked) {
  Server().SetStatistic(Server().Register("bob@example.com", "secret-1", "Bob"), "HightScore", 90);
  using Done = BackendClient::Success;
  EXPECT_FALSE(Run<Done>(
      [&](Done ok, BackendClient::Failure failed) {
        client->RegisterUser("ann@example.com", "secret-1", "Ann", ok, failed);
      },
      [] {}));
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
  EXPECT_EQ(board.entries[1].rank, 2);
  ASSERT_TRUE(board.self);
  EXPECT_EQ(board.self->value, 40);
  EXPECT_FALSE(Run<Done>(
      [&](Done ok, BackendClient::Failure failed) { client->Logout(ok, failed); }, [] {}));
  EXPECT_FALSE(client->IsSignedIn());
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
  other.set_keep_alive_max_count(1);
  int port = other.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { other.listen_after_bind(); });
  struct Case {
    std::string url;
    int code;
  } cases[] = {{"http://127.0.0.1:1", kBackendUnreachable},
               {"http://127.0.0.1:" + std::to_string(port), kBackendBadAnswer}};
  using Info = std::function<void(const BackendAccountInfo&)>;
  for (const Case& c : cases) {
    client->SetServerUrl(c.url);
    std::optional<BackendError> failure = Run<Info>(
        [&](Info ok, BackendClient::Failure failed) { client->GetAccountInfo(ok, failed); },
        [](const BackendAccountInfo&) {});
    ASSERT_TRUE(failure) << c.url;
    EXPECT_EQ(failure->error, c.code) << failure->Report();
    EXPECT_FALSE(failure->errorMessage.empty());
  }
  other.stop();
  thread.join();
}

}  // namespace
}  // namespace tintaro::testing
