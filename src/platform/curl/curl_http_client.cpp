// HttpClient over libcurl's multi interface, polled from the frame loop: Poll() performs whatever
// the sockets allow without waiting and reports finished transfers.
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/http.h"

namespace tintaro {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  HttpClient::RequestId id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::FILE* file = nullptr;
  HttpRequest request;
  HttpResponse response;
  HttpClient::Done done;
  HttpClient::Progress progress;
  std::int64_t lastReported = -1;
  std::string writeError;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
    if (file) std::fclose(file);
  }
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (t->file) {
    if (std::fwrite(data, 1, n, t->file) != n) {
      t->writeError = "cannot write " + t->request.toFile.string();
      return 0;  // makes curl stop with a write error
    }
  } else {
    t->response.body.append(data, n);
  }
  t->response.bytesReceived += static_cast<std::int64_t>(n);
  return n;
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient() {
    GlobalInit();
    multi_ = curl_multi_init();
  }
  ~CurlHttpClient() override {
    for (auto& [id, t] : transfers_)
      curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    curl_multi_cleanup(multi_);
  }

  RequestId Send(HttpRequest request, Done done, Progress progress) override {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->request = std::move(request);
    t->done = std::move(done);
    t->progress = std::move(progress);
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(t->request.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t->request.stallTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "tintaro");
    if (t->request.headersOnly) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    for (const std::string& header : t->request.headers)
      t->headers = curl_slist_append(t->headers, header.c_str());
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

    RequestId id = t->id;
    if (!t->request.toFile.empty()) {
      t->file = std::fopen(t->request.toFile.c_str(), "wb");
      if (!t->file) {
        // Reported from the next Poll, like every other outcome.
        t->response.error = "cannot create " + t->request.toFile.string();
        failedEarly_.push_back(std::move(t));
        return id;
      }
    }
    curl_multi_add_handle(multi_, e);
    transfers_[id] = std::move(t);
    return id;
  }

  void Cancel(RequestId id) override {
    auto found = transfers_.find(id);
    if (found != transfers_.end()) {
      curl_multi_remove_handle(multi_, found->second->easy);
      transfers_.erase(found);
      return;
    }
    std::erase_if(failedEarly_, [id](const std::unique_ptr<Transfer>& t) { return t->id == id; });
  }

  void Poll() override {
    std::vector<std::unique_ptr<Transfer>> finished = std::move(failedEarly_);
    failedEarly_.clear();
    if (!transfers_.empty()) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        CURLcode result = msg->data.result;
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        t->response.status = static_cast<int>(status);
        if (result != CURLE_OK)
          t->response.error = !t->writeError.empty() ? t->writeError
                                                     : std::string(curl_easy_strerror(result)) +
                                                           " (curl " + std::to_string(result) + ")";
        curl_multi_remove_handle(multi_, t->easy);
        auto node = transfers_.extract(t->id);
        finished.push_back(std::move(node.mapped()));
      }
      ReportProgress();
    }
    for (std::unique_ptr<Transfer>& t : finished) {
      if (t->file) {
        if (std::fclose(t->file) != 0 && t->response.error.empty())
          t->response.error = "cannot write " + t->request.toFile.string();
        t->file = nullptr;
      }
      if (t->done) t->done(t->response);
    }
  }

  std::size_t ActiveCount() const override { return transfers_.size() + failedEarly_.size(); }

 private:
  void ReportProgress() {
    // A progress callback may cancel transfers: walk a snapshot of the ids.
    std::vector<RequestId> ids;
    for (auto& [id, t] : transfers_)
      ids.push_back(id);
    for (RequestId id : ids) {
      auto found = transfers_.find(id);
      if (found == transfers_.end()) continue;
      Transfer* t = found->second.get();
      if (!t->progress || t->response.bytesReceived == t->lastReported) continue;
      t->lastReported = t->response.bytesReceived;
      curl_off_t total = -1;
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
      t->progress(t->response.bytesReceived, total > 0 ? static_cast<std::int64_t>(total) : 0);
    }
  }

  CURLM* multi_ = nullptr;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<std::unique_ptr<Transfer>> failedEarly_;
  RequestId nextId_ = 1;
};

}  // namespace

std::unique_ptr<HttpClient> CreateCurlHttpClient() {
  return std::make_unique<CurlHttpClient>();
}

}  // namespace tintaro
