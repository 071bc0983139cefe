// The curl client against a real cpp-httplib server on 127.0.0.1, including servers that misbehave:
// cut-off, stalled, trickling, endless and lying bodies.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/files.h"
#include "platform/http.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using namespace std::chrono_literals;

// Runs a server on its own thread with one route for each behaviour the client has to cope with.
// The handlers run on the server's threads and capture this object, so the destructor has to end
// them before the members go away.
class HttpTestServer {
 public:
  HttpTestServer() {
    // Answers with what arrived, one labelled line for each item, so that a test can search for
    // "auth=" or "type=". The body comes last because it may hold line breaks of its own. The
    // fixed headers serve the header tests.
    auto echo = [](const httplib::Request& request, httplib::Response& response) {
      std::string text = request.method + " " + request.path + "\n";
      text += "auth=" + request.get_header_value("Authorization") + "\n";
      text += "type=" + request.get_header_value("Content-Type") + "\n";
      text += "x=" + request.get_header_value("X-Test") + "\n";
      text += "body=" + request.body;
      response.set_header("ETag", "\"v1\"");
      response.set_header("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
      response.set_header("Retry-After", "120");
      response.set_content(text, "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Put("/echo", echo);
    server_.Delete("/echo", echo);
    server_.Get("/status/500", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("broken", "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/echo");
    });
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/loop");
    });
    // The number in the path is the size of the answer: "/bytes/5000" gives 5000 letters with a
    // matching Content-Length.
    server_.Get("/bytes/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::string(std::stoul(request.matches[1]), 'b'),
                           "application/octet-stream");
    });
    // Announces 1000 bytes, sends 100, drops the connection.
    server_.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(1000, "application/octet-stream",
                                    [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      // The first call has offset 0 and writes 100 bytes; the
                                      // second has offset 100 and returns false, which makes the
                                      // server drop the connection with 900 bytes still owed.
                                      if (offset >= 100) return false;
                                      sink.write(std::string(100, 'c').data(), 100);
                                      return true;
                                    });
    });
    // Announces a terabyte.
    server_.Get("/huge", [this](const httplib::Request&, httplib::Response& response) {
      // 2^40 is 1099511627776, the number a test looks for in the failure text. The body is never
      // held in memory, as the provider writes the same chunk again and again.
      response.set_content_provider(std::size_t{1} << 40, "application/octet-stream",
                                    [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      // Returning false ends the response; without this check the
                                      // provider would go on for as long as the client kept
                                      // reading while the server tries to stop.
                                      if (stopping_) return false;
                                      sink.write(chunk_.data(), chunk_.size());
                                      return true;
                                    });
    });
    // Chunked, never ends.
    server_.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [this](std::size_t, httplib::DataSink& sink) {
                                              if (stopping_) return false;
                                              sink.write(chunk_.data(), chunk_.size());
                                              return true;
                                            });
    });
    // Headers, then nothing.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [this](std::size_t offset, httplib::DataSink& sink) {
                                              // One byte goes out first, so the stall comes in the
                                              // middle of a body and the client reports "got 1
                                              // bytes".
                                              if (offset == 0) {
                                                sink.write("s", 1);
                                                return true;
                                              }
                                              Sleep(10s);
                                              return false;
                                            });
    });
    // A byte every 50 ms: alive, but far too slow.
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [this](std::size_t, httplib::DataSink& sink) {
                                              Sleep(50ms);
                                              // Looked at after the sleep because Sleep returns
                                              // early when the server stops.
                                              if (stopping_) return false;
                                              sink.write("t", 1);
                                              return true;
                                            });
    });
    // Filled before the listener starts and only read afterwards, so the handlers can share it
    // without a lock.
    chunk_.assign(64 * 1024, 'e');
    // The system picks a free port, so several servers can live side by side. Binding comes before
    // the thread starts, so the port is known by the time Url is called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Started last, when the routes and the chunk are in place. The loop below waits at most 200 x
    // 5 ms, one second, for the server to run.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // 0.11 has no wait_until_ready: wait for the listener.
    for (int i = 0; i < 200 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(5ms);
  }
  ~HttpTestServer() {
    // The order matters: the flag lets sleeping and endless handlers return, stop ends the
    // listener, and join waits for the thread. Destroying a thread that is still joinable would
    // end the program.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Sleeps in small steps so that stopping the server never waits for a whole stall.
  void Sleep(std::chrono::milliseconds total) {
    for (auto slept = 0ms; slept < total && !stopping_; slept += 10ms)
      std::this_thread::sleep_for(10ms);
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Atomic because the destructor sets it on the test's thread while handlers read it on the
  // server's threads.
  std::atomic<bool> stopping_{false};
  std::string chunk_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // Sends and polls as a frame loop would, until the answer arrives (or 20 s pass, a failure).
  HttpResponse Fetch(HttpRequest request, HttpClient::Progress progress = {}) {
    std::optional<HttpResponse> answer;
    // The callback gets the response by non-const reference, so it can move the body out instead
    // of copying it.
    client_->Send(
        std::move(request), [&](HttpResponse& response) { answer = std::move(response); },
        std::move(progress));
    PollUntil([&] { return answer.has_value(); });
    EXPECT_TRUE(answer) << "no answer";
    // An empty response replaces a missing answer, so the caller never reads an empty optional;
    // the failure is already recorded above.
    return answer ? *answer : HttpResponse{};
  }
  template <typename Pred>
  void PollUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The condition is tested before each Poll, so no further callbacks run once it holds.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      client_->Poll();
      std::this_thread::sleep_for(2ms);
    }
  }
  HttpRequest Request(const std::string& path, HttpMethod method = HttpMethod::Get) {
    HttpRequest request;
    request.method = method;
    request.url = server_.Url(path);
    return request;
  }

  // Declared before the client and so destroyed after it: the client goes away while its server is
  // still running.
  HttpTestServer server_;
  std::unique_ptr<HttpClient> client_ = CreateCurlHttpClient();
};

