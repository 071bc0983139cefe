// HttpClient over libcurl's multi interface, polled from the frame loop: Poll() performs whatever
// the sockets allow without waiting, checks each transfer's limits and reports finished transfers.
// Connect and total time-outs are libcurl's; the stall and minimum-speed checks are done here, on
// the steady clock, so each gives its own reason.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/http.h"

namespace tintaro {

namespace {

using Clock = std::chrono::steady_clock;

// Headers of one response are few; a server sending more is refused rather than kept.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

void GlobalInit() {
  // curl_global_init is not thread-safe and must run once: the one global libcurl forces.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// %g drops trailing zeros: 1500 ms reads "1.5 s" and 30000 ms reads "30 s".
std::string Seconds(std::chrono::milliseconds ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms.count()) / 1000.0);
  return text;
}

// One request with the curl handle, header list and file it owns. Configure gives curl this
// object's address for its callbacks, so it must not move in memory; it is held by unique_ptr, and
// only that pointer passes between the client's containers.
struct Transfer {
  HttpClient::RequestId id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::FILE* file = nullptr;
  HttpRequest request;
  HttpResponse response;
  HttpClient::Done done;
  HttpClient::Progress progress;
  // Starts at -1 so that a count of 0 bytes still differs from it and is reported once.
  std::int64_t lastReported = -1;
  std::size_t headerBytes = 0;
  // Set when a callback of ours stopped the transfer: the reason replaces curl's own.
  HttpFailure stopFailure = HttpFailure::None;
  std::string stopReason;

  Clock::time_point started;
  Clock::time_point lastActivity;
  std::int64_t lastUploaded = 0;
  // (time, bytes received) samples, at least 100 ms apart, covering the speed window.
  std::deque<std::pair<Clock::time_point, std::int64_t>> samples;

  // The easy handle goes first because it still refers to the header list. The file is open here
  // only if Poll did not close it, as when the transfer is cancelled.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
    if (file) std::fclose(file);
  }

  // The first reason is kept. Stop only records it: the curl callback must also return a short
  // count to end the transfer.
  void Stop(HttpFailure failure, std::string reason) {
    if (stopFailure != HttpFailure::None) return;
    stopFailure = failure;
    stopReason = std::move(reason);
  }
  bool HeadOnly() const { return request.method == HttpMethod::Head; }
};

// The limits a body's length is held to once the headers of a 2xx response are in.
void CheckAnnouncedLength(Transfer& t) {
  const std::int64_t announced = t.response.ContentLength();
  // A negative length counts as not announced, and a HEAD answer announces a body that it does not
  // send.
  if (announced < 0 || t.HeadOnly()) return;
  const bool sized =
      t.request.expectedBytes >= 0 && t.response.status >= 200 && t.response.status < 300;
  // Only a 2xx body is compared with the expected size; the page that comes with a 404, say, is
  // held to maxBodyBytes alone.
  if (sized && announced != t.request.expectedBytes) {
    t.Stop(HttpFailure::SizeMismatch, "the server announces " + std::to_string(announced) +
                                          " bytes, expected " +
                                          std::to_string(t.request.expectedBytes));
  } else if (announced > t.request.maxBodyBytes) {
    t.Stop(HttpFailure::TooLarge, "the server announces " + std::to_string(announced) +
                                      " bytes, over the limit of " +
                                      std::to_string(t.request.maxBodyBytes));
  }
}

