/*
 * Keeps typed values in one in-memory map and hands the whole map to a store only when something
 * changed. The setters check their input and funnel into Set, which raises the dirty flag on a
 * real change, as the deletes do. Save passes the map to the subclass's Write and lowers the flag
 * only on success. FilePrefs fills the map once, in its constructor, through Restore, which leaves
 * the flag down.
 */
#include "platform/prefs.h"

#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/utf8.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[Prefs] ";

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    Utf8Sequence sequence = ReadUtf8Sequence(text, at);
    // Besides rejecting bad input, this stops the loop from spinning: a zero length would never
    // advance `at`.
    if (sequence.length == 0) return false;
    char32_t c = sequence.codePoint;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    at += sequence.length;
  }
  return true;
}

// Null means absent or held as another type; callers can't tell which. The pointer aims into the
// map, so it must not outlive a change to that entry.
template <typename T>
const T* Find(const Prefs::Values& values, std::string_view key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

// Reading.

std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
  const std::string* value = Find<std::string>(values_, key);
  // The test is on the pointer, so a stored empty string comes back empty, not as the fallback.
  return value ? *value : std::string(fallback);
}

int Prefs::GetInt(std::string_view key, int fallback) const {
  const int* value = Find<int>(values_, key);
  return value ? *value : fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) const {
  const float* value = Find<float>(values_, key);
  return value ? *value : fallback;
}

// Ignores the type: for a key holding the float 2.5 this is true, yet GetInt returns its fallback.
bool Prefs::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

// Writing.

bool Prefs::SetString(std::string_view key, std::string_view value) {
  if (!IsValidUtf8(value)) {
    Log::Error(std::string(kTag) + "Refused the value of \"" + std::string(key) +
               "\": it is not valid UTF-8");
    return false;
  }
  return Set(key, std::string(value));
}

bool Prefs::SetInt(std::string_view key, int value) {
  return Set(key, value);
}

bool Prefs::SetFloat(std::string_view key, float value) {
  // NaN also never equals itself, so Set would see a change on every repeat.
  if (!std::isfinite(value)) {
    Log::Error(std::string(kTag) + "Refused the value of \"" + std::string(key) +
               "\": it is not a finite number");
    return false;
  }
  return Set(key, value);
}

bool Prefs::Set(std::string_view key, Value value) {
  if (key.empty() || !IsValidUtf8(key)) {
    Log::Error(std::string(kTag) + "Refused a key that is empty or not valid UTF-8");
    return false;
  }
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    // Variants of different types compare unequal, so int 1 over float 1.0 replaces the value and
    // its type and counts as a change.
    if (it->second == value) return true;
    it->second = std::move(value);
  }
  dirty_ = true;
  return true;
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Prefs::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

bool Prefs::Save() {
  // With nothing changed, Write isn't called, so MemoryPrefs doesn't count such a save.
  if (!dirty_) return true;
  if (!Write(values_)) return false;
  dirty_ = false;
  return true;
}

// MemoryPrefs.

bool MemoryPrefs::Write(const Values&) {
  if (failWrites_) return false;
  ++saveCount_;
  return true;
}

// FilePrefs.

FilePrefs::FilePrefs(std::filesystem::path path) : path_(std::move(path)) {
  Load();
}

bool FilePrefs::Write(const Values& values) {
  JsonValue strings = JsonValue::MakeObject();
  JsonValue ints = JsonValue::MakeObject();
  JsonValue floats = JsonValue::MakeObject();
  for (const auto& [key, value] : values) {
    if (const std::string* s = std::get_if<std::string>(&value))
      strings.Set(key, *s);
    else if (const int* i = std::get_if<int>(&value))
      ints.Set(key, *i);
    else
      floats.Set(key, static_cast<double>(std::get<float>(value)));
  }
  JsonValue root = JsonValue::MakeObject();
  root.Set("strings", std::move(strings));
  root.Set("ints", std::move(ints));
  root.Set("floats", std::move(floats));
  std::string text = root.Dump();
  // Load reads with the same limit, so a larger file would be rejected at the next start. Exactly
  // 8388608 bytes still passes. The check comes before the file is touched.
  if (text.size() > kMaxFileBytes) {
    Log::Error(std::string(kTag) + "Not saved: the preferences would take " +
               std::to_string(text.size()) + " bytes, more than the limit of " +
               std::to_string(kMaxFileBytes));
    return false;
  }
  std::string error;
  if (!files::WritePrivateFileAtomic(path_, text, &error)) {
    Log::Error(std::string(kTag) + "Not saved: " + error);
    return false;
  }
  return true;
}

void FilePrefs::Load() {
  // Runs before the early return below, so leftovers go even when there is no preferences file.
  files::RemoveStaleTemporaries(path_);
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;

  // Shared by reading and parsing: whichever fails leaves its reason here for the log line at the
  // end.
  std::string problem;
  std::optional<JsonValue> root;
  if (std::optional<std::string> text = files::ReadFileUpTo(path_, kMaxFileBytes, &problem))
    root = ParseJsonObject(*text, &problem);

  if (root) {
    Values values;
    for (const auto& [key, value] : (*root)["strings"].Members())
      if (value.IsString()) values[key] = value.AsString();
    for (const auto& [key, value] : (*root)["ints"].Members()) {
      std::int64_t i = value.AsInt();
      // The range is checked in 64 bits before narrowing: 3000000000 is skipped instead of
      // wrapping to a negative int, and the other entries still load.
      if (value.GetType() == JsonValue::Type::Integer && i >= std::numeric_limits<int>::min() &&
          i <= std::numeric_limits<int>::max())
        values[key] = static_cast<int>(i);
    }
    // A key present in several sections takes the last one read, so floats win over ints and
    // strings. Write puts each key in one section only.
    for (const auto& [key, value] : (*root)["floats"].Members())
      if (value.IsNumber()) values[key] = static_cast<float>(value.AsDouble());
    Restore(std::move(values));
    return;
  }

  // Keep the damaged file for inspection, as a damaged save is kept.
  Log::Error(std::string(kTag) + "Preferences file " + path_.string() + " " +
             files::MoveAsideDamaged(path_, problem, "starting with no preferences"));
}

}  // namespace tintaro
