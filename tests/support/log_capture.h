// Captures every log message while it lives, so tests can check exact texts.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace tintaro::testing {

struct LoggedMessage {
  LogLevel level;
  std::string text;
  friend bool operator==(const LoggedMessage&, const LoggedMessage&) = default;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LoggedMessage> Messages() const;
  // Texts of the messages of one level, in order.
  std::vector<std::string> Texts(LogLevel level) const;
  // How many messages of this level have exactly this text.
  int Count(LogLevel level, std::string_view text) const;
  // How many messages of this level contain `part`.
  int CountContaining(LogLevel level, std::string_view part) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedMessage> messages_;
  Log::Handle handle_;
};

}  // namespace tintaro::testing
