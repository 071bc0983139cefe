// The desktop share sheet (see platform/share_sheet.h).
#include <SDL.h>

#include <map>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/native_share.h"
#include "platform/share/desktop_programs.h"
#include "platform/share_sheet.h"

namespace tintaro {
namespace {

constexpr std::string_view kTag = "[ShareSheet] ";

// The player's name of a phone app, for the "not installed" answer.
std::string AppName(const std::string& package) {
  static const std::map<std::string, std::string> kNames = {
      {"com.whatsapp", "WhatsApp"},       {"com.instagram.android", "Instagram"},
      {"com.twitter.android", "Twitter"}, {"com.facebook.katana", "Facebook"},
      {"com.facebook.orca", "Messenger"},
  };
  auto found = kNames.find(package);
  // An unlisted package is named by its id, so the message still says which app was asked for.
  return found != kNames.end() ? found->second : package;
}

// What the share says, as one text: the subject, then the text with the address after it unless
// the text carries it already.
std::string ShareText(const ShareRequest& request) {
  std::string text = request.subject;
  // The blank line goes in only between two parts that both exist: "Hi" and "Look" become "Hi", an
  // empty line and "Look", while a lone subject gets no trailing break.
  if (!text.empty() && !request.text.empty()) text += "\n\n";
  text += request.text;
  if (!request.url.empty() && request.text.find(request.url) == std::string::npos)
    text += request.url;
  return text;
}

// Share picks one of two paths: a request with targets is refused with a reason, one without goes
// to CopyToFolder. Both leave their explanation in message_, which LastMessage returns until the
// next Share.
class DesktopShareSheet : public ShareSheet {
 public:
  explicit DesktopShareSheet(DesktopShareSheetOptions options) : options_(std::move(options)) {
    // The options are settled once here, so CopyToFolder can join them into a path without
    // checking them again. The app folder name passes through SafeFileName because it becomes a
    // part of that path.
    if (options_.picturesFolder.empty()) options_.picturesFolder = UserPicturesFolder();
    options_.appFolderName = SafeFileName(options_.appFolderName, "Tintaro");
  }

  // This agrees with Share, which answers NotShared for every request that names a target.
  bool IsInstalled(const std::string&) const override { return false; }

  void Share(const ShareRequest& request, Done done) override {
    message_.clear();
    std::string target;
    ShareResult result = ShareResult::NotShared;
    if (!request.targets.empty()) {
      // Only the first target is named in the message and reported back; the others are not looked
      // at.
      target = request.targets.front();
      message_ = AppName(target) + " is not installed on this computer.";
      Log::Info(std::string(kTag) + message_);
    } else if (CopyToFolder(request)) {
      result = ShareResult::Shared;
    }
    // message_ is complete before either callback runs, so a listener can ask LastMessage about
    // this very share. The target is empty for a share that went to the folder.
    if (done) done(result, target);
    onCompleted(result, target);
  }

  std::string LastMessage() const override { return message_; }

 private:
  // Copies the files and the text into the Shared folder; true when all of it was written.
  bool CopyToFolder(const ShareRequest& request) {
    const std::filesystem::path folder =
        options_.picturesFolder / options_.appFolderName / "Shared";
    std::string error;
    // The first file that fails ends the share with false; files copied before it stay in the
    // folder.
    for (const std::filesystem::path& file : request.files) {
      std::optional<std::string> bytes = files::ReadFile(file);
      if (!bytes) {
        Log::Error(std::string(kTag) + "cannot read " + file.string());
        message_ = "The picture could not be prepared for sharing.";
        return false;
      }
      // An empty path from WriteNewFile means failure, with the reason in `error`. The name is
      // rebuilt from the cleaned stem and the file's own extension.
      if (WriteNewFile(folder, SafeFileName(file.stem().string(), "picture"),
                       file.extension().string(), *bytes, &error)
              .empty()) {
        Log::Error(std::string(kTag) + "cannot share " + file.string() + ": " + error);
        message_ = "The share could not be put in " + folder.string() + " (" + error + ").";
        return false;
      }
    }
    const std::string text = ShareText(request);
    // The text file is written even when the request holds no text, so a share of pictures alone
    // also gets one.
    const std::filesystem::path textFile = WriteNewFile(folder, "share", ".txt", text, &error);
    if (textFile.empty()) {
      Log::Error(std::string(kTag) + "cannot write the share text: " + error);
      message_ = "The share could not be put in " + folder.string() + " (" + error + ").";
      return false;
    }
    Log::Info(std::string(kTag) + "Shared to " + folder.string());
    message_ = "Shared: it is in " + folder.string();
    // The clipboard needs SDL's video subsystem (the window); headless runs have none.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      // The files are already written by now, so a clipboard failure is only logged and the share
      // still counts as Shared. The message is built in pieces: "Shared: it is in <folder>", this
      // clause if the copy worked, then the full stop.
      if (SDL_SetClipboardText(text.c_str()) == 0)
        message_ += ", and the text is on the clipboard";
      else
        Log::Warning(std::string(kTag) + "cannot set the clipboard: " + SDL_GetError());
    }
    message_ += ".";
    // An empty opener fails ProgramExists and is passed over silently. With no output asked for,
    // Spawn returns without waiting for the opener, and a failed start does not change the result.
    if (desktop::ProgramExists(options_.opener) &&
        !desktop::Spawn(options_.opener, {folder.string()}, nullptr))
      Log::Warning(std::string(kTag) + "cannot start " + options_.opener);
    return true;
  }

  DesktopShareSheetOptions options_;
  std::string message_;
};

}  // namespace

std::unique_ptr<ShareSheet> CreateDesktopShareSheet(DesktopShareSheetOptions options) {
  return std::make_unique<DesktopShareSheet>(std::move(options));
}

}  // namespace tintaro
