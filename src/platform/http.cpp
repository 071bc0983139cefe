/*
 * Interprets answers (status, header lookup, lengths and retry delays) and supplies the client
 * that fails every request locally. That client's Send only queues the callback; the next Poll
 * takes the whole queue and hands each request still wanted a Transport failure. Cancel works on
 * the queue and also leaves a note for a Poll in progress, so callbacks may send and cancel
 * freely.
 */
#include "platform/http.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace tintaro {

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold for bytes above
           // 127.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::int64_t> ParseCount(std::string_view text) {
  // 18 digits stay below the 64-bit maximum of about 9.22e18, so the multiplication below cannot
  // overflow. Signs and spaces are refused too: "-5" and "12 " give nothing.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The fail-in-the-next-Poll twin: nothing leaves the machine.
class NullHttpClient final : public HttpClient {
 public:
  explicit NullHttpClient(std::string reason) : reason_(std::move(reason)) {}

  RequestId Send(HttpRequest, Done done, Progress) override {
    pending_.emplace_back(nextId_, std::move(done));
    return nextId_++;
  }
  void Cancel(RequestId id) override {
    std::erase_if(pending_, [id](const auto& p) { return p.first == id; });
    // During a Poll the current batch is no longer in pending_, so the erase above cannot reach
    // it. The noted id makes the loop in Poll skip that request.
    cancelled_.push_back(id);
  }
  void Poll() override {
    // Taking the queue first keeps the iteration valid when a callback calls Send, and leaves the
    // new request for the next Poll.
    std::vector<std::pair<RequestId, Done>> due = std::move(pending_);
    pending_.clear();
    cancelled_.clear();
    for (auto& [id, done] : due) {
      if (std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end()) continue;
      HttpResponse response;
      response.failure = HttpFailure::Transport;
      response.error = reason_;
      if (done) done(response);
    }
  }
  std::size_t ActiveCount() const override { return pending_.size(); }

 private:
  std::string reason_;
  std::vector<std::pair<RequestId, Done>> pending_;
  std::vector<RequestId> cancelled_;  // during a Poll's callbacks
  RequestId nextId_ = 1;
};

}  // namespace

std::string_view HttpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Head:
      return "HEAD";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

std::string HttpResponse::Reason() const {
  if (!error.empty()) return error;
  if (status >= 200 && status < 300) return {};
  return "HTTP status " + std::to_string(status);
}

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameNameIgnoringCase(key, name)) return value;
  return std::nullopt;
}

std::int64_t HttpResponse::ContentLength() const {
  std::optional<std::string> text = Header("Content-Length");
  // An unreadable header counts the same as an absent one.
  std::optional<std::int64_t> value = text ? ParseCount(*text) : std::nullopt;
  return value ? *value : -1;
}

std::optional<std::int64_t> HttpResponse::RetryAfterSeconds(
    std::chrono::system_clock::time_point now) const {
  std::optional<std::string> text = Header("Retry-After");
  if (!text) return std::nullopt;
  // Bare digits such as "120" are a delay; any other text is tried as a date.
  if (std::optional<std::int64_t> seconds = ParseCount(*text)) return seconds;
  // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
  std::tm tm{};
  std::istringstream in(*text);
  in >> std::get_time(&tm, "%a, %d %b %Y %H:%M:%S");
  if (in.fail()) return std::nullopt;
  // Reads the fields as UTC; mktime would shift the result by the local time zone.
  const std::time_t when = timegm(&tm);
  const std::int64_t delta = static_cast<std::int64_t>(when) -
                             static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(now));
  return std::max<std::int64_t>(delta, 0);
}

std::unique_ptr<HttpClient> CreateNullHttpClient(std::string reason) {
  return std::make_unique<NullHttpClient>(std::move(reason));
}

}  // namespace tintaro
