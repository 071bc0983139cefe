// The desktop stand-in of the native share and gallery bridge (see platform/native_share.h).
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/native_share.h"
#include "platform/share/desktop_programs.h"

namespace tintaro {

namespace {

using desktop::ProgramExists;
using desktop::Spawn;

constexpr std::string_view kTag = "[NativeShare] ";

// Empty when HOME is unset or empty; UserPicturesFolder checks for that before building its
// default.
std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path();
}

// Whether files can be created in `folder`, or in the nearest folder above it that exists (a
// missing pictures folder is created on the first save).
bool CanWriteInto(std::filesystem::path folder) {
  std::error_code ec;
  // Made absolute so that the walk upwards has parents to visit: a bare "Pictures" has none. With
  // /home/u/Pictures missing, the loop moves to /home/u and answers for that folder.
  folder = std::filesystem::absolute(folder, ec);
  if (ec) return false;
  while (true) {
    // The first path that exists settles the answer. A plain file in the way gives false, and
    // creating entries in a folder takes both write and search permission.
    if (std::filesystem::exists(folder, ec))
      return std::filesystem::is_directory(folder, ec) &&
             ::access(folder.c_str(), W_OK | X_OK) == 0;
    // The root is its own parent, so without this test the loop would never end when nothing on
    // the way exists.
    if (!folder.has_parent_path() || folder.parent_path() == folder) return false;
    folder = folder.parent_path();
  }
}

// Starts with a space because it is appended to a finished sentence in the problem texts.
constexpr const char* kChooseAnother =
    " Start the game with --pictures-dir DIR to keep your pictures in another folder.";

// Sharing, the permission check and saving each clear `problem_` first and fill it on failure, so
// LastProblem() speaks of the latest of these calls. The log gets the technical detail, `problem_`
// the sentence for the player.
class DesktopNativeShare : public NativeShareBridge {
 public:
  explicit DesktopNativeShare(DesktopShareOptions options) : options_(std::move(options)) {
    // AppFolder() joins these two options, so both must be settled before the clean-up loop below
    // uses it.
    if (options_.picturesFolder.empty()) options_.picturesFolder = UserPicturesFolder();
    options_.appFolderName = SafeFileName(options_.appFolderName, "Tintaro");
    // A save or share killed half-way left a hidden temporary file; nothing else ever removes it.
    for (const std::filesystem::path& folder : {AppFolder(), AppFolder() / "Shared"})
      if (int removed = RemoveStaleNewFileTemporaries(folder); removed > 0)
        Log::Info(std::string(kTag) + "Removed " + std::to_string(removed) +
                  " unfinished picture file(s) from " + folder.string());
  }

  bool HasClass(std::string_view className) const override {
    return className == kNativeShareClass || className == kNativeUtilsClass;
  }

  // Share class.
  bool ShareToTwitter(const std::string&, const std::string&) override {
    Log::Info(std::string(kTag) + "Twitter is not available on this desktop");
    return false;
  }
  bool ShareToInstagram(const std::string&, const std::string&) override {
    Log::Info(std::string(kTag) + "Instagram is not available on this desktop");
    return false;
  }

  // Copies the picture into the app's "Shared" folder, opens that folder with the configured
  // program and fills the clipboard. There is no return value, so `problem_` is the only sign of
  // failure. It can be set although the copy exists, when just the opening failed.
  void ShareToOther(const std::string& imagePath) override {
    problem_.clear();
    std::optional<std::string> bytes = files::ReadFile(imagePath);
    if (!bytes) {
      Log::Error(std::string(kTag) + "cannot read " + imagePath);
      problem_ = "The picture could not be prepared for sharing.";
      return;
    }
    std::filesystem::path source(imagePath);
    std::filesystem::path folder = AppFolder() / "Shared";
    std::string error;
    // An empty path means that nothing was written, with the reason in `error`. An unusable name
    // falls back to "picture", while the source's extension is kept.
    std::filesystem::path copy =
        WriteNewFile(folder, SafeFileName(source.stem().string(), "picture"),
                     source.extension().string(), *bytes, &error);
    if (copy.empty()) {
      Log::Error(std::string(kTag) + "cannot share the picture: " + error);
      problem_ = "The picture could not be put in " + folder.string() + " (" + error + ")." +
                 kChooseAnother;
      return;
    }
    Log::Info(std::string(kTag) + "Shared picture: " + copy.string());
    // The opener is given the folder, not the picture. A failure here does not return: the copy is
    // already on disk, so the clipboard is still filled below.
    if (!ProgramExists(options_.opener) || !Spawn(options_.opener, {folder.string()}, nullptr)) {
      // An empty opener is a setting rather than a failed start, so it is not logged, though the
      // player is still told where the picture is.
      if (!options_.opener.empty())
        Log::Warning(std::string(kTag) + "cannot start " + options_.opener);
      problem_ = "Nothing on this computer can open the picture to share it. It is saved as " +
                 copy.string() + ".";
    }
    // The clipboard needs SDL's video subsystem (the window); headless runs have none.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      // Without a share text the clipboard receives the path of the copy, so there is something to
      // paste either way.
      std::string text = options_.shareText.empty() ? copy.string() : options_.shareText;
      if (SDL_SetClipboardText(text.c_str()) != 0)
        Log::Warning(std::string(kTag) + "cannot set the clipboard: " + SDL_GetError());
    }
  }

