/*
 * Prints messages at or above a threshold to stderr and hands every message to the subscribers.
 * One shared LogState holds the threshold, the subscriber list and the next handle, all used under
 * its mutex. Write prints and copies the list while it holds the lock, then calls the subscribers
 * after letting go of it.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace tintaro {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<Log::Handle, Log::Subscriber>> subscribers;
  Log::Handle nextHandle = 1;
  LogLevel stderrLevel = LogLevel::Info;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "Info";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Error:
      return "Error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  std::vector<std::pair<Handle, Subscriber>> subscribers;
  {
    std::lock_guard lock(state.mutex);
    if (level >= state.stderrLevel) {
      std::string_view name = LogLevelName(level);
      std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                   static_cast<int>(message.size()), message.data());
    }
    // Calling from a copy lets a subscriber subscribe or unsubscribe without locking the mutex
    // twice; the change counts from the next Write.
    subscribers = state.subscribers;
  }
  for (auto& [handle, subscriber] : subscribers)
    subscriber(level, message);
}

Log::Handle Log::Subscribe(Subscriber subscriber) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Handles count up and are not reused, so unsubscribing one twice cannot remove a later
  // subscriber.
  Handle handle = state.nextHandle++;
  state.subscribers.emplace_back(handle, std::move(subscriber));
  return handle;
}

void Log::Unsubscribe(Handle handle) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.subscribers, [handle](const auto& entry) { return entry.first == handle; });
}

void Log::SetStderrLevel(LogLevel level) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.stderrLevel = level;
}

}  // namespace tintaro