TEST_F(HttpClientTest, EachMethodSendsItsBodyTypeAndHeaders) {
  struct Case {
    HttpMethod method;
    std::string body;
    std::string expectedBody;
  };
  const Case cases[] = {
      {HttpMethod::Get, "", "body="},
      {HttpMethod::Post, "{\"a\":1}", "body={\"a\":1}"},
      {HttpMethod::Put, "put me", "body=put me"},
      {HttpMethod::Delete, "", "body="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(HttpMethodName(c.method)));
    HttpRequest request = Request("/echo", c.method);
    request.body = c.body;
    // Only requests with a body state a content type, which is why the type line is checked for
    // those alone.
    if (!c.body.empty()) request.contentType = "application/json";
    request.bearerToken = "tok123";
    request.headers.push_back("X-Test: yes");
    HttpResponse response = Fetch(std::move(request));
    ASSERT_TRUE(response.Ok()) << response.Reason();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.failure, HttpFailure::None);
    // The first line of the echo is the method as it was sent, such as "PUT /echo", so this checks
    // the verb on the wire and not just the enum.
    EXPECT_NE(response.body.find(std::string(HttpMethodName(c.method)) + " /echo"),
              std::string::npos);
    EXPECT_NE(response.body.find("auth=Bearer tok123"), std::string::npos);
    EXPECT_NE(response.body.find("x=yes"), std::string::npos);
    EXPECT_NE(response.body.find(c.expectedBody), std::string::npos) << response.body;
    if (!c.body.empty()) {
      EXPECT_NE(response.body.find("type=application/json"), std::string::npos);
    }
  }
}

