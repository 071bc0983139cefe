// The platform log: info, warning and error messages to stderr and to every subscriber (on-screen
// error logs, tests). Thread-safe: the background worker may log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tintaro {

enum class LogLevel { Info, Warning, Error };

// "Info", "Warning" or "Error".
std::string_view LogLevelName(LogLevel level);

class Log {
 public:
  using Subscriber = std::function<void(LogLevel, std::string_view)>;
  using Handle = std::uint64_t;

  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);

  // Subscribers are called in subscription order on the thread that logs, outside the log's lock;
  // a subscriber may not log itself.
  static Handle Subscribe(Subscriber subscriber);
  static void Unsubscribe(Handle handle);

  // Messages below this level are not written to stderr (subscribers still get every message).
  static void SetStderrLevel(LogLevel level);
};

}  // namespace tintaro
