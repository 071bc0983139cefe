/*
 * Turns a resource name into a text, a parsed JSON value or a picture, and logs what could not be
 * had. The public loads check the name first and only then ask the store's own lookup, so a store
 * sees well-formed names. JSON is built on the text load and shares its checks and its report of a
 * missing text.
 */
#include "platform/resources.h"

#include <utility>

#include "platform/log.h"

namespace tintaro {
namespace {
constexpr const char* kTag = "[Resources] ";
}  // namespace

bool Resources::IsValidName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  // The bound is inclusive to catch a trailing slash: "a/" has size 2, so a second round starts at
  // 2, finds an empty part and refuses the name.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  // A backslash also separates folders on Windows, where "a\..\b" would have passed the loop above
  // as one part.
  return name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  if (!IsValidName(name)) {
    ReportMiss("text", name, "it is not a valid resource name");
    return std::nullopt;
  }
  std::optional<std::string> text = FindText(name);
  if (!text) ReportMiss("text", name, "there is no such resource");
  return text;
}

std::optional<JsonValue> Resources::LoadJson(std::string_view name) {
  std::optional<std::string> text = LoadText(name);
  // LoadText has already reported this miss, so only a parse failure is logged below.
  if (!text) return std::nullopt;
  std::string error;
  std::optional<JsonValue> value = JsonValue::Parse(*text, &error);
  if (!value) ReportMiss("JSON", name, "it is not valid JSON (" + error + ")");
  return value;
}

std::optional<PixelBuffer> Resources::LoadPicture(std::string_view name) {
  if (!IsValidName(name)) {
    ReportMiss("picture", name, "it is not a valid resource name");
    return std::nullopt;
  }
  std::optional<PixelBuffer> picture = FindPicture(name);
  if (!picture) ReportMiss("picture", name, "there is no such resource");
  return picture;
}

void Resources::ReportMiss(std::string_view kind, std::string_view name, std::string_view why) {
  std::string key = std::string(kind) + ":" + std::string(name);
  // The kind is part of the key but the reason is not: a name missing as text and as picture gives
  // two lines, while a later miss for another reason stays silent.
  if (!reported_.insert(key).second) return;
  Log::Error(std::string(kTag) + "No " + std::string(kind) + " resource \"" + std::string(name) +
             "\": " + std::string(why));
}

std::optional<std::string> MemoryResources::FindText(std::string_view name) {
  auto it = texts_.find(name);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

std::optional<PixelBuffer> MemoryResources::FindPicture(std::string_view name) {
  auto it = pictures_.find(name);
  if (it == pictures_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tintaro