TEST_F(HttpClientTest, HeadGetsTheHeadersWithoutTheBody) {
  // The server answers HEAD through its GET route, so the headers announce 5000 bytes that never
  // follow. The client must not take the missing body for a cut-off one.
  HttpResponse response = Fetch(Request("/bytes/5000", HttpMethod::Head));
  ASSERT_TRUE(response.Ok()) << response.Reason();
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(response.ContentLength(), 5000);
}

TEST_F(HttpClientTest, ResponseHeadersAreReadByNameInAnyCase) {
  HttpResponse response = Fetch(Request("/echo"));
  ASSERT_TRUE(response.Ok());
  // The quotes are part of an ETag's value and are kept.
  EXPECT_EQ(response.ETag(), "\"v1\"");
  EXPECT_EQ(response.Header("etag"), "\"v1\"");
  EXPECT_EQ(response.LastModified(), "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_EQ(response.RetryAfterSeconds(), 120);
  EXPECT_EQ(response.ContentLength(), static_cast<std::int64_t>(response.body.size()));
  // A header that was not sent gives no value, which callers can tell apart from one that was sent
  // empty.
  EXPECT_FALSE(response.Header("X-Missing"));
}

TEST(HttpResponse, RetryAfterReadsSecondsAndDates) {
  HttpResponse response;
  // A fixed present makes the date forms testable without the real clock.
  const auto now = std::chrono::system_clock::from_time_t(1445412480);  // 2015-10-21 07:28:00
  EXPECT_FALSE(response.RetryAfterSeconds(now));
  response.headers = {{"Retry-After", "Wed, 21 Oct 2015 07:29:30 GMT"}};
  // 07:29:30 less 07:28:00 is 90 seconds.
  EXPECT_EQ(response.RetryAfterSeconds(now), 90);
  response.headers = {{"Retry-After", "Wed, 21 Oct 2015 07:00:00 GMT"}};
  // A date 28 minutes in the past gives 0 and not -1680, so a caller can use the result as a
  // waiting time.
  EXPECT_EQ(response.RetryAfterSeconds(now), 0);
  response.headers = {{"Retry-After", "soon"}};
  // Text that is neither a number nor a date counts as if the header were missing.
  EXPECT_FALSE(response.RetryAfterSeconds(now));
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndEndlessOnesFail) {
  HttpResponse response = Fetch(Request("/redirect"));
  ASSERT_TRUE(response.Ok()) << response.Reason();
  EXPECT_NE(response.body.find("GET /echo"), std::string::npos);
  // The address is the one that finally answered, with the server's relative "/echo" made
  // absolute.
  EXPECT_EQ(response.effectiveUrl, server_.Url("/echo"));

  HttpResponse loop = Fetch(Request("/loop"));
  EXPECT_FALSE(loop.Ok());
  // A redirect loop counts as a transport failure and not as a status, since no final answer was
  // ever reached.
  EXPECT_EQ(loop.failure, HttpFailure::Transport);
  EXPECT_NE(loop.Reason().find("redirect"), std::string::npos) << loop.Reason();
}

TEST_F(HttpClientTest, ServerErrorIsAFailedStatusWithItsBody) {
  HttpResponse response = Fetch(Request("/status/500"));
  EXPECT_FALSE(response.Ok());
  EXPECT_EQ(response.status, 500);
  // The exchange itself went through, so the failure is Status and the body is kept for the caller
  // to read.
  EXPECT_EQ(response.failure, HttpFailure::Status);
  EXPECT_EQ(response.Reason(), "HTTP status 500");
  EXPECT_EQ(response.body, "broken");
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithATransportReason) {
  HttpRequest request;
  {
    // This second server exists only to obtain a port that was just in use. It is gone at the end
    // of the block, so nothing listens on that port when the request is sent.
    HttpTestServer gone;
    request.url = gone.Url("/echo");
  }
  HttpResponse response = Fetch(std::move(request));
  EXPECT_FALSE(response.Ok());
  // Status 0 means that no HTTP answer arrived at all.
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.failure, HttpFailure::Transport);
  EXPECT_FALSE(response.Reason().empty());
}