  // Utils class.
  bool HasPermission(const std::string& permission) override {
    problem_.clear();
    // Any other permission is denied without a problem text.
    if (permission != kWriteStoragePermission) return false;
    if (CanWriteInto(options_.picturesFolder)) return true;
    problem_ = "The pictures folder " + AppFolder().string() +
               " cannot be written (it is read-only, or not a folder)." + kChooseAnother;
    return false;
  }

  bool SaveImageToGallery(const std::string& imagePath, const std::string& imageName,
                          const std::string&) override {
    problem_.clear();
    // The description has no place in a plain file on the desktop; the name becomes the file's.
    std::optional<std::string> bytes = files::ReadFile(imagePath);
    if (!bytes) {
      Log::Error(std::string(kTag) + "cannot read " + imagePath);
      problem_ = "The picture could not be prepared for saving.";
      return false;
    }
    std::string extension = std::filesystem::path(imagePath).extension().string();
    // The extension comes from the source file, not from `imageName`: /tmp/shot.jpg stays .jpg,
    // and /tmp/shot becomes .png.
    if (extension.empty()) extension = ".png";
    std::string error;
    std::filesystem::path saved =
        WriteNewFile(AppFolder(), SafeFileName(imageName, "Picture"), extension, *bytes, &error);
    if (saved.empty()) {
      Log::Error(std::string(kTag) + "cannot save the picture: " + error);
      problem_ = "The picture could not be saved in " + AppFolder().string() + " (" + error + ")." +
                 kChooseAnother;
      return false;
    }
    Log::Info(std::string(kTag) + "Saved picture: " + saved.string());
    return true;
  }

 private:
  std::filesystem::path AppFolder() const {
    return options_.picturesFolder / options_.appFolderName;
  }

  std::string LastProblem() const override { return problem_; }

  DesktopShareOptions options_;
  // Empty when the last share, permission check or save had nothing to report.
  std::string problem_;
};

}  // namespace

std::filesystem::path UserPicturesFolder() {
  // What `xdg-user-dir PICTURES` answers, read from the user-dirs file itself (spawning the
  // script cost 5-10 ms a call at start-up): its XDG_PICTURES_DIR="$HOME/..." or "/..." line,
  // else the variable of that name, else the home folder; the home folder itself (no pictures
  // folder configured) means ~/Pictures.
  const std::filesystem::path home = HomeFolder();
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path config =
      configHome && *configHome ? std::filesystem::path(configHome) : home / ".config";
  std::string answer, problem;
  constexpr std::uintmax_t kLargestUserDirsFile = 64 * 1024;
  // A missing or unreadable file is not an error: `problem` is not reported, and the environment
  // variable is tried next.
  if (std::optional<std::string> text =
          files::ReadFileUpTo(config / "user-dirs.dirs", kLargestUserDirsFile, &problem)) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    for (std::size_t start = 0; start < text->size();) {
      std::size_t end = text->find('\n', start);
      // A last line without a newline runs to the end of the text; `start` then passes the size
      // and the loop ends.
      if (end == std::string::npos) end = text->size();
      std::string_view line(text->data() + start, end - start);
      start = end + 1;
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
      // The key includes the opening quote, so comment lines and other folders' entries are
      // skipped, and what remains after it is the value up to the closing quote.
      if (line.substr(0, kKey.size()) != kKey) continue;
      line.remove_prefix(kKey.size());
      const std::size_t quote = line.find('"');
      if (quote == std::string_view::npos) continue;
      std::string value(line.substr(0, quote));
      // $HOME is replaced only as a whole path element: with home /home/u, "$HOME/Pics" becomes
      // "/home/u/Pics", the five characters of $HOME being cut. "$HOMEWORK/Pics" stays as it is
      // and is dropped below as not absolute.
      if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        value = home.string() + value.substr(5);
      answer = value;  // the last line wins, as when the shell reads the file
    }
  }
  // Also reached when the file's last matching line has an empty value.
  if (answer.empty())
    if (const char* variable = std::getenv("XDG_PICTURES_DIR")) answer = variable;
  const std::filesystem::path folder(answer);
  if (!answer.empty() && folder.is_absolute() &&
      folder.lexically_normal() != home.lexically_normal())
    return folder;
  // Without a home folder the result is relative, so it depends on the working directory.
  return home.empty() ? std::filesystem::path("Pictures") : home / "Pictures";
}

std::unique_ptr<NativeShareBridge> CreateDesktopNativeShare(DesktopShareOptions options) {
  return std::make_unique<DesktopNativeShare>(std::move(options));
}

}  // namespace tintaro
