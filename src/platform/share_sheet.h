// The share sheet: hands a subject, a text, an address and files to a given app or to the system's
// chooser and reports how it went. The app's sheet is its engine's Services::shareSheet (the
// desktop one on a computer); tests use the recording double. Main thread only: results arrive
// there.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/callback.h"

namespace tintaro {

// The result of one share, as the sheet reports it (the numbers are those it sends).
enum class ShareResult { Unknown = 0, Shared = 1, NotShared = 2 };

struct ShareRequest {
  std::string subject;
  std::string text;
  std::string url;
  std::vector<std::filesystem::path> files;
  // App packages to hand the share to; empty: the system's chooser.
  std::vector<std::string> targets;
};

class ShareSheet {
 public:
  // The result of one share and the app it went to (empty when not known).
  using Done = std::function<void(ShareResult result, const std::string& target)>;

  virtual ~ShareSheet() = default;

  // Whether the app of `package` is installed.
  virtual bool IsInstalled(const std::string& package) const = 0;
  // Opens the share; `done` (may be empty) runs once with its result, then every onCompleted
  // listener with the same result.
  virtual void Share(const ShareRequest& request, Done done) = 0;
  // How the last share went, in the player's words (where the files went, or what went wrong);
  // empty when the sheet has nothing to add to the result.
  virtual std::string LastMessage() const { return {}; }

  // Every completed share's report, after the share's own `done`.
  CallbackList<void(ShareResult result, const std::string& target)> onCompleted;
};

// The desktop sheet (platform/share/). No phone app is installed on a computer, so a share to a
// target app answers NotShared with the reason. The chooser copies the files into
// <pictures>/<app folder>/Shared and writes the subject, text and address beside them as a text
// file, puts that text on the clipboard when there is one, and opens the folder with the desktop's
// opener; it answers Shared only when every file and the text were really written.
struct DesktopShareSheetOptions {
  // Empty: the user's pictures folder.
  std::filesystem::path picturesFolder;
  std::string appFolderName = "Tintaro";
  // A program started with the folder as its only argument; empty: the folder is not opened.
  std::string opener = "xdg-open";
};

std::unique_ptr<ShareSheet> CreateDesktopShareSheet(DesktopShareSheetOptions options = {});

// The test double: installed apps and the result it answers are switches; every share is
// recorded, with the bytes of its files as they were when it was made.
class RecordingShareSheet : public ShareSheet {
 public:
  struct Call {
    ShareRequest request;
    std::vector<std::string> fileBytes;  // one per file; empty when it could not be read
  };

  std::vector<std::string> installed;
  // Answered at once unless `holdResults`; then Answer() gives the results later.
  ShareResult answer = ShareResult::Shared;
  bool holdResults = false;
  // Answers every share twice, as a faulty sheet might.
  bool repeatAnswer = false;
  std::vector<Call> calls;

  bool IsInstalled(const std::string& package) const override;
  void Share(const ShareRequest& request, Done done) override;
  // Answers the oldest held share with `result`; false when none is held.
  bool Answer(ShareResult result, const std::string& target = {});
  std::size_t Held() const { return held_.size(); }

 private:
  struct Pending {
    Done done;
    std::string target;
  };
  void Report(const Done& done, ShareResult result, const std::string& target);
  std::vector<Pending> held_;
};

}  // namespace tintaro
