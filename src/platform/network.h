// The device's network as the connectivity monitors see it: whether it is reachable and which way,
// and round-trip pings to a host. A ping is an ICMP echo through an unprivileged ping socket where
// the system allows one, else the time of a TCP connect to the same host. Used by the connectivity
// components through engine.Services().network. Main thread only; a system ping runs on a thread
// of its own and is read once it is done.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace tintaro {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

// One ping in flight: done once it was answered or gave up.
class Ping {
 public:
  explicit Ping(std::string host) : host_(std::move(host)) {}

  const std::string& Host() const { return host_; }
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // The round trip in whole milliseconds once done; -1 when there was no answer.
  int Time() const { return IsDone() ? time_ : -1; }
  // Why there was no answer (once done), else empty.
  std::string Error() const { return IsDone() ? error_ : std::string(); }

  // For the networks: ends the ping, once. Safe from any thread.
  void Finish(int milliseconds, std::string error = {});

 private:
  std::string host_;
  int time_ = -1;
  std::string error_;
  std::atomic<bool> done_{false};
};

using PingPtr = std::shared_ptr<Ping>;

class Network {
 public:
  virtual ~Network() = default;
  virtual NetworkReachability Reachability() const = 0;
  // Starts a ping to `host` (an IPv4 or IPv6 address or a host name).
  virtual PingPtr StartPing(const std::string& host) = 0;
  // How pings are measured, for the log: "ICMP echo" or "TCP connect to port N".
  virtual std::string PingMethod() const = 0;
};

struct SystemNetworkSettings {
  // ICMP echo when the system allows unprivileged ping sockets; false: always TCP connects.
  bool icmp = true;
  // The port a TCP connect goes to when ICMP is not used.
  int tcpPort = 443;
  // A ping without an answer for this long ends with no answer.
  int timeoutMilliseconds = 2000;
};

// The device's reachability from its interfaces that are up and have an address, loopback aside:
// a cellular modem's ("wwan", "ppp", "rmnet", "ccmni") counts as the carrier's network, any other
// as a local area network (which wins when both are there).
NetworkReachability DeviceReachability();

// DeviceReachability(), and pings over real sockets.
std::unique_ptr<Network> CreateSystemNetwork(SystemNetworkSettings settings = {});

// The in-memory twin for tests: a reachability set by the test, and pings answered at once with a
// set time (or never, or failed).
class MemoryNetwork final : public Network {
 public:
  NetworkReachability Reachability() const override { return reachability_; }
  PingPtr StartPing(const std::string& host) override;
  std::string PingMethod() const override { return "in-memory"; }

  void SetReachability(NetworkReachability reachability) { reachability_ = reachability; }
  // Pings started from now answer after `milliseconds`; negative: they never answer.
  void AnswerPingsIn(int milliseconds) { answerIn_ = milliseconds; }
  int PingsStarted() const { return pingsStarted_; }

 private:
  NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
  int answerIn_ = 1;
  int pingsStarted_ = 0;
};

}  // namespace tintaro