// Every way a body can go wrong ends in a failure that says how, within its limit.
TEST_F(HttpClientTest, MisbehavingBodiesFailWithTheirReason) {
  // An expected size of -1 means that the caller does not know it. The reason is only a part of
  // the full text, so the wording around it may change.
  struct Case {
    const char* name;
    std::string path;
    std::int64_t maxBody;
    std::int64_t expected;
    HttpFailure failure;
    std::string reason;
  };
  // The cases fail at different moments. A Content-Length over the cap or unlike the expected size
  // fails on the announcement, while "/endless" is chunked and announces nothing, so only counting
  // the bytes can stop it. "/cut" announces its size truthfully and fails only when the connection
  // ends early.
  const Case cases[] = {
      {"cut off", "/cut", kDefaultMaxHttpBodyBytes, -1, HttpFailure::SizeMismatch,
       "cut off: got 100 bytes of 1000"},
      {"cut off, size known", "/cut", kDefaultMaxHttpBodyBytes, 1000, HttpFailure::SizeMismatch,
       "got 100 bytes of 1000"},
      {"over the memory cap", "/bytes/5000", 4096, -1, HttpFailure::TooLarge,
       "announces 5000 bytes, over the limit of 4096"},
      {"lying about a terabyte", "/huge", 1 << 20, -1, HttpFailure::TooLarge,
       "announces 1099511627776 bytes"},
      {"announcing another size than expected", "/bytes/5000", kDefaultMaxHttpBodyBytes, 4000,
       HttpFailure::SizeMismatch, "announces 5000 bytes, expected 4000"},
      {"endless", "/endless", 1 << 20, -1, HttpFailure::TooLarge,
       "the body passes the limit of 1048576 bytes"},
      {"endless, size known", "/endless", kDefaultMaxHttpBodyBytes, 100000,
       HttpFailure::SizeMismatch, "got more than the expected 100000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = Request(c.path);
    request.maxBodyBytes = c.maxBody;
    request.expectedBytes = c.expected;
    HttpResponse response = Fetch(std::move(request));
    EXPECT_FALSE(response.Ok());
    EXPECT_EQ(response.failure, c.failure);
    EXPECT_NE(response.Reason().find(c.reason), std::string::npos) << response.Reason();
    // The cap holds for failed bodies too. For "/endless" 1048576 bytes are exactly 16 of the
    // server's chunks, so the 17th is the first to pass it.
    EXPECT_LE(static_cast<std::int64_t>(response.body.size()), c.maxBody);
  }
}

TEST_F(HttpClientTest, FileDownloadStopsAtItsCapAndKeepsNoMoreOnDisk) {
  testing::TempFolder folder;
  HttpRequest request = Request("/endless");
  request.toFile = folder.Path() / "endless.part";
  // Not a multiple of the server's 65536-byte chunk: four make 262144 and a fifth would reach
  // 327680, so the limit falls inside a chunk.
  request.expectedBytes = 300000;
  HttpResponse response = Fetch(std::move(request));
  EXPECT_EQ(response.failure, HttpFailure::SizeMismatch);
  // The partial file stays on disk after the failure; file_size would throw if it were gone.
  EXPECT_LE(std::filesystem::file_size(folder.Path() / "endless.part"), 300000u);
  // A body that goes to a file is not held in memory as well.
  EXPECT_TRUE(response.body.empty());

  HttpRequest whole = Request("/bytes/70000");
  whole.toFile = folder.Path() / "whole";
  whole.expectedBytes = 70000;
  std::int64_t lastReceived = 0, lastTotal = 0;
  HttpResponse ok = Fetch(std::move(whole), [&](std::int64_t received, std::int64_t total) {
    lastReceived = received;
    lastTotal = total;
  });
  ASSERT_TRUE(ok.Ok()) << ok.Reason();
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "whole"), 70000u);
  EXPECT_EQ(lastTotal, 70000);
  // Asks only that some progress was reported, not that the last call names the full size.
  EXPECT_GT(lastReceived, 0);
}

