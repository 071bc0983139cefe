// The analytics event logger: named events with parameters. The desktop logger appends each event
// as one JSON line to a file in the private data folder. The app's logger is its engine's
// Services::Analytics(); a test sets its own there. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tintaro {

// One named parameter of an event: a whole number, a real number or a text.
struct AnalyticsParameter {
  std::string name;
  std::variant<std::int64_t, double, std::string> value;

  AnalyticsParameter(std::string n, std::int64_t v) : name(std::move(n)), value(v) {}
  AnalyticsParameter(std::string n, int v)
      : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}
  AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
  AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
};

class AnalyticsLogger {
 public:
  // Standard event names.
  // Currency given to the player ("value": amount, "virtual_currency_name": currency id).
  static constexpr const char* kEarnVirtualCurrencyEvent = "earn_virtual_currency";
  // Currency spent by the player, with the same two parameters.
  static constexpr const char* kSpendVirtualCurrencyEvent = "spend_virtual_currency";
  // Standard parameter names.
  static constexpr const char* kValueParameter = "value";
  static constexpr const char* kVirtualCurrencyNameParameter = "virtual_currency_name";
  // The name of the item an event is about.
  static constexpr const char* kItemNameParameter = "item_name";

  AnalyticsLogger() = default;
  AnalyticsLogger(const AnalyticsLogger&) = delete;
  AnalyticsLogger& operator=(const AnalyticsLogger&) = delete;
  virtual ~AnalyticsLogger() = default;

  virtual void LogEvent(const std::string& name,
                        const std::vector<AnalyticsParameter>& parameters) = 0;
};

// Appends every event to a JSON-lines file: one object per line,
// {"time":"2026-12-30T03:04:05.123Z","event":"earn_virtual_currency","parameters":{"value":10,...}}.
// A file that cannot be written loses the event (analytics never stops the game) and logs one
// warning per logger.
class JsonLinesAnalyticsLogger : public AnalyticsLogger {
 public:
  static constexpr const char* kFileName = "analytics_events.jsonl";

  // Writes to `path`; empty: <data folder>/analytics_events.jsonl, resolved at each event so that
  // a data folder chosen after start-up is honoured.
  explicit JsonLinesAnalyticsLogger(std::filesystem::path path = {});

  // The file the next event goes to.
  std::filesystem::path Path() const;
  void LogEvent(const std::string& name,
                const std::vector<AnalyticsParameter>& parameters) override;

 private:
  std::filesystem::path path_;
  bool warned_ = false;
};

}  // namespace tintaro
