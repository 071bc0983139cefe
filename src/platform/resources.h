// Built-in resources by name: texts, JSON documents and pictures that ship with the app (the task
// table "task_cfg", sprites "Sprites/zhu"). The folder store reads the installed assets folder; the
// memory store is the twin for tests. A miss answers none and is logged once per name. Main thread
// only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/render.h"

namespace tintaro {

class Resources {
 public:
  Resources() = default;
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  virtual ~Resources() = default;

  // A name is a relative path of folders and a file name without its extension, separated by "/";
  // "..", "." and empty parts are refused. Texts are found as "<name>.json", "<name>.txt" or
  // "<name>"; pictures as "<name>.png", "<name>.jpg" or "<name>.jpeg".
  std::optional<std::string> LoadText(std::string_view name);
  // The text, parsed; a text that is not JSON is logged and answers none.
  std::optional<JsonValue> LoadJson(std::string_view name);
  std::optional<PixelBuffer> LoadPicture(std::string_view name);

  // Whether `name` is a well-formed resource name.
  static bool IsValidName(std::string_view name);

 protected:
  // Lookups of a valid name; none when absent (the caller logs the miss).
  virtual std::optional<std::string> FindText(std::string_view name) = 0;
  virtual std::optional<PixelBuffer> FindPicture(std::string_view name) = 0;

 private:
  void ReportMiss(std::string_view kind, std::string_view name, std::string_view why);

  std::set<std::string, std::less<>> reported_;
};

// The twin for tests.
class MemoryResources : public Resources {
 public:
  void AddText(std::string name, std::string text) { texts_[std::move(name)] = std::move(text); }
  void AddPicture(std::string name, PixelBuffer picture) {
    pictures_[std::move(name)] = std::move(picture);
  }

 protected:
  std::optional<std::string> FindText(std::string_view name) override;
  std::optional<PixelBuffer> FindPicture(std::string_view name) override;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, PixelBuffer, std::less<>> pictures_;
};

// Resources from `folder` (the app's assets), decoded with the picture codecs. Texts larger than
// kMaxResourceBytes are refused.
inline constexpr std::size_t kMaxResourceBytes = 16u << 20;
std::unique_ptr<Resources> CreateFolderResources(std::filesystem::path folder);

}  // namespace tintaro
