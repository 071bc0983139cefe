// The HTTP client: GET into memory or into a file, and headers-only requests, driven from the frame
// loop. Used by the content service and, later, by remote images and connectivity checks.
// Main thread only: Poll() runs the transfers and calls every callback on the calling thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro {

struct HttpRequest {
  std::string url;
  // Empty: the body is kept in memory; else it is written to this file (created or truncated).
  std::filesystem::path toFile;
  bool headersOnly = false;
  std::vector<std::string> headers;  // "Name: value"
  int connectTimeoutSeconds = 15;
  // A transfer slower than one byte per second for this long is given up.
  int stallTimeoutSeconds = 30;
};

struct HttpResponse {
  // The HTTP status, or 0 when no response arrived.
  int status = 0;
  // Transport failure (refused, cut off, timed out), empty when the exchange completed.
  std::string error;
  std::string body;  // when kept in memory
  std::int64_t bytesReceived = 0;
  // True for a completed exchange with a 2xx status.
  bool Ok() const { return error.empty() && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  using RequestId = std::uint64_t;
  using Done = std::function<void(HttpResponse&)>;
  // Bytes received so far and the expected total (0 when unknown).
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

  virtual ~HttpClient() = default;

  // Queues a request; `done` is called once from a later Poll() unless the request is cancelled.
  virtual RequestId Send(HttpRequest request, Done done, Progress progress = {}) = 0;
  // Ends a request without calling it back; a partial file is left to the caller.
  virtual void Cancel(RequestId id) = 0;
  // Runs the transfers without blocking and calls back those that ended.
  virtual void Poll() = 0;
  virtual std::size_t ActiveCount() const = 0;
};

// The libcurl backend (platform/curl). Only http and https are allowed, redirects included.
std::unique_ptr<HttpClient> CreateCurlHttpClient();

// Reachability.
// Whether the device has a network: an interface other than loopback that is up, running and has
// an address. Says nothing about whether a particular host answers.
bool DeviceHasNetwork();
// Whether `host` names this machine (localhost, 127.0.0.0/8, ::1), reachable without a network.
bool IsLoopbackHost(std::string_view host);
// The host part of "scheme://user@host:port/path" (IPv6 hosts keep their brackets), or empty.
std::string UrlHost(std::string_view url);

}  // namespace tintaro
