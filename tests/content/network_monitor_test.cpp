// The connectivity monitors: the no-connection indicator against a real probe site on 127.0.0.1
// that goes away and comes back, and the latency log from the in-memory network, from TCP connects
// and from ICMP echoes (in a network namespace of the test's own where the system refuses ping
// sockets).
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "content/network_latency_checker.h"
#include "content/network_signal_monitor.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/network.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::ContentTestServer;

class NetworkMonitorTest : public testing::SceneTest {
 protected:
  NetworkMonitorTest() {
    EXPECT_TRUE(files::WriteFileAtomic(site.Path() / "catalog.json", "{}"));
    engine.Services().http.Set(CreateCurlHttpClient());
  }

  NetworkSignalMonitor& StartMonitor(const std::string& probeUrl) {
    indicator = &Create("no_connection");
    indicator->SetActive(false);
    NetworkSignalMonitor& monitor = Create("monitor").AddComponent<NetworkSignalMonitor>();
    monitor.noConnectionObject = indicator;
    monitor.probeUrl = probeUrl;
    monitor.pauseBetweenChecks = 0;  // back to back, so the test waits for no pause
    monitor.probeTimeout = 5;
    return monitor;
  }

  NetworkLatencyChecker& StartChecker(const std::string& target) {
    NetworkLatencyChecker& checker = Create("latency").AddComponent<NetworkLatencyChecker>();
    checker.targetIP = target;
    return checker;
  }

  // The milliseconds of the first latency line logged, or -1.
  int FirstLatency() {
    for (const std::string& text : log.Texts(LogLevel::Info))
      if (text.rfind("网络延时：", 0) == 0 && text.ends_with("ms"))
        return std::stoi(text.substr(std::string("网络延时：").size()));
    return -1;
  }

  testing::TempFolder site;
  SceneObject* indicator = nullptr;
};

TEST_F(NetworkMonitorTest, AFailingProbeShowsTheIndicatorAndARecoveryHidesIt) {
  auto server = std::make_unique<ContentTestServer>(site.Path());
  const int port = server->Port();
  const std::string probe = server->BaseUrl("/catalog.json");
  NetworkSignalMonitor& monitor = StartMonitor(probe);
  ASSERT_TRUE(StepUntil([&] { return monitor.ChecksDone() >= 1; }));
  EXPECT_FALSE(indicator->ActiveSelf());
  EXPECT_FALSE(monitor.NoConnection());
  EXPECT_GE(server->Requests("catalog.json"), 1);

  // The site answers with an error, then is gone altogether.
  server->FailWith("catalog.json", 503);
  ASSERT_TRUE(StepUntil([&] { return indicator->ActiveSelf(); }));
  EXPECT_EQ(monitor.LastFailure(), "HTTP status 503");
  server.reset();
  ASSERT_TRUE(StepUntil([&] { return monitor.LastFailure() != "HTTP status 503"; }));
  EXPECT_TRUE(indicator->ActiveSelf());
  EXPECT_EQ(log.CountContaining(LogLevel::Warning,
                                "[NetworkSignalMonitor] No connection to " + probe + ": "),
            1);  // when it is lost, not at every check

  // It comes back where it was.
  server = std::make_unique<ContentTestServer>(site.Path(), port);
  ASSERT_EQ(server->Port(), port);
  ASSERT_TRUE(StepUntil([&] { return !indicator->ActiveSelf(); }));
  EXPECT_EQ(monitor.LastFailure(), "");
  EXPECT_EQ(log.Count(LogLevel::Info, "[NetworkSignalMonitor] The connection is back."), 1);
}

TEST_F(NetworkMonitorTest, AnOfflineDeviceShowsTheIndicatorAfterTheFirstFrameAndRequestsNothing) {
  MemoryNetwork& network = engine.Services().network.Emplace<MemoryNetwork>();
  network.SetReachability(NetworkReachability::NotReachable);
  ContentTestServer server(site.Path());
  // A site elsewhere needs the network; one on this machine is probed all the same.
  NetworkSignalMonitor& monitor = StartMonitor("http://content.example.invalid/catalog.json");
  Step();
  EXPECT_TRUE(indicator->ActiveSelf());
  EXPECT_EQ(monitor.LastFailure(), "the device has no network");
  EXPECT_EQ(engine.Services().http->ActiveCount(), 0u);
  Step(30);
  EXPECT_TRUE(indicator->ActiveSelf());
  EXPECT_GE(monitor.ChecksDone(), 2);
  EXPECT_EQ(engine.Services().http->ActiveCount(), 0u);

  monitor.probeUrl = server.BaseUrl("/catalog.json");
  ASSERT_TRUE(StepUntil([&] { return !indicator->ActiveSelf(); }));
  EXPECT_GE(server.Requests("catalog.json"), 1);
}

