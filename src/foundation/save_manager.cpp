#include "foundation/save_manager.h"

#include <algorithm>
#include <any>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/save_transaction.h"
#include "foundation/utilities.h"
#include "platform/files.h"
#include "platform/log.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTag = "[SaveManager] ";

// The section as the JSON writer's values: objects as ordered key/value lists, arrays as lists.
std::any ToWriterValue(const JsonValue& value) {
  switch (value.GetType()) {
    case JsonValue::Type::Object: {
      std::vector<std::pair<std::string, std::any>> members;
      members.reserve(value.Members().size());
      for (const auto& [name, member] : value.Members())
        members.emplace_back(name, ToWriterValue(member));
      return members;
    }
    case JsonValue::Type::Array: {
      std::vector<std::any> items;
      items.reserve(value.Items().size());
      for (const JsonValue& item : value.Items())
        items.push_back(ToWriterValue(item));
      return items;
    }
    case JsonValue::Type::String:
      return value.AsString();
    case JsonValue::Type::Bool:
      return value.AsBool();
    case JsonValue::Type::Integer:
      return value.AsInt();
    case JsonValue::Type::Real:
      return value.AsDouble();
    case JsonValue::Type::Null:
      break;
  }
  return {};
}

std::string SectionText(const JsonValue& data) {
  return Utilities::ConvertToJsonString(ToWriterValue(data), false);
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
  // The leaving section is written together with every other registered one, so that a crash
  // between two managers' last saves cannot leave their files disagreeing.
  std::vector<ISaveable*> sections = saveables_;
  if (std::find(sections.begin(), sections.end(), &saveable) == sections.end())
    sections.push_back(&saveable);
  SaveSections(sections);
  std::erase(saveables_, &saveable);
}

// Saving.

void SaveManager::Save() {
  // A section's Save() may not change the list, but copy it so that one that does cannot break
  // the walk.
  std::vector<ISaveable*> sections = saveables_;
  const bool written = SaveSections(sections);
  RestartInterval();
  if (written) OnSaved();
}

bool SaveManager::Save(ISaveable& saveable) {
  return SaveSections({&saveable});
}

bool SaveManager::SaveSections(const std::vector<ISaveable*>& sections) {
  std::vector<SaveTransaction::Section> texts;
  bool allValid = true;
  for (ISaveable* saveable : sections) {
    if (!saveable->ShouldSave()) continue;
    const std::string id = saveable->SaveId();
    std::string text = SectionText(saveable->Save());
    // The writer does not escape strings; text that would not read back must not replace a good
    // file. The other sections are still written.
    if (!JsonValue::Parse(text)) {
      Log::Error(std::string(kTag) + "Section " + id +
                 " does not make valid JSON (a key or text holds a quote, backslash or control "
                 "character); kept the previous file " +
                 GetSaveFilePath(id));
      allValid = false;
      continue;
    }
    if (enableEncryption) text = Scramble(text, key);
    texts.push_back({id + ".json", std::move(text)});
  }
  if (texts.empty()) return allValid;

  std::string error;
  const bool written = SaveTransaction::Commit(SaveFolderPath(), texts, &error, stepHook_);
  if (written) {
    failing_ = false;
    return allValid;
  }
  // Logged every time; the player is told once per run of failures (the next success ends it).
  Log::Error(std::string(kTag) + "Could not write save file " + error +
             (texts.size() == 1 ? "; the previous file is kept" : "; the previous files are kept"));
  if (!failing_) {
    failing_ = true;
    OnSaveFailed(error);
  }
  return false;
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
  // A save that a crash interrupted is finished (or undone) before the first file is read.
  if (!recovered_) {
    recovered_ = true;
    std::string error;
    if (!SaveTransaction::Recover(SaveFolderPath(), &error, stepHook_))
      Log::Error(std::string(kTag) + "Could not finish an interrupted save: " + error);
  }
  const fs::path path = GetSaveFilePath(saveId);
  files::RemoveStaleTemporaries(path);
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;

  std::string problem;
  std::optional<JsonValue> root;
  if (std::optional<std::string> text = files::ReadFileUpTo(path, kMaxSaveFileBytes, &problem)) {
    if (enableEncryption) text = Scramble(*text, key);
    root = ParseJsonObject(*text, &problem);
  }
  if (root) return root;

  // Keep the damaged file for inspection; the section starts with its defaults.
  Log::Error(std::string(kTag) + "Save file " + path.string() + " " +
             files::MoveAsideDamaged(path, problem, "the section starts with its defaults"));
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
  SaveManager* manager = Exists() ? Instance() : nullptr;
  if (manager) manager->saveables_.clear();
  DeleteSaveData();
  // The app winds down on the manager's engine; without a manager there is no app to end.
  if (manager) manager->GetEngine().Quit();
}

// Scrambling.

std::string SaveManager::Scramble(const std::string& text, int key) {
  return Utilities::EncryptDecrypt(text, key);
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

SaveableObject::~SaveableObject() {
  if (SaveManager::Exists()) SaveManager::Instance()->Forget(*this);
}

void SaveableObject::Destroy() {
  if (SaveManager::Exists()) SaveManager::Instance()->Unregister(*this);
}

}  // namespace tintaro
