// The HTTP JSON face of the account service: versioned routes under /v1, bounded bodies, and the
// same {"code", "error", "message"} answer for every failure (429 with Retry-After for 1199).
// The server runs its own thread pool; Stop() may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "account_service.h"

namespace httplib {
class Server;
}

namespace tintaro::backend {

struct HttpSettings {
  // When not empty, requests must carry this value in "X-Title-Id".
  std::string titleId;
  std::size_t maxBodyBytes = 16 * 1024;
  // The progress upload alone may be larger: a whole save's worth of coloured regions.
  std::size_t maxProgressBytes = 1024 * 1024;
  // Take the client address from the last X-Forwarded-For entry (only behind a trusted proxy).
  bool trustForwardedFor = false;
  // Log one line per request (method, path, status, code, time). Never bodies or headers.
  bool logRequests = true;
  int threads = 8;
};

class HttpApi {
 public:
  HttpApi(AccountService& service, HttpSettings settings);
  ~HttpApi();
  HttpApi(const HttpApi&) = delete;
  HttpApi& operator=(const HttpApi&) = delete;

  // Binds to `host`:`port` (0 picks a free port). Returns the port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); blocks.
  bool Listen();
  void Stop();

 private:
  AccountService& service_;
  HttpSettings settings_;
  std::unique_ptr<httplib::Server> server_;
  // Stop() may come before the listen loop runs, when the library's stop would be lost.
  std::atomic<bool> listenEntered_{false}, listenDone_{false}, stopRequested_{false};
};

}  // namespace tintaro::backend
