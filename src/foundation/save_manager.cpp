#include "foundation/save_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTag = "[SaveManager] ";

// Strict UTF-8 to UTF-16; nothing for malformed input (overlong forms, stray surrogates).
std::optional<std::u16string> Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    char32_t cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      return std::nullopt;
    }
    if (len > n - i) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Strict UTF-16 to UTF-8; nothing when a surrogate is unpaired.
std::optional<std::string> Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The section writer: compact, members in order, strings without escaping.
void WriteJson(const JsonValue& value, std::string& out) {
  switch (value.GetType()) {
    case JsonValue::Type::Object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [name, member] : value.Members()) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        out += name;
        out += "\":";
        WriteJson(member, out);
      }
      out.push_back('}');
      break;
    }
    case JsonValue::Type::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& item : value.Items()) {
        if (!first) out.push_back(',');
        first = false;
        WriteJson(item, out);
      }
      out.push_back(']');
      break;
    }
    case JsonValue::Type::String:
      out.push_back('"');
      out += value.AsString();
      out.push_back('"');
      break;
    case JsonValue::Type::Bool:
      out += value.AsBool() ? "true" : "false";
      break;
    case JsonValue::Type::Integer:
      out += std::to_string(value.AsInt());
      break;
    default:
      out += value.Dump();
      break;
  }
}

std::string SectionText(const JsonValue& data) {
  std::string text;
  WriteJson(data, text);
  return text;
}

// A free name beside `path` for a file that cannot be read: ".damaged", then ".damaged-2", ...
fs::path DamagedPath(const fs::path& path) {
  std::error_code ec;
  fs::path candidate = path.string() + ".damaged";
  for (int i = 2; fs::exists(candidate, ec); ++i)
    candidate = path.string() + ".damaged-" + std::to_string(i);
  return candidate;
}

// Temporary files of a write that never reached its rename (the app was killed meanwhile).
void RemoveStaleTemporaries(const fs::path& path) {
  std::error_code ec;
  const std::string prefix = path.filename().string() + ".tmp-";
  for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) fs::remove(entry.path(), ec);
  }
}

}  // namespace

// Folders.

std::string SaveManager::SaveFolderPath() {
  return (files::DataFolder() / "SaveFiles").string();
}

std::string SaveManager::GetSaveFilePath(const std::string& saveId) {
  return SaveFolderPath() + "/" + saveId + ".json";
}

// Sections.

void SaveManager::Register(ISaveable& saveable) {
  if (std::find(saveables_.begin(), saveables_.end(), &saveable) != saveables_.end()) {
    Log::Warning(std::string(kTag) + "The ISaveable " + saveable.SaveId() +
                 " has already been registed");
    return;
  }
  saveables_.push_back(&saveable);
}

void SaveManager::Unregister(ISaveable& saveable) {
  Save(saveable);
  std::erase(saveables_, &saveable);
}

// Saving.

void SaveManager::Save() {
  // A section's Save() may not change the list, but copy it so that one that does cannot break
  // the walk.
  std::vector<ISaveable*> sections = saveables_;
  for (ISaveable* saveable : sections)
    Save(*saveable);
  RestartInterval();
}

bool SaveManager::Save(ISaveable& saveable) {
  if (!saveable.ShouldSave()) return true;
  const std::string id = saveable.SaveId();
  const std::string path = GetSaveFilePath(id);
  std::string text = SectionText(saveable.Save());
  // The writer does not escape strings; text that would not read back must not replace a good
  // file.
  if (!JsonValue::Parse(text)) {
    Log::Error(std::string(kTag) + "Section " + id +
               " does not make valid JSON (a key or text holds a quote, backslash or control "
               "character); kept the previous file " +
               path);
    return false;
  }
  if (enableEncryption) {
    std::optional<std::string> scrambled = Scramble(text, key);
    if (!scrambled) {
      Log::Error(std::string(kTag) + "Section " + id +
                 " cannot be scrambled with the save key; kept the previous file " + path);
      return false;
    }
    text = std::move(*scrambled);
  }
  std::string error;
  if (!files::WriteFileAtomic(path, text, &error)) {
    Log::Error(std::string(kTag) + "Could not write save file " + path + ": " + error +
               "; the previous file is kept");
    return false;
  }
  return true;
}

