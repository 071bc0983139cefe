/*
 * Records each share with its files' bytes and then answers it, at once or, while `holdResults` is
 * set, when Answer is called. Held shares queue in held_ and are answered oldest first; both ways
 * end in Report, which runs `done` before the onCompleted listeners.
 */
#include "platform/share_sheet.h"

#include <algorithm>

#include "platform/files.h"

namespace tintaro {

bool RecordingShareSheet::IsInstalled(const std::string& package) const {
  return std::find(installed.begin(), installed.end(), package) != installed.end();
}

void RecordingShareSheet::Share(const ShareRequest& request, Done done) {
  Call call{request, {}};
  for (const std::filesystem::path& file : request.files)
    call.fileBytes.push_back(files::ReadFile(file).value_or(std::string()));
  calls.push_back(std::move(call));
  const std::string target = request.targets.empty() ? std::string() : request.targets.front();
  if (holdResults) {
    held_.push_back({std::move(done), target});
    return;
  }
  Report(done, answer, target);
}

bool RecordingShareSheet::Answer(ShareResult result, const std::string& target) {
  if (held_.empty()) return false;
  // The entry leaves the queue before Report runs, so a callback that shares or answers again
  // finds held_ already up to date.
  Pending next = std::move(held_.front());
  held_.erase(held_.begin());
  Report(next.done, result, target.empty() ? next.target : target);
  return true;
}

void RecordingShareSheet::Report(const Done& done, ShareResult result, const std::string& target) {
  for (int i = 0; i < (repeatAnswer ? 2 : 1); ++i) {
    if (done) done(result, target);
    onCompleted(result, target);
  }
}

}  // namespace tintaro
