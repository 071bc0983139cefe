// The HTTP client shared by everything that talks to a server (content host, game backend, remote
// pictures, connectivity checks): GET, HEAD, POST, PUT and DELETE with bodies and headers, answers
// kept in memory or written to a file, with time-outs, a minimum speed and size caps on everything
// it receives, so a hostile or broken server costs bounded time, memory and disk.
// Main thread only: Poll() (once per frame) runs the transfers and calls every callback on the
// calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintaro {

enum class HttpMethod { Get, Head, Post, Put, Delete };

// Default cap of a body kept in memory; callers that expect more say so.
inline constexpr std::int64_t kDefaultMaxHttpBodyBytes = 16 * 1024 * 1024;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  // Sent as "Authorization: Bearer <token>" when set; never logged. libcurl drops it when a
  // redirect leads to another host.
  std::string bearerToken;
  // Request body (POST, PUT, DELETE) and its type ("application/json").
  std::string body;
  std::string contentType;

  // Empty: the answer's body is kept in memory; else it is written to this file (created or
  // truncated). A failed transfer leaves the file to the caller.
  std::filesystem::path toFile;

  // Limits. Every failure they cause is reported with its reason (HttpResponse::failure, error).
  std::chrono::milliseconds connectTimeout{15'000};
  // No byte received or sent for this long.
  std::chrono::milliseconds stallTimeout{30'000};
  // The whole exchange, redirects included; 0: none.
  std::chrono::milliseconds totalTimeout{120'000};
  // Fewer than minBytesPerSecond × speedWindow bytes in any window once the first window has
  // passed: a server that trickles fails. 0: no minimum.
  std::int64_t minBytesPerSecond = 256;
  std::chrono::milliseconds speedWindow{20'000};
  // The largest body accepted, in memory or in the file; a longer one (announced or sent) fails.
  std::int64_t maxBodyBytes = kDefaultMaxHttpBodyBytes;
  // When known (a catalogue entry's size): the exact length of a 2xx body. A different announced
  // length fails at once, more bytes stop the transfer, fewer fail as "got N bytes of M".
  std::int64_t expectedBytes = -1;
};

// Why a request failed.
enum class HttpFailure {
  None,
  Transport,       // refused, unresolved, reset, TLS ...
  ConnectTimeout,  // no connection within connectTimeout
  Stalled,         // nothing moved for stallTimeout
  TooSlow,         // below minBytesPerSecond over speedWindow
  TotalTimeout,    // longer than totalTimeout
  TooLarge,        // the body passed maxBodyBytes
  SizeMismatch,    // the body's length is not expectedBytes, or a cut-off body
  File,            // the file cannot be created or written
  Status,          // the exchange completed with a status outside 2xx
};

struct HttpResponse {
  // The HTTP status of the last response (after redirects), or 0 when none arrived.
  int status = 0;
  HttpFailure failure = HttpFailure::None;
  // Transport or limit failure, empty when the exchange completed (whatever its status).
  std::string error;
  std::string body;  // when kept in memory
  std::int64_t bytesReceived = 0;
  // Headers of the last response, names as sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string effectiveUrl;  // after redirects

  // A completed exchange with a 2xx status.
  bool Ok() const { return error.empty() && status >= 200 && status < 300; }
  // Why it is not Ok(): the transport or limit error, else "HTTP status N"; empty when Ok().
  std::string Reason() const;

  // Headers by name, case-insensitively; the first of that name.
  std::optional<std::string> Header(std::string_view name) const;
  std::optional<std::string> ETag() const { return Header("ETag"); }
  std::optional<std::string> LastModified() const { return Header("Last-Modified"); }
  // The announced body length, or -1.
  std::int64_t ContentLength() const;
  // Retry-After as seconds from `now` (delta seconds or an HTTP date), or nothing when absent
  // or unreadable. A date in the past gives 0.
  std::optional<std::int64_t> RetryAfterSeconds(
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
};

class HttpClient {
 public:
  using RequestId = std::uint64_t;
  using Done = std::function<void(HttpResponse&)>;
  // Bytes received so far and the expected total (0 when unknown).
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

  virtual ~HttpClient() = default;

  // Queues a request; `done` is called exactly once from a later Poll() unless the request is
  // cancelled first. Never calls back from inside Send.
  virtual RequestId Send(HttpRequest request, Done done, Progress progress = {}) = 0;
  // Ends a request without calling it back; a partial file is left to the caller. Unknown or
  // finished ids do nothing.
  virtual void Cancel(RequestId id) = 0;
  // Runs the transfers without blocking and calls back those that ended. Callbacks may Send and
  // Cancel.
  virtual void Poll() = 0;
  virtual std::size_t ActiveCount() const = 0;
};

// The libcurl backend (platform/curl). Only http and https are allowed, redirects included (at
// most 5).
std::unique_ptr<HttpClient> CreateCurlHttpClient();
// The null twin: every request fails in the next Poll() with `reason` (HttpFailure::Transport).
std::unique_ptr<HttpClient> CreateNullHttpClient(std::string reason = "no network in this build");

// The name of a method as sent ("GET").
std::string_view HttpMethodName(HttpMethod method);

// Reachability.
// Whether the device has a network: an interface other than loopback that is up, running and has
// an address. Says nothing about whether a particular host answers.
bool DeviceHasNetwork();
// Whether `host` names this machine (localhost, 127.0.0.0/8, ::1), reachable without a network.
bool IsLoopbackHost(std::string_view host);
// The host part of "scheme://user@host:port/path" (IPv6 hosts keep their brackets), or empty.
std::string UrlHost(std::string_view url);

}  // namespace tintaro
