// A real HTTP server on 127.0.0.1 for content tests: serves the files of a folder, counts the
// requests per path, and can cut a response off half way or answer with an error status.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.h"

namespace tintaro::testing {

class ContentTestServer {
 public:
  explicit ContentTestServer(std::filesystem::path root) : root_(std::move(root)) {
    server_.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      Serve(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ContentTestServer() { Stop(); }
  ContentTestServer(const ContentTestServer&) = delete;
  ContentTestServer& operator=(const ContentTestServer&) = delete;

  void Stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string BaseUrl(const std::string& prefix = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + prefix;
  }
  int Port() const { return port_; }

  // Sends the full Content-Length but only the first `bytes` bytes of `path`, then drops the
  // connection. A negative count serves the file whole again.
  void CutOff(const std::string& path, long bytes) {
    std::lock_guard lock(mutex_);
    if (bytes < 0)
      cutOff_.erase(path);
    else
      cutOff_[path] = static_cast<std::size_t>(bytes);
  }
  void FailWith(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    status_[path] = status;
  }
  int Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
  }

 private:
  void Serve(const httplib::Request& request, httplib::Response& response) {
    std::string path = request.matches[1];
    std::size_t cut = std::string::npos;
    {
      std::lock_guard lock(mutex_);
      ++requests_[path];
      if (auto s = status_.find(path); s != status_.end()) {
        response.status = s->second;
        return;
      }
      if (auto c = cutOff_.find(path); c != cutOff_.end()) cut = c->second;
    }
    if (path.find("..") != std::string::npos) {
      response.status = 404;
      return;
    }
    std::optional<std::string> body = files::ReadFile(root_ / path);
    if (!body) {
      response.status = 404;
      return;
    }
    if (cut == std::string::npos) {
      response.set_content(*body, "application/octet-stream");
      return;
    }
    auto data = std::make_shared<std::string>(std::move(*body));
    response.set_content_provider(
        data->size(), "application/octet-stream",
        [data, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (offset >= cut) return false;  // drops the connection mid-body
          std::size_t n = std::min(length, cut - offset);
          sink.write(data->data() + offset, n);
          return true;
        });
  }

  std::filesystem::path root_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::size_t> cutOff_;
  std::map<std::string, int> status_;
};

}  // namespace tintaro::testing
