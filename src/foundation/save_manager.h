// The save system: every saveable manager keeps one section, written as one compact JSON file in
// the private data folder and read back once when its manager starts. The save manager writes all
// sections on an interval, when the app is paused and when it shuts down. Main thread only.
//
// A save of several sections is one transaction (SaveTransaction): a crash or a full disk while
// saving leaves every file with its previous content or every file with its new one. A file that
// exists but cannot be read is moved aside (".damaged") and the section starts with its first-run
// defaults.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/save_transaction.h"
#include "foundation/singleton_component.h"
#include "platform/callback.h"
#include "platform/json.h"

namespace tintaro {

// One save section.
class ISaveable {
 public:
  virtual ~ISaveable() = default;
  // The section id; also the file name.
  virtual std::string SaveId() const = 0;
  // The section is written only while this is true.
  virtual bool ShouldSave() const = 0;
  virtual void SetShouldSave(bool shouldSave) = 0;
  // The section's content: a JSON object, written member by member in order.
  virtual JsonValue Save() = 0;
};

class SaveManager : public SingletonComponent<SaveManager> {
 public:
  // The scrambler's key. Only its low 16 bits act, and they are below 0x400: XOR with them keeps
  // every UTF-16 code unit inside its 1024-unit block, so no character is mapped into or out of
  // the surrogate range and every text survives the UTF-8 round trip. ASCII lands in U+0380..03FF,
  // so a scrambled file holds no readable JSON. Every build that reads the same files must use it.
  static constexpr int kSaveKey = 0x03A7;
  // A section file larger than this is taken as damaged before it is read (the largest real ones,
  // progress on many detailed pictures, are a few MiB).
  static constexpr std::uintmax_t kMaxSaveFileBytes = std::uintmax_t{64} << 20;

  // Authored settings.
  float saveInterval = 30;  // seconds; 0 or less switches the periodic save off
  bool enableEncryption = true;
  int key = kSaveKey;

  // The folder of the save files: <data folder>/SaveFiles.
  static std::string SaveFolderPath();
  // "<folder>/<saveId>.json".
  static std::string GetSaveFilePath(const std::string& saveId);

  // Sections.
  const std::vector<ISaveable*>& Saveables() const { return saveables_; }
  void Register(ISaveable& saveable);
  // Saves the section (in one transaction with the other registered ones), then forgets it.
  void Unregister(ISaveable& saveable);
  // Takes the section out of the list without saving it (it is being deleted).
  void Forget(ISaveable& saveable) { std::erase(saveables_, &saveable); }

  // Saving. Save() writes every section as one transaction and restarts the interval, so a failed
  // save is tried again on the next interval; Save(s) writes one section and answers whether its
  // file now holds the new content (a failure is logged, the old file stays).
  void Save();
  bool Save(ISaveable& saveable);

  // Called with the reason when a save fails after the last one succeeded (or first of all):
  // once per run of failures, so the player is told once and not on every interval.
  CallbackList<void(const std::string& reason)> OnSaveFailed;
  // Called after a save of every section (interval, pause, shutdown) wrote its files.
  CallbackList<void()> OnSaved;
  // Whether the last save failed.
  bool Failing() const { return failing_; }
  // Called before every file operation of a save (tests: crash injection).
  void SetStepHook(SaveTransaction::StepHook hook) { stepHook_ = std::move(hook); }

  // Loading: the section's root object, or nothing when there is no readable file.
  std::optional<JsonValue> LoadSave(ISaveable& saveable);
  std::optional<JsonValue> LoadSave(const std::string& saveId);
  bool HasSaveData(const std::string& saveId) const;

  // Deleting.
  // Deletes the section's file and forgets the section without saving it.
  void DeleteSave(ISaveable& saveable);
  void DeleteSaveFile(const std::string& saveId);
  // Deletes the save folder with everything in it.
  static void DeleteSaveData();
  // Developer command: forgets every section, deletes the save data and quits the app.
  static void DeleteSaveData(const std::vector<std::string>& args);

  // The scrambled (or unscrambled: the same operation) form of UTF-8 text: XOR of each UTF-16 code
  // unit with the low 16 bits of `key` (the utilities' scrambler).
  static std::string Scramble(const std::string& text, int key);

 protected:
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void RestartInterval();
  bool SaveSections(const std::vector<ISaveable*>& sections);

  std::vector<ISaveable*> saveables_;
  SaveTransaction::StepHook stepHook_;
  bool failing_ = false;
  bool recovered_ = false;
  std::chrono::system_clock::time_point nextSaveTime_{};
  bool firstFrameDone_ = false;
};

// A singleton manager that owns a save section: it registers and loads the section in InitSave()
// and writes it one last time when it is destroyed.
template <typename T>
class SaveableManager : public SingletonComponent<T>, public ISaveable {
 public:
  // Always saved; setting has no effect.
  bool ShouldSave() const override { return true; }
  void SetShouldSave(bool) override {}

 protected:
  // Called by the concrete manager in its creation step, once its own containers exist.
  void InitSave() {
    SaveManager* saveManager = SaveManager::Instance();
    std::optional<JsonValue> node;
    if (saveManager) {
      saveManager->Register(*this);
      node = saveManager->LoadSave(*this);
    }
    LoadSaveData(node.has_value(), node ? *node : JsonValue());
  }
  // Fills the manager from `saveData` when `exists`, else applies the first-run defaults.
  virtual void LoadSaveData(bool exists, const JsonValue& saveData) = 0;

  void OnDestroy() override {
    SingletonComponent<T>::OnDestroy();
    if (SaveManager::Exists()) SaveManager::Instance()->Unregister(*this);
  }
};

// A save section that is not a scene manager.
class SaveableObject : public ISaveable {
 public:
  SaveableObject() = default;
  SaveableObject(const SaveableObject&) = delete;
  SaveableObject& operator=(const SaveableObject&) = delete;
  // A section deleted without Destroy() leaves the save list unsaved (its data is gone by now),
  // so the manager never reaches it again.
  ~SaveableObject() override;

  bool ShouldSave() const override { return shouldSave; }
  void SetShouldSave(bool value) override { shouldSave = value; }
  virtual int SaveVersion() const = 0;

  // Registers with the save manager.
  void Register();
  // Unregisters, which saves the section first.
  void Destroy();

  bool shouldSave = true;
};

}  // namespace tintaro