TEST_F(NetworkMonitorTest, TheLatencyIsLoggedEachIntervalOrAWarningWhenThePingDidNotAnswer) {
  MemoryNetwork& network = engine.Services().network.Emplace<MemoryNetwork>();
  network.AnswerPingsIn(40);
  NetworkLatencyChecker& checker = StartChecker("10.1.2.3");
  Step();
  EXPECT_EQ(network.PingsStarted(), 1);
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
  // Each check, a little over a second after the one before, reports the ping of the interval
  // before and starts the next.
  StepSeconds(2.5);
  EXPECT_EQ(log.Count(LogLevel::Info, "网络延时：40ms"), 2);
  EXPECT_EQ(checker.LastLatency(), 40);
  network.AnswerPingsIn(-1);
  StepSeconds(1);
  EXPECT_EQ(log.Count(LogLevel::Info, "网络延时：40ms"), 3);  // the ping started before
  StepSeconds(2);
  EXPECT_EQ(log.Count(LogLevel::Warning, "无法连接到服务器"), 2);
  EXPECT_EQ(log.Count(LogLevel::Info, "网络延时：40ms"), 3);
  EXPECT_EQ(checker.LastLatency(), -1);
  EXPECT_EQ(network.PingsStarted(), 6);
  EXPECT_EQ(log.Count(LogLevel::Info,
                      "[NetworkLatencyChecker] Measuring the latency to 10.1.2.3 by in-memory."),
            1);
}

TEST_F(NetworkMonitorTest, WithoutIcmpTheLatencyIsTheTimeOfATcpConnect) {
  ContentTestServer server(site.Path());
  SystemNetworkSettings settings;
  settings.icmp = false;
  settings.tcpPort = server.Port();
  engine.Services().network.Set(CreateSystemNetwork(settings));
  StartChecker("127.0.0.1");
  ASSERT_TRUE(StepUntil([&] { return FirstLatency() >= 0; }));
  EXPECT_LT(FirstLatency(), 1000);
  EXPECT_EQ(log.Count(LogLevel::Info,
                      "[NetworkLatencyChecker] Measuring the latency to 127.0.0.1 "
                      "by TCP connect to port " +
                          std::to_string(server.Port()) + "."),
            1);

  // A port nobody listens on does not answer.
  server.Stop();
  log.Clear();
  ASSERT_TRUE(StepUntil([&] { return log.Count(LogLevel::Warning, "无法连接到服务器") >= 2; }));
}

// Inside a user and network namespace of its own the test may allow ping sockets for itself (it is
// root there) and bring its loopback up; the outer test runs this binary there.
constexpr const char* kNamespaceVariable = "TINTARO_PING_NAMESPACE";

bool PrepareNamespace() {
  std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 0";
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
  const bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &request) == 0);
  ::close(s);
  return up;
}

bool PingSocketsAllowed() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (s < 0) return false;
  ::close(s);
  return true;
}

TEST_F(NetworkMonitorTest, WhereTheSystemAllowsPingSocketsTheLatencyIsAnIcmpEcho) {
  if (std::getenv(kNamespaceVariable)) {
    ASSERT_TRUE(PrepareNamespace());
  }
  if (!PingSocketsAllowed()) {
    ASSERT_EQ(std::getenv(kNamespaceVariable), nullptr) << "no ping socket in the namespace";
    std::array<char, 4096> self{};
    ASSERT_GT(::readlink("/proc/self/exe", self.data(), self.size() - 1), 0);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (std::system("unshare -rn true > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "ping sockets are refused here and there are no user and network "
                      "namespaces (unshare -rn) to allow them in";
    testing::TempFolder folder;
    const std::string output = (folder.Path() / "output.txt").string();
    const std::string command = std::string(kNamespaceVariable) + "=1 unshare -rn " + self.data() +
                                " --gtest_filter=" + test->test_suite_name() + "." + test->name() +
                                " > " + output + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // It ran there and passed (a filter that matched nothing would pass too).
    EXPECT_NE(files::ReadFile(output).value_or("").find("[  PASSED  ] 1 test."), std::string::npos)
        << files::ReadFile(output).value_or("");
    return;
  }
  engine.Services().network.Set(CreateSystemNetwork());
  StartChecker("127.0.0.1");
  ASSERT_TRUE(StepUntil([&] { return FirstLatency() >= 0; }));
  EXPECT_LT(FirstLatency(), 1000);
  EXPECT_EQ(log.Count(LogLevel::Info,
                      "[NetworkLatencyChecker] Measuring the latency to 127.0.0.1 by ICMP echo."),
            1);
}

}  // namespace
}  // namespace tintaro
