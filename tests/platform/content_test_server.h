// A real HTTP server on 127.0.0.1 for content tests: serves the files of a folder, counts the
// requests per path, and can misbehave on a path as a hostile or broken host would: cut a response
// off half way, answer with an error status, send an endless body, trickle, or announce a length
// other than the file's.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.h"

namespace tintaro::testing {

class ContentTestServer {
 public:
  // On a free port, or on `port` (a host that comes back where it was).
  explicit ContentTestServer(std::filesystem::path root, int port = 0) : root_(std::move(root)) {
    server_.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      Serve(request, response);
    });
    // One request per connection: a client still alive when the server stops would otherwise
    // keep a worker waiting out the keep-alive time-out.
    server_.set_keep_alive_max_count(1);
    if (port == 0)
      port_ = server_.bind_to_any_port("127.0.0.1");
    else
      port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the listener runs would be lost and the join would hang; 0.11 has no
    // wait_until_ready.
    for (int i = 0; i < 500 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ContentTestServer() { Stop(); }

  enum class Misbehaviour {
    Endless,    // the file, then its bytes again and again, chunked, never ending
    Trickle,    // one byte every 50 ms
    Stall,      // the first byte, then nothing for 10 s
    Oversized,  // announces the file's length plus a megabyte and keeps sending
  };
  ContentTestServer(const ContentTestServer&) = delete;
  ContentTestServer& operator=(const ContentTestServer&) = delete;

  void Stop() {
    stopping_ = true;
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
  void Misbehave(const std::string& path, Misbehaviour how) {
    std::lock_guard lock(mutex_);
    misbehave_[path] = how;
  }
  // Answers `path` with `status` and no body; a negative status serves the file again.
  void FailWith(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    if (status < 0)
      status_.erase(path);
    else
      status_[path] = status;
  }
  // Requests answered "304 Not Modified".
  int NotModified(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = notModified_.find(path);
    return found == notModified_.end() ? 0 : found->second;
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
    std::optional<Misbehaviour> misbehave;
    {
      std::lock_guard lock(mutex_);
      ++requests_[path];
      if (auto s = status_.find(path); s != status_.end()) {
        response.status = s->second;
        return;
      }
      if (auto c = cutOff_.find(path); c != cutOff_.end()) cut = c->second;
      if (auto m = misbehave_.find(path); m != misbehave_.end()) misbehave = m->second;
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
    auto data = std::make_shared<std::string>(std::move(*body));
    if (misbehave) {
      MisbehaveWith(*misbehave, data, response);
      return;
    }
    if (cut == std::string::npos) {
      // Validators as a static web server gives them, so conditional requests can be answered.
      const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(*data)) + "\"";
      response.set_header("ETag", etag);
      if (request.get_header_value("If-None-Match") == etag) {
        std::lock_guard lock(mutex_);
        ++notModified_[path];
        response.status = 304;
        return;
      }
      response.set_content(*data, "application/octet-stream");
      return;
    }
    response.set_content_provider(
        data->size(), "application/octet-stream",
        [data, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (offset >= cut) return false;  // drops the connection mid-body
          std::size_t n = std::min(length, cut - offset);
          sink.write(data->data() + offset, n);
          return true;
        });
  }

  void MisbehaveWith(Misbehaviour how, std::shared_ptr<std::string> data,
                     httplib::Response& response) {
    if (data->empty()) data->assign(1, 'x');
    auto endless = [this, data, how](std::size_t offset, httplib::DataSink& sink) {
      if (stopping_) return false;
      if (how == Misbehaviour::Trickle) {
        Sleep(50);
        sink.write(data->data() + offset % data->size(), 1);
      } else if (how == Misbehaviour::Stall && offset > 0) {
        Sleep(10000);
        return false;
      } else {
        std::size_t from = offset % data->size();
        sink.write(data->data() + from, how == Misbehaviour::Stall ? 1 : data->size() - from);
      }
      return true;
    };
    if (how == Misbehaviour::Oversized) {
      response.set_content_provider(
          data->size() + (1 << 20), "application/octet-stream",
          [endless](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return endless(offset, sink);
          });
      return;
    }
    response.set_chunked_content_provider("application/octet-stream", endless);
  }
  // Sleeps in small steps so that stopping the server never waits for a whole stall.
  void Sleep(int milliseconds) {
    for (int slept = 0; slept < milliseconds && !stopping_; slept += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::filesystem::path root_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, int> requests_;
  std::map<std::string, int> notModified_;
  std::map<std::string, std::size_t> cutOff_;
  std::map<std::string, int> status_;
  std::map<std::string, Misbehaviour> misbehave_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tintaro::testing
