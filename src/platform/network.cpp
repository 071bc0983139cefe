#include "platform/network.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace tintaro {

void Ping::Finish(int milliseconds, std::string error) {
  if (IsDone()) return;
  // The error text decides the outcome, not the number: Finish(-5) records 0 ms, while Finish(20,
  // "lost") records -1.
  time_ = error.empty() ? std::max(0, milliseconds) : -1;
  error_ = std::move(error);
  // Stored last with release order, pairing with the acquire load in IsDone: a thread that sees
  // done also sees the time and error written above. Setting it earlier would let a reader pick up
  // half a result.
  done_.store(true, std::memory_order_release);
}

// The ping is already done when it is returned, except with a negative answer time, which leaves
// it pending for good. Unreachability is checked first and wins over the answer time; the counter
// includes those pings too.
PingPtr MemoryNetwork::StartPing(const std::string& host) {
  auto ping = std::make_shared<Ping>(host);
  ++pingsStarted_;
  if (reachability_ == NetworkReachability::NotReachable)
    ping->Finish(-1, "not reachable");
  else if (answerIn_ >= 0)
    ping->Finish(answerIn_);
  return ping;
}

namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor when it goes.
struct Socket {
  int fd = -1;
  explicit Socket(int f) : fd(f) {}
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor number twice, and by then the number may belong to
  // another ping's socket.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
};

int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each turn, so a wait interrupted by a signal goes on with the remaining
    // time instead of the full one.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll takes a negative time-out as "wait for ever", so a passed deadline has to end here.
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    // poll also reports error conditions this way, so true means "something happened", not
    // success; callers look at the socket afterwards.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// The host's addresses; empty with `error` set when it does not resolve.
std::vector<sockaddr_storage> Resolve(const std::string& host, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Only the addresses are used, even for ICMP; naming one socket type keeps getaddrinfo from
  // listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string name = host;
  // IPv6 literals may arrive as in a URL, "[::1]", but getaddrinfo wants the bare "::1".
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
  std::vector<sockaddr_storage> out;
  if (status != 0) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(status);
    return out;
  }
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, a->ai_addrlen);
    out.push_back(address);
  }
  ::freeaddrinfo(list);
  // IPv4 first: it is what a ping to a named host usually means.
  std::stable_sort(out.begin(), out.end(),
                   [](const sockaddr_storage& a, const sockaddr_storage& b) {
                     // True only for IPv4 before IPv6, so the stable sort keeps the resolver's
                     // order within a family: v6a, v4a, v6b, v4b becomes v4a, v4b, v6a, v6b.
                     return a.ss_family == AF_INET && b.ss_family != AF_INET;
                   });
  return out;
}

socklen_t LengthOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

// One ICMP echo through a ping socket (the kernel fills in the identifier and the checksum).
void IcmpEcho(Ping& ping, sockaddr_storage address, Clock::time_point deadline,
              std::uint16_t sequence) {
  const bool v4 = address.ss_family == AF_INET;
  Socket s(::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC,
                    v4 ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6)));
  if (s.fd < 0) return ping.Finish(-1, std::string("no ping socket: ") + std::strerror(errno));
  // An 8-byte ICMP header followed by 8 bytes of payload.
  unsigned char packet[16] = {};
  packet[0] = v4 ? 8 : 128;  // echo request
  // The sequence number travels high byte first: 258 is sent as 1, 2 and put together again from
  // the same two bytes of the reply.
  packet[6] = static_cast<unsigned char>(sequence >> 8);
  packet[7] = static_cast<unsigned char>(sequence & 0xFF);
  std::memcpy(packet + 8, "tintaro!", 8);
  const Clock::time_point start = Clock::now();
  if (::sendto(s.fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&address),
               LengthOf(address)) < 0)
    return ping.Finish(-1, std::string("cannot send the echo: ") + std::strerror(errno));
  unsigned char reply[1500];
  while (WaitFor(s.fd, POLLIN, deadline)) {
    const ssize_t n = ::recv(s.fd, reply, sizeof reply, 0);
    // Too short for an ICMP header, or a failed receive (-1); either way the wait goes on until
    // the deadline.
    if (n < 8) continue;
    // A ping socket delivers the ICMP message without an IP header, so the type is the first byte:
    // 0 for an IPv4 echo reply, 129 for IPv6.
    const bool echoReply = reply[0] == (v4 ? 0 : 129);
    const std::uint16_t got = static_cast<std::uint16_t>((reply[6] << 8) | reply[7]);
    if (echoReply && got == sequence) return ping.Finish(MillisecondsSince(start));
  }
  ping.Finish(-1, "no echo reply in time");
}

