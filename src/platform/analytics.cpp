/*
 * Builds one JSON object per event, stamped with the UTC time, and appends it as a line to the
 * file that Path names. The file is opened anew for each event, so no handle is held between
 * calls.
 */
#include "platform/analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"

namespace tintaro {
namespace {

// ISO 8601 UTC with milliseconds.
std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Just the part below a second remains: 1700000000123 ms since the epoch gives 123.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis));
  return text;
}

}  // namespace

// JsonLinesAnalyticsLogger.

JsonLinesAnalyticsLogger::JsonLinesAnalyticsLogger(std::filesystem::path path)
    : path_(std::move(path)) {}

std::filesystem::path JsonLinesAnalyticsLogger::Path() const {
  return path_.empty() ? files::DataFolder() / kFileName : path_;
}

void JsonLinesAnalyticsLogger::LogEvent(const std::string& name,
                                        const std::vector<AnalyticsParameter>& parameters) {
  JsonValue params = JsonValue::MakeObject();
  for (const AnalyticsParameter& p : parameters)
    std::visit([&](const auto& v) { params.Set(p.name, JsonValue(v)); }, p.value);
  JsonValue line = JsonValue::MakeObject();
  line.Set("time", UtcTimestamp());
  line.Set("event", name);
  line.Set("parameters", std::move(params));

  // The JSON writer escapes every string, so a name or text cannot break the line structure.
  const std::filesystem::path path = Path();
  std::error_code ec;
  // A failure lands in ec instead of being thrown; if the folder is still missing, the open below
  // fails and the stream check catches it.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line.Dump() << '\n';
  // Flushing pushes the buffered text out now, so a write error shows in the stream state before
  // it is tested.
  out.flush();
  if (!out && !warned_) {
    warned_ = true;
    Log::Warning("[Analytics] Could not write analytics events to " + path.string());
  }
}

}  // namespace tintaro
