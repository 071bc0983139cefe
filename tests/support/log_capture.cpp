/*
 * Subscribes to the log for as long as the object lives and stores a copy of each message in
 * arrival order; the queries read that list. One mutex guards the list in the callback and in the
 * queries, so messages may arrive from other threads while a test is counting.
 */
#include "support/log_capture.h"

namespace tintaro::testing {

LogCapture::LogCapture() {
  // The callback keeps `this`, so the object must stay where it is until it unsubscribes. The text
  // arrives as a view and is copied, as the view need not outlive the call.
  handle_ = Log::Subscribe([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    messages_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  Log::Unsubscribe(handle_);
}

std::vector<LoggedMessage> LogCapture::Messages() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can walk it while new messages come in.
  return messages_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& m : messages_)
    if (m.level == level) texts.push_back(m.text);
  return texts;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& m : messages_)
    n += m.level == level && m.text == text;
  return n;
}

// An empty `part` is found in any text, so it counts all messages of the level.
int LogCapture::CountContaining(LogLevel level, std::string_view part) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& m : messages_)
    n += m.level == level && m.text.find(part) != std::string::npos;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
}

}  // namespace tintaro::testing