// curl hands over one complete header line per call, and any return value other than `n` makes it
// abort the transfer.
std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t->lastActivity = Clock::now();
  // Not reset at a new status line, so the responses of a redirect chain share one allowance.
  t->headerBytes += n;
  if (t->headerBytes > kMaxHeaderBytes) {
    t->Stop(HttpFailure::TooLarge,
            "the response headers pass " + std::to_string(kMaxHeaderBytes) + " bytes");
    return 0;
  }
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or a 100 Continue): only the last one's headers count.
    t->response.headers.clear();
    // In "HTTP/1.1 404 Not Found" the first space is at index 8, and the number after it gives
    // 404.
    const std::size_t space = line.find(' ');
    t->response.status = space == std::string_view::npos ? 0 : std::atoi(data + space + 1);
    return n;
  }
  // The blank line ends the headers, so the status and the announced length are both known before
  // any of the body is accepted.
  if (Trim(line).empty()) {
    CheckAnnouncedLength(*t);
    return t->stopFailure == HttpFailure::None ? n : 0;
  }
  // Split at the first colon only, so a value may contain colons itself; a line without one is
  // passed over.
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos)
    t->response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  return n;
}

// The limits are checked before anything is stored. With 100 bytes expected and 90 received, a
// block of 20 would make 110: the transfer stops, none of the 20 is kept and bytesReceived stays
// at 90.
std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t->lastActivity = Clock::now();
  const std::int64_t after = t->response.bytesReceived + static_cast<std::int64_t>(n);
  const bool sized =
      t->request.expectedBytes >= 0 && t->response.status >= 200 && t->response.status < 300;
  if (sized && after > t->request.expectedBytes) {
    t->Stop(HttpFailure::SizeMismatch,
            "got more than the expected " + std::to_string(t->request.expectedBytes) + " bytes");
    return 0;  // makes curl stop with a write error
  }
  if (after > t->request.maxBodyBytes) {
    t->Stop(HttpFailure::TooLarge,
            "the body passes the limit of " + std::to_string(t->request.maxBodyBytes) + " bytes");
    return 0;
  }
  if (t->file) {
    if (std::fwrite(data, 1, n, t->file) != n) {
      t->Stop(HttpFailure::File, "cannot write " + t->request.toFile.string());
      return 0;
    }
  } else {
    t->response.body.append(data, n);
  }
  t->response.bytesReceived = after;
  return n;
}

// Makes sent bytes count as activity, so a long upload that gets no answer yet is not taken for a
// stall. curl also calls this when nothing has moved, hence the comparison; returning 0 lets the
// transfer go on.
int TransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* t = static_cast<Transfer*>(user);
  if (uploaded != t->lastUploaded) {
    t->lastUploaded = uploaded;
    t->lastActivity = Clock::now();
  }
  return 0;
}