// The time a TCP connection to `port` takes to open; a refused or silent port is no answer.
void TcpConnect(Ping& ping, sockaddr_storage address, int port, Clock::time_point deadline) {
  if (address.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<std::uint16_t>(port));
  else
    reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<std::uint16_t>(port));
  // Non-blocking, so that connect returns at once and the deadline, not the system's own connect
  // time-out, limits the wait.
  Socket s(::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.fd < 0) return ping.Finish(-1, std::string("no socket: ") + std::strerror(errno));
  const Clock::time_point start = Clock::now();
  if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), LengthOf(address)) == 0)
    return ping.Finish(MillisecondsSince(start));
  if (errno != EINPROGRESS)
    return ping.Finish(-1, std::string("cannot connect: ") + std::strerror(errno));
  if (!WaitFor(s.fd, POLLOUT, deadline)) return ping.Finish(-1, "no answer in time");
  // The socket becomes writable when the connection fails as well as when it opens; SO_ERROR tells
  // the two apart.
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error != 0) return ping.Finish(-1, std::string("cannot connect: ") + std::strerror(error));
  ping.Finish(MillisecondsSince(start));
}

class SystemNetwork final : public Network {
 public:
  explicit SystemNetwork(SystemNetworkSettings settings) : settings_(settings) {
    // Whether this system hands unprivileged ping sockets to our group
    // (net.ipv4.ping_group_range); asked once, so the log can say how pings are measured.
    if (settings_.icmp) {
      Socket probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
      icmp_ = probe.fd >= 0;
      // Read while the probe is still in scope. The text stays empty when the settings turn ICMP
      // off, and PingMethod then gives no refusal.
      if (!icmp_) icmpRefusal_ = std::strerror(errno);
    }
  }

  ~SystemNetwork() override {
    // Destroying a std::thread that is still joinable ends the program, so each one is joined,
    // finished or not.
    for (std::thread& thread : threads_)
      thread.join();
  }

  NetworkReachability Reachability() const override { return DeviceReachability(); }

  PingPtr StartPing(const std::string& host) override {
    Reap();
    auto ping = std::make_shared<Ping>(host);
    const bool icmp = icmp_;
    const int port = settings_.tcpPort;
    // Set before the thread starts, so name resolution uses up part of the time-out; the reported
    // round trip is timed only from the send or connect.
    const auto deadline = Clock::now() + std::chrono::milliseconds(settings_.timeoutMilliseconds);
    // Wraps within 16 bits, the width of the ICMP field: after 65535 comes 0.
    const auto sequence = static_cast<std::uint16_t>(++sequence_);
    // Captures copies and no `this`. The shared pointer keeps the ping alive even if the caller
    // drops its own.
    threads_.emplace_back([ping, icmp, port, deadline, sequence] {
      std::string error;
      std::vector<sockaddr_storage> addresses = Resolve(ping->Host(), error);
      if (addresses.empty()) return ping->Finish(-1, error);
      if (icmp)
        IcmpEcho(*ping, addresses.front(), deadline, sequence);
      else
        TcpConnect(*ping, addresses.front(), port, deadline);
    });
    pings_.push_back(ping);
    return ping;
  }

  std::string PingMethod() const override {
    if (icmp_) return "ICMP echo";
    std::string method = "TCP connect to port " + std::to_string(settings_.tcpPort);
    if (!icmpRefusal_.empty())
      method += " (no unprivileged ICMP socket here: " + icmpRefusal_ + ")";
    return method;
  }

 private:
  // Joins the threads of pings that are done (their thread returns right after finishing).
  void Reap() {
    for (std::size_t i = 0; i < threads_.size();) {
      // The index moves on only past a running ping. After an erase the next entry slides into the
      // same place, so advancing there would skip it.
      if (!pings_[i]->IsDone()) {
        ++i;
        continue;
      }
      threads_[i].join();
      threads_.erase(threads_.begin() + static_cast<std::ptrdiff_t>(i));
      pings_.erase(pings_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  SystemNetworkSettings settings_;
  bool icmp_ = false;
  std::string icmpRefusal_;
  unsigned sequence_ = 0;
  std::vector<std::thread> threads_;
  std::vector<PingPtr> pings_;  // the ping of each thread, same index
};

}  // namespace

std::unique_ptr<Network> CreateSystemNetwork(SystemNetworkSettings settings) {
  return std::make_unique<SystemNetwork>(settings);
}

}  // namespace tintaro