void SaveManager::RestartInterval() {
  if (saveInterval > 0)
    nextSaveTime_ = GetEngine().NowUtc() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::duration<double>(saveInterval));
}

// Loading.

std::optional<JsonValue> SaveManager::LoadSave(ISaveable& saveable) {
  return LoadSave(saveable.SaveId());
}

std::optional<JsonValue> SaveManager::LoadSave(const std::string& saveId) {
  const fs::path path = GetSaveFilePath(saveId);
  RemoveStaleTemporaries(path);
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;

  std::string problem;
  std::optional<JsonValue> root;
  if (std::optional<std::string> text = files::ReadFile(path); !text) {
    problem = "it cannot be read";
  } else {
    if (enableEncryption) {
      text = Scramble(*text, key);
      if (!text) problem = "it is not text scrambled with the save key";
    }
    if (text) {
      std::string parseError;
      root = JsonValue::Parse(*text, &parseError);
      if (!root)
        problem = "it is not valid JSON (" + parseError + ")";
      else if (!root->IsObject())
        problem = "it does not hold a JSON object";
    }
  }
  if (problem.empty()) return root;

  // Keep the damaged file for inspection; the section starts with its defaults.
  fs::path aside = DamagedPath(path);
  fs::rename(path, aside, ec);
  if (ec)
    Log::Error(std::string(kTag) + "Save file " + path.string() + " is damaged: " + problem +
               "; it could not be moved aside (" + ec.message() +
               "), the section starts with its defaults");
  else
    Log::Error(std::string(kTag) + "Save file " + path.string() + " is damaged: " + problem +
               "; moved it to " + aside.string() + ", the section starts with its defaults");
  return std::nullopt;
}

bool SaveManager::HasSaveData(const std::string& saveId) const {
  std::error_code ec;
  return fs::exists(GetSaveFilePath(saveId), ec);
}

// Deleting.

void SaveManager::DeleteSave(ISaveable& saveable) {
  DeleteSaveFile(saveable.SaveId());
  std::erase(saveables_, &saveable);
}

void SaveManager::DeleteSaveFile(const std::string& saveId) {
  const std::string path = GetSaveFilePath(saveId);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    Log::Warning(std::string(kTag) +
                 "Could not delete save file because it does not exist: " + path);
    return;
  }
  fs::remove(path, ec);
}

void SaveManager::DeleteSaveData() {
  std::error_code ec;
  fs::remove_all(SaveFolderPath(), ec);
  Log::Info("Save data deleted");
}

void SaveManager::DeleteSaveData(const std::vector<std::string>& args) {
  (void)args;
  if (Exists()) Instance()->saveables_.clear();
  DeleteSaveData();
  if (Engine* engine = Engine::Current()) engine->Quit();
}

// Scrambling.

std::optional<std::string> SaveManager::Scramble(const std::string& text, int key) {
  std::optional<std::u16string> units = Utf8ToUtf16(text);
  if (!units) return std::nullopt;
  const auto mask = static_cast<char16_t>(key & 0xFFFF);
  for (char16_t& unit : *units)
    unit = static_cast<char16_t>(unit ^ mask);
  return Utf16ToUtf8(*units);
}

// Frame hooks.

void SaveManager::Update() {
  if (!firstFrameDone_) {
    firstFrameDone_ = true;
    Log::Info("Save folder path: " + SaveFolderPath());
    RestartInterval();
    return;
  }
  if (saveInterval > 0 && GetEngine().NowUtc() >= nextSaveTime_) Save();
}

void SaveManager::OnApplicationPause(bool paused) {
  if (paused) Save();
}

void SaveManager::OnDestroy() {
  SingletonComponent<SaveManager>::OnDestroy();
  Save();
}

// SaveableObject.

void SaveableObject::Register() {
  if (SaveManager* saveManager = SaveManager::Instance()) saveManager->Register(*this);
}

void SaveableObject::Destroy() {
  if (SaveManager::Exists()) SaveManager::Instance()->Unregister(*this);
}

}  // namespace tintaro
