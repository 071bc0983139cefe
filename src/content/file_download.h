// A download into a file that is only ever whole: the body is written to a partial file and
// renamed to its place when complete; a failure, a cancel or the end of the object (its routine
// stopped) removes the partial file. While it runs the partial file is locked (flock), so a
// partial file left by a killed run can be told from one being written. For the caches whose
// files count as present once they exist (asset bundles, the image package). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/http.h"

namespace tintaro {

class FileDownload {
 public:
  // Starts at once on `http` (null: fails at once). Missing folders are created.
  FileDownload(HttpClient* http, std::string url, std::filesystem::path path,
               std::filesystem::path partialPath, std::int64_t maxBytes);
  ~FileDownload();
  FileDownload(const FileDownload&) = delete;
  FileDownload& operator=(const FileDownload&) = delete;

  bool IsDone() const;
  // Done and stored at its path.
  bool Succeeded() const;
  // Why it failed; empty otherwise.
  const std::string& Error() const;

  // Removes the files in `folder` whose name ends with `suffix` that no running download holds
  // (left by a run that was killed mid-download); returns how many.
  static int RemoveAbandoned(const std::filesystem::path& folder, const std::string& suffix);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tintaro
