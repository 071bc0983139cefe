// The preferences store: small named values kept across runs (the task entries, account details).
// Values live in memory; Save writes them. The file store keeps one JSON file in the private data
// folder; the memory store is the twin for tests. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tintaro {

class Prefs {
 public:
  Prefs() = default;
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;
  virtual ~Prefs() = default;

  // Reading. An absent key, or one that holds a value of another type, reads as `fallback`.
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  bool HasKey(std::string_view key) const;

  // Writing, in memory until Save. A key or text that is not valid UTF-8, an empty key and a float
  // that is not finite are refused (logged, false): the file could not hold them unchanged.
  bool SetString(std::string_view key, std::string_view value);
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the values when they changed since the last save; true when they are stored. A failed
  // write keeps the previous file and logs why; the values stay in memory for the next try.
  bool Save();
  // Whether values changed since the last successful save.
  bool Dirty() const { return dirty_; }

  using Value = std::variant<std::string, int, float>;
  using Values = std::map<std::string, Value, std::less<>>;

 protected:
  const Values& AllValues() const { return values_; }
  // Replaces the values without marking them changed (a store loading what it has kept).
  void Restore(Values values) { values_ = std::move(values); }
  // Stores every value; true on success.
  virtual bool Write(const Values& values) = 0;

 private:
  bool Set(std::string_view key, Value value);

  Values values_;
  bool dirty_ = false;
};

// The twin for tests: keeps the values in memory and counts the saves.
class MemoryPrefs : public Prefs {
 public:
  int SaveCount() const { return saveCount_; }
  // When set, saves fail (a full disk).
  void SetFailWrites(bool fail) { failWrites_ = fail; }

 protected:
  bool Write(const Values& values) override;

 private:
  int saveCount_ = 0;
  bool failWrites_ = false;
};

// The values as one JSON file, {"strings":{..},"ints":{..},"floats":{..}}, written atomically
// (readable by the owner only), so a crash or kill during Save leaves the old or the new file.
// A file that cannot be read is moved aside and logged, and the store starts empty.
class FilePrefs : public Prefs {
 public:
  // The file the app uses in its private data folder.
  static constexpr const char* kFileName = "prefs.json";
  // A larger file is taken as damaged, and a save that would be larger is refused.
  static constexpr std::size_t kMaxFileBytes = 8u << 20;

  explicit FilePrefs(std::filesystem::path path);
  const std::filesystem::path& Path() const { return path_; }

 protected:
  bool Write(const Values& values) override;

 private:
  void Load();

  std::filesystem::path path_;
};

}  // namespace tintaro