// Send sets a transfer up, and Poll drives it and reports its end. A transfer waits in transfers_,
// or in failedEarly_ if its file could not be created; Poll moves the ended ones to a list of its
// own before it calls them back.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient() {
    GlobalInit();
    multi_ = curl_multi_init();
  }
  // Transfers still pending end without a Done call. Their handles leave the multi handle before
  // they are cleaned up, and the multi handle goes last.
  ~CurlHttpClient() override {
    for (auto& [id, t] : transfers_)
      curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    curl_multi_cleanup(multi_);
  }

  // Only prepares the transfer: no callback runs from here, so the caller has the id before any
  // outcome arrives.
  RequestId Send(HttpRequest request, Done done, Progress progress) override {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->request = std::move(request);
    t->done = std::move(done);
    t->progress = std::move(progress);
    t->started = t->lastActivity = Clock::now();
    t->easy = curl_easy_init();
    Configure(*t);

    const RequestId id = t->id;
    if (!t->request.toFile.empty()) {
      t->file = std::fopen(t->request.toFile.c_str(), "wb");
      if (!t->file) {
        // Reported from the next Poll, like every other outcome.
        t->response.failure = HttpFailure::File;
        t->response.error = "cannot create " + t->request.toFile.string();
        failedEarly_.push_back(std::move(t));
        return id;
      }
    }
    curl_multi_add_handle(multi_, t->easy);
    transfers_[id] = std::move(t);
    return id;
  }

  void Cancel(RequestId id) override {
    // While Poll is calling back, an ended transfer is in neither container, so its id is noted
    // here for Poll to skip.
    if (finishing_) cancelledWhileFinishing_.push_back(id);
    auto found = transfers_.find(id);
    if (found != transfers_.end()) {
      curl_multi_remove_handle(multi_, found->second->easy);
      transfers_.erase(found);
      return;
    }
    std::erase_if(failedEarly_, [id](const std::unique_ptr<Transfer>& t) { return t->id == id; });
  }

  void Poll() override {
    // Taken out first, so a Send from a callback below that fails to create its file waits for the
    // next Poll.
    std::vector<std::unique_ptr<Transfer>> finished = std::move(failedEarly_);
    failedEarly_.clear();
    if (!transfers_.empty()) {
      int running = 0;
      // ReceiveHeader, ReceiveBody and TransferInfo run inside this call, on the calling thread.
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // The message does not survive curl_multi_remove_handle, so its result is used before that
        // call.
        Finish(*t, msg->data.result);
        curl_multi_remove_handle(multi_, t->easy);
        // The map node gives up its pointer while the Transfer stays where it is, so `t` remains
        // valid throughout.
        auto node = transfers_.extract(t->id);
        finished.push_back(std::move(node.mapped()));
      }
      // Runs after the ended transfers have left transfers_, so one that has just completed cannot
      // be declared stalled or too slow.
      CheckLimits(finished);
      ReportProgress();
    }
    // The Done calls start only when no loop over transfers_ is running, so a callback may send or
    // cancel requests.
    finishing_ = true;
    for (std::unique_ptr<Transfer>& t : finished) {
      if (std::find(cancelledWhileFinishing_.begin(), cancelledWhileFinishing_.end(), t->id) !=
          cancelledWhileFinishing_.end())
        continue;
      if (t->file) {
        // fclose writes out what is still buffered, so a full disk may show only here. It comes
        // before the Done call, which can then read the whole file, and an earlier error is not
        // overwritten.
        if (std::fclose(t->file) != 0 && t->response.error.empty()) {
          t->response.failure = HttpFailure::File;
          t->response.error = "cannot write " + t->request.toFile.string();
        }
        t->file = nullptr;
      }
      // A completed 404 gets the failure Status but no error text, and keeps the body that came
      // with it. So does a 304, which is outside 200 to 299 too.
      if (t->response.error.empty() && (t->response.status < 200 || t->response.status >= 300))
        t->response.failure = HttpFailure::Status;
      // The last bytes of a transfer that ended within one Poll are reported before it ends.
      if (t->response.error.empty()) ReportProgress(*t);
      if (t->done) t->done(t->response);
    }
    finishing_ = false;
    cancelledWhileFinishing_.clear();
  }

  // Counts the early failures too, since they still owe a callback.
  std::size_t ActiveCount() const override { return transfers_.size() + failedEarly_.size(); }

 private:
  // Needs the request already in its final place in `t`, because curl keeps pointers into it.
  static void Configure(Transfer& t) {
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // Limits the first address and the redirects alike, so a server cannot lead the client to
    // another scheme such as file.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its time-outs, which would be a hazard in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.totalTimeout.count()));
    // No Accept-Encoding: the byte limits and expected sizes count the bytes as stored, and a
    // small compressed body cannot expand past the memory cap unseen.
    curl_easy_setopt(e, CURLOPT_USERAGENT, "tintaro");
    switch (r.method) {
      case HttpMethod::Get:
        break;
      case HttpMethod::Head:
        // Tells curl to expect no body; changing only the method name would leave it waiting for
        // the announced bytes.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
      case HttpMethod::Post:
      case HttpMethod::Put:
      case HttpMethod::Delete:
        // Setting the post fields makes the request a POST, so only the other two need their name
        // put over it. A DELETE with an empty body skips those fields, while an empty POST or PUT
        // sends a length of 0.
        if (r.method != HttpMethod::Post)
          curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, HttpMethodName(r.method).data());
        if (r.method != HttpMethod::Delete || !r.body.empty()) {
          // The size is given because a body may contain zero bytes, at which curl would otherwise
          // end it.
          curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
          // curl does not copy the body, so it has to stay in the Transfer until the end.
          curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        }
        break;
    }
    for (const std::string& header : r.headers)
      t.headers = curl_slist_append(t.headers, header.c_str());
    // curl_slist_append copies the text, so the temporary strings built here may go at once.
    if (!r.contentType.empty())
      t.headers = curl_slist_append(t.headers, ("Content-Type: " + r.contentType).c_str());
    if (!r.bearerToken.empty())
      t.headers = curl_slist_append(t.headers, ("Authorization: Bearer " + r.bearerToken).c_str());
    // A body sent without a type would go out as a form.
    if (r.contentType.empty() && !r.body.empty())
      t.headers = curl_slist_append(t.headers, "Content-Type: application/octet-stream");
    // libcurl waits a second for "100 Continue" before larger bodies; servers here answer at once.
    t.headers = curl_slist_append(t.headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReceiveHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &TransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    // curl leaves its progress callback off by default; without this TransferInfo would not run
    // and uploads would look stalled.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // Lets Poll get from a finished handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  }

  // Turns curl's result into the response's failure and reason.
  static void Finish(Transfer& t, CURLcode result) {
    HttpResponse& r = t.response;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status) r.status = static_cast<int>(status);
    char* url = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
      r.effectiveUrl = url;
    const std::int64_t announced = t.HeadOnly() ? -1 : r.ContentLength();
    // What a cut-off body is measured against: the caller's size for a 2xx response, otherwise the
    // announced length, or -1 when neither is known.
    const std::int64_t expected = r.status >= 200 && r.status < 300 && t.request.expectedBytes >= 0
                                      ? t.request.expectedBytes
                                      : announced;
    // Tested first because a stop by one of the callbacks reaches curl as a mere write error.
    if (t.stopFailure != HttpFailure::None) {
      r.failure = t.stopFailure;
      r.error = t.stopReason;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
      curl_off_t connectTime = 0;
      curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectTime);
      // No connect time and no status mean that no connection was made; any other time-out is put
      // down to the total limit.
      if (connectTime == 0 && r.status == 0) {
        r.failure = HttpFailure::ConnectTimeout;
        r.error = "no connection within " + Seconds(t.request.connectTimeout);
      } else {
        r.failure = HttpFailure::TotalTimeout;
        r.error = "not done within " + Seconds(t.request.totalTimeout) + ", got " +
                  std::to_string(r.bytesReceived) + " bytes";
      }
    } else if (result == CURLE_PARTIAL_FILE ||
               (result != CURLE_OK && expected > 0 && r.bytesReceived < expected)) {
      // A connection lost after 400 of 1000 bytes is reported as a cut-off body and not as a
      // transport error.
      r.failure = HttpFailure::SizeMismatch;
      r.error = "cut off: got " + std::to_string(r.bytesReceived) + " bytes of " +
                (expected >= 0 ? std::to_string(expected) : std::string("an unknown length"));
    } else if (result != CURLE_OK) {
      r.failure = HttpFailure::Transport;
      r.error = std::string(curl_easy_strerror(result)) + " (curl " + std::to_string(result) + ")";
    } else if (!t.HeadOnly() && r.status >= 200 && r.status < 300 && t.request.expectedBytes >= 0 &&
               r.bytesReceived != t.request.expectedBytes) {
      // curl is content here, but the body is short, as can happen when the server announced no
      // length. A longer one was already stopped in ReceiveBody.
      r.failure = HttpFailure::SizeMismatch;
      r.error = "got " + std::to_string(r.bytesReceived) + " bytes of " +
                std::to_string(t.request.expectedBytes);
    }
  }

  // Stall, minimum speed: transfers that break them end now with their reason.
  void CheckLimits(std::vector<std::unique_ptr<Transfer>>& finished) {
    const Clock::time_point now = Clock::now();
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      Transfer& t = *it->second;
      const HttpRequest& r = t.request;
      std::string reason;
      HttpFailure failure = HttpFailure::None;
      // lastActivity starts at Send, so time spent connecting counts as well; a stallTimeout of 0
      // turns the check off.
      if (r.stallTimeout.count() > 0 && now - t.lastActivity >= r.stallTimeout) {
        failure = HttpFailure::Stalled;
        reason = "stalled: nothing arrived for " + Seconds(r.stallTimeout) + ", got " +
                 std::to_string(t.response.bytesReceived) + " bytes";
      } else if (r.minBytesPerSecond > 0 && r.speedWindow.count() > 0) {
        // The spacing keeps the list short however often Poll runs: a window of 10 s needs about
        // 100 samples.
        if (t.samples.empty() || now - t.samples.back().first >= std::chrono::milliseconds(100))
          t.samples.emplace_back(now, t.response.bytesReceived);
        // The oldest sample still at least one window old is the window's start.
        while (t.samples.size() > 1 && now - t.samples[1].first >= r.speedWindow)
          t.samples.pop_front();
        const auto& [since, bytesThen] = t.samples.front();
        // There is no verdict until a sample is a full window old, so a slow start is tolerated
        // that long.
        const bool windowPassed = now - t.started >= r.speedWindow && now - since >= r.speedWindow;
        const auto windowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - since);
        const std::int64_t moved = t.response.bytesReceived - bytesThen;
        // Multiplied out to stay in whole numbers. At a minimum of 1000 bytes/s, 8000 bytes in
        // 10050 ms give 8000000 against 10050000, which is too slow.
        if (windowPassed && moved * 1000 < r.minBytesPerSecond * windowMs.count()) {
          failure = HttpFailure::TooSlow;
          reason = "too slow: " + std::to_string(moved) + " bytes in " + Seconds(windowMs) +
                   ", below " + std::to_string(r.minBytesPerSecond) + " bytes/s";
        }
      }
      if (failure == HttpFailure::None) {
        ++it;
        continue;
      }
      // A transfer ended here does not pass through Finish, so its status is fetched now.
      long status = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      if (status) t.response.status = static_cast<int>(status);
      t.response.failure = failure;
      t.response.error = std::move(reason);
      curl_multi_remove_handle(multi_, t.easy);
      // The pointer is moved out before the entry is erased, so the Transfer lives on until its
      // Done call.
      finished.push_back(std::move(it->second));
      it = transfers_.erase(it);
    }
  }

  void ReportProgress() {
    // A progress callback may cancel transfers: walk a snapshot of the ids.
    std::vector<RequestId> ids;
    for (auto& [id, t] : transfers_)
      ids.push_back(id);
    for (RequestId id : ids) {
      auto found = transfers_.find(id);
      if (found == transfers_.end()) continue;
      ReportProgress(*found->second);
    }
  }
  static void ReportProgress(Transfer& t) {
    // An unchanged count is not reported again, however many polls pass.
    if (!t.progress || t.response.bytesReceived == t.lastReported) return;
    t.lastReported = t.response.bytesReceived;
    const std::int64_t total =
        t.request.expectedBytes >= 0 ? t.request.expectedBytes : t.response.ContentLength();
    // An unknown total is passed as 0: 500 bytes of a body without a length are reported as (500,
    // 0).
    t.progress(t.response.bytesReceived, total > 0 ? total : 0);
  }

  CURLM* multi_ = nullptr;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<std::unique_ptr<Transfer>> failedEarly_;
  // Ids only grow, so a late Cancel for a finished request cannot hit a newer one.
  RequestId nextId_ = 1;
  // Transfers ended in this Poll are called back one by one; a callback may cancel a later one.
  bool finishing_ = false;
  std::vector<RequestId> cancelledWhileFinishing_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateCurlHttpClient() {
  return std::make_unique<CurlHttpClient>();
}

}  // namespace tintaro
