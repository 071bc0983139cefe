/*
 * Turns HTTP requests into AccountService calls and each Outcome into a JSON answer. The
 * constructor sets the limits and registers the routes; withBody and withoutBody wrap the service
 * calls so that the title check, and for bodies the size check and JSON parsing, come first, and
 * Answer writes the result. Failures raised by the library pass through the error and exception
 * handlers into the same form. The owner calls Bind, then Listen, which blocks, while Stop may
 * come from another thread; three atomic flags settle which of the two came first. One object
 * serves once, since a stop request is not withdrawn.
 */
#include "http_api.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/log.h"

namespace tintaro::backend {
namespace {

using nlohmann::json;

// Several codes share a status, 401 for three of them, so a client needs the body's "code" to tell
// them apart. A code without a case here becomes 500.
int HttpStatus(int code) {
  switch (code) {
    case kBackendOk:
      return 200;
    case kBackendInvalidParameters:
      return 400;
    case kBackendAccountNotFound:
      return 404;
    case kBackendEmailAddressNotAvailable:
    case kBackendProgressConflict:
      return 409;
    case kBackendInvalidPassword:
    case kBackendNotSignedIn:
    case kBackendIdentityRefused:
      return 401;
    case kBackendTooManyRequests:
      return 429;
    default:
      return 500;
  }
}

void Answer(httplib::Response& response, const Outcome& outcome) {
  response.status = HttpStatus(outcome.code);
  json body = outcome.data;
  if (!outcome.Ok()) {
    // A failure may carry members of its own (the current generation of a conflict).
    body["code"] = outcome.code;
    body["error"] = ErrorName(outcome.code);
    body["message"] = outcome.message;
  }
  if (outcome.code == kBackendTooManyRequests)
    response.set_header("Retry-After", std::to_string(outcome.retryAfterSeconds));
  response.set_content(body.dump(), "application/json");
}

}  // namespace

HttpApi::HttpApi(AccountService& service, HttpSettings settings)
    : service_(service),
      settings_(std::move(settings)),
      server_(std::make_unique<httplib::Server>()) {
  httplib::Server& server = *server_;
  // The library bounds every body by the largest route's limit; each route checks its own.
  server.set_payload_max_length(std::max(settings_.maxBodyBytes, settings_.maxProgressBytes));
  server.set_read_timeout(10);
  // Small JSON answers: do not let Nagle's algorithm hold them back for the client's ACK.
  server.set_tcp_nodelay(true);
  int threads = settings_.threads;
  // The library calls this when it starts to listen and deletes the pool itself. threads is copied
  // into the lambda, which outlives the constructor's local variables.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_write_timeout(10);

  // Finds the client address that is handed to the service. Proxies append to X-Forwarded-For, so
  // the last entry comes from the nearest one: "one, two" gives "two". An entry that is blank or
  // over 64 characters falls back to the address of the connection.
  auto address = [this](const httplib::Request& request) {
    if (settings_.trustForwardedFor && request.has_header("X-Forwarded-For")) {
      std::string chain = request.get_header_value("X-Forwarded-For");
      std::size_t comma = chain.rfind(',');
      std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
      last.erase(0, last.find_first_not_of(' '));
      if (!last.empty() && last.size() <= 64) return last;
    }
    return request.remote_addr;
  };
  // Checks the title and parses the body; answers 1000 itself when either is wrong.
  auto withBody = [this](auto operation, std::size_t limit = 0) {
    if (limit == 0) limit = settings_.maxBodyBytes;
    // The handler copies operation and limit but keeps a bare this; HttpApi can be neither copied
    // nor moved, so the pointer stays right as long as the object lives.
    return [this, operation, limit](const httplib::Request& request, httplib::Response& response) {
      if (!settings_.titleId.empty() && request.get_header_value("X-Title-Id") != settings_.titleId)
        return Answer(response, Outcome::Fail(kBackendInvalidParameters, "Unknown title id"));
      if (request.body.size() > limit) {
        Answer(response, Outcome::Fail(kBackendInvalidParameters, "The request body is too large"));
        // Set after Answer, which would otherwise put back the 400 that this code maps to.
        response.status = 413;
        return;
      }
      // With false as the last argument a syntax error gives a discarded value instead of an
      // exception, and so a 400 here rather than a 500 from the exception handler.
      json body = json::parse(request.body, nullptr, false);
      if (body.is_discarded() || !body.is_object())
        return Answer(response,
                      Outcome::Fail(kBackendInvalidParameters, "The body is not a JSON object"));
      Answer(response, operation(request, body));
    };
  };
  auto withoutBody = [this](auto operation) {
    return [this, operation](const httplib::Request& request, httplib::Response& response) {
      if (!settings_.titleId.empty() && request.get_header_value("X-Title-Id") != settings_.titleId)
        return Answer(response, Outcome::Fail(kBackendInvalidParameters, "Unknown title id"));
      Answer(response, operation(request));
    };
  };
  auto bearer = [](const httplib::Request& request) {
    // The whole header goes to the service, scheme word included, and is empty when the client
    // sent none.
    return request.get_header_value("Authorization");
  };

  server.Post("/v1/login/email", withBody([this, address](const auto& request, const json& body) {
                return service_.LoginWithEmail(body, address(request));
              }));
  server.Post("/v1/login/device", withBody([this, address](const auto& request, const json& body) {
                return service_.LoginWithDevice(body, address(request));
              }));
  server.Post("/v1/login/provider",
              withBody([this, address](const auto& request, const json& body) {
                return service_.LoginWithProvider(body, address(request));
              }));
  server.Post("/v1/register", withBody([this, address](const auto& request, const json& body) {
                return service_.Register(body, address(request));
              }));
  server.Post("/v1/account/email-login",
              withBody([this, address, bearer](const auto& request, const json& body) {
                return service_.AddEmailLogin(bearer(request), body, address(request));
              }));
  server.Get("/v1/account", withoutBody([this, bearer](const auto& request) {
               return service_.AccountInfo(bearer(request));
             }));
  server.Post("/v1/statistics", withBody([this, bearer](const auto& request, const json& body) {
                return service_.UpdateStatistics(bearer(request), body);
              }));
  server.Get("/v1/statistics", withoutBody([this, bearer](const auto& request) {
               return service_.Statistics(bearer(request));
             }));
  server.Get("/v1/leaderboard", withoutBody([this, bearer](const auto& request) {
               return service_.Leaderboard(bearer(request), request.get_param_value("statistic"),
                                           request.get_param_value("top"));
             }));
  server.Get("/v1/progress", withoutBody([this, bearer](const auto& request) {
               return service_.Progress(bearer(request));
             }));
  server.Put("/v1/progress", withBody(
                                 [this, bearer](const auto& request, const json& body) {
                                   return service_.PutProgress(bearer(request), body);
                                 },
                                 settings_.maxProgressBytes));
  server.Post("/v1/logout", withoutBody([this, bearer](const auto& request) {
                return service_.Logout(bearer(request));
              }));
  // Uses neither wrapper, so it answers without a title id and without touching the service; it
  // shows only that HTTP requests are being served.
  server.Get("/v1/health", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"status":"ok"})", "application/json");
  });

  // Failures the library answers itself (unknown route, body too large, bad request line) get
  // the same JSON form as ours.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        // The library calls this for our own error answers too. Those already have a body from
        // Answer, and Unhandled leaves them as they are.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        int code = response.status >= 500 ? kBackendServerFault : kBackendInvalidParameters;
        std::string message = response.status == 404   ? "No such operation"
                              : response.status == 413 ? "The request body is too large"
                                                       : "The request is not valid";
        response.set_content(
            json{{"code", code}, {"error", ErrorName(code)}, {"message", message}}.dump(),
            "application/json");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Log::Error("[Backend] request failed with an exception");
        Answer(response,
               Outcome::Fail(kBackendServerFault, "The server could not complete the request"));
      });
  if (settings_.logRequests) {
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      // Method, path (never the query), status only: bodies and headers may hold secrets.
      Log::Info("[Backend] " + request.method + " " + request.path.substr(0, 80) + " " +
                std::to_string(response.status));
    });
  }
}

// Stop does not wait for Listen to return, so the thread running Listen must have left it before
// the object is destroyed.
HttpApi::~HttpApi() {
  Stop();
}

int HttpApi::Bind(const std::string& host, int port) {
  if (port == 0) return server_->bind_to_any_port(host);
  return server_->bind_to_port(host, port) ? port : -1;
}

bool HttpApi::Listen() {
  // Raised before stopRequested_ is read, while Stop writes stopRequested_ before it reads this
  // flag. So at least one side sees the other: either Listen skips the loop, or Stop knows to wait
  // for it.
  listenEntered_ = true;
  // A stop that came first gives true without serving.
  bool served = stopRequested_ || server_->listen_after_bind();
  listenDone_ = true;
  return served;
}

void HttpApi::Stop() {
  stopRequested_ = true;
  // Waits until the loop runs and can be stopped. listenDone_ ends the wait when listening failed
  // or was over before is_running() was seen.
  if (listenEntered_)
    while (!server_->is_running() && !listenDone_)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
}

}  // namespace tintaro::backend
