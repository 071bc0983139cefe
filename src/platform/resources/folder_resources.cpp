// Resources read from the app's assets folder.
#include <system_error>
#include <utility>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tintaro {
namespace {

// Maps a name to a file under the folder by trying extensions in a fixed order; the first regular
// file found decides the answer.
class FolderResources : public Resources {
 public:
  explicit FolderResources(std::filesystem::path folder) : folder_(std::move(folder)) {}

 protected:
  std::optional<std::string> FindText(std::string_view name) override {
    // With both "a.json" and "a.txt" present the JSON file wins. The empty extension comes last
    // and lets a name carry its own.
    for (const char* extension : {".json", ".txt", ""}) {
      std::filesystem::path path = folder_ / (std::string(name) + extension);
      // The overload with an error code does not throw for a failed query, which then counts as no
      // file.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      std::string problem;
      std::optional<std::string> text = files::ReadFileUpTo(path, kMaxResourceBytes, &problem);
      // A file that cannot be read ends the search without trying the next extension. This line is
      // logged on every attempt, the caller's miss once.
      if (!text) Log::Error("[Resources] " + path.string() + ": " + problem);
      return text;
    }
    return std::nullopt;
  }

  std::optional<PixelBuffer> FindPicture(std::string_view name) override {
    for (const char* extension : {".png", ".jpg", ".jpeg"}) {
      std::filesystem::path path = folder_ / (std::string(name) + extension);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      std::string error;
      std::optional<PixelBuffer> picture = codec::DecodeFile(path, &error);
      // As with texts, a broken "a.png" hides an intact "a.jpg".
      if (!picture) Log::Error("[Resources] " + path.string() + " cannot be decoded: " + error);
      return picture;
    }
    return std::nullopt;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<Resources> CreateFolderResources(std::filesystem::path folder) {
  return std::make_unique<FolderResources>(std::move(folder));
}

}  // namespace tintaro