TEST_F(HttpClientTest, StalledServerIsGivenUpAfterTheStallTimeOut) {
  HttpRequest request = Request("/stall");
  // Far below the 10 s for which the server goes silent, so the client has to give up first.
  request.stallTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  HttpResponse response = Fetch(std::move(request));
  EXPECT_EQ(response.failure, HttpFailure::Stalled);
  EXPECT_NE(response.Reason().find("stalled: nothing arrived for 0.3 s, got 1 bytes"),
            std::string::npos)
      << response.Reason();
  // Given up at the stall limit, not at the server's 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

TEST_F(HttpClientTest, TricklingServerFailsTheMinimumSpeed) {
  HttpRequest request = Request("/trickle");
  // The server sends a byte every 50 ms, at most 20 bytes per second. In the window of 400 ms that
  // is about 8 bytes where 400 are asked for, yet the connection is never silent long enough to
  // look dead.
  request.minBytesPerSecond = 1000;
  request.speedWindow = 400ms;
  HttpResponse response = Fetch(std::move(request));
  EXPECT_EQ(response.failure, HttpFailure::TooSlow);
  EXPECT_NE(response.Reason().find("too slow: "), std::string::npos) << response.Reason();
  EXPECT_NE(response.Reason().find("below 1000 bytes/s"), std::string::npos);
}

TEST_F(HttpClientTest, TotalTimeOutEndsAnExchangeThatKeepsMoving) {
  HttpRequest request = Request("/trickle");
  // With a minimum of 0 no speed is too low, so the total time is what ends this exchange.
  request.minBytesPerSecond = 0;
  request.totalTimeout = 300ms;
  HttpResponse response = Fetch(std::move(request));
  EXPECT_EQ(response.failure, HttpFailure::TotalTimeout);
  EXPECT_NE(response.Reason().find("not done within 0.3 s"), std::string::npos)
      << response.Reason();
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
  int calls = 0;
  // One request that would hang and one that would soon be answered, both cancelled before the
  // first Poll.
  HttpClient::RequestId slow = client_->Send(Request("/stall"), [&](HttpResponse&) { ++calls; });
  HttpClient::RequestId quick = client_->Send(Request("/echo"), [&](HttpResponse&) { ++calls; });
  client_->Cancel(slow);
  client_->Cancel(quick);
  // Cancelled requests stop counting at once, without a Poll in between.
  EXPECT_EQ(client_->ActiveCount(), 0u);
  // About 40 ms of polling gives the quick answer time to arrive, had its request lived on.
  for (int i = 0; i < 20; ++i) {
    client_->Poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(calls, 0);
}

TEST(NullHttpClient, FailsEveryRequestInTheNextPollWithItsReason) {
  std::unique_ptr<HttpClient> client = CreateNullHttpClient("offline");
  std::optional<HttpResponse> answer;
  client->Send({}, [&](HttpResponse& response) { answer = response; });
  // The failure is never reported from inside Send, so a caller can store the returned id before
  // its callback runs.
  EXPECT_FALSE(answer);
  client->Poll();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->failure, HttpFailure::Transport);
  EXPECT_EQ(answer->Reason(), "offline");

  // A callback may cancel another request that ended in the same Poll.
  HttpClient::RequestId second = 0;
  int secondCalls = 0;
  // The callback captures the id by reference and reads it during Poll, after the next line has
  // set it.
  client->Send({}, [&](HttpResponse&) { client->Cancel(second); });
  second = client->Send({}, [&](HttpResponse&) { ++secondCalls; });
  // Both requests end in this one Poll. The first callback cancels the second, whose callback must
  // then be skipped although its failure was already due.
  client->Poll();
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(client->ActiveCount(), 0u);
}

}  // namespace
}  // namespace tintaro
