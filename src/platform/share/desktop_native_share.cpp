// The desktop stand-in of the native share and gallery bridge (see platform/native_share.h).
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/native_share.h"

extern char** environ;

namespace tintaro {

namespace {

constexpr std::string_view kTag = "[NativeShare] ";

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path();
}

// Starts `program` with `arguments` (no shell: the arguments reach it as they are), with stdin
// and stdout on /dev/null. When `output` is given, the program's stdout is read into it and the
// call waits for the program; otherwise the program runs on and is reaped in the background.
bool Spawn(const std::string& program, const std::vector<std::string>& arguments,
           std::string* output) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output) ::close(pipeFds[1]);
  if (rc != 0) {
    if (output) ::close(pipeFds[0]);
    return false;
  }
  if (!output) {
    // An opener may keep running (it hands the folder to a file manager); do not block the frame.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A folder name is short; anything longer is not an answer we can use.
    if (output->size() < 65536) output->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether files can be created in `folder`, or in the nearest folder above it that exists (a
// missing pictures folder is created on the first save).
bool CanWriteInto(std::filesystem::path folder) {
  std::error_code ec;
  folder = std::filesystem::absolute(folder, ec);
  if (ec) return false;
  while (true) {
    if (std::filesystem::exists(folder, ec))
      return std::filesystem::is_directory(folder, ec) &&
             ::access(folder.c_str(), W_OK | X_OK) == 0;
    if (!folder.has_parent_path() || folder.parent_path() == folder) return false;
    folder = folder.parent_path();
  }
}

// Whether `program` names an executable file, directly or on PATH.
bool ProgramExists(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

constexpr const char* kChooseAnother =
    " Start the game with --pictures-dir DIR to keep your pictures in another folder.";

class DesktopNativeShare : public NativeShareBridge {
 public:
  explicit DesktopNativeShare(DesktopShareOptions options) : options_(std::move(options)) {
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
    if (!ProgramExists(options_.opener) || !Spawn(options_.opener, {folder.string()}, nullptr)) {
      if (!options_.opener.empty())
        Log::Warning(std::string(kTag) + "cannot start " + options_.opener);
      problem_ = "Nothing on this computer can open the picture to share it. It is saved as " +
                 copy.string() + ".";
    }
    // The clipboard needs SDL's video subsystem (the window); headless runs have none.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      std::string text = options_.shareText.empty() ? copy.string() : options_.shareText;
      if (SDL_SetClipboardText(text.c_str()) != 0)
        Log::Warning(std::string(kTag) + "cannot set the clipboard: " + SDL_GetError());
    }
  }

  // Utils class.
  bool HasPermission(const std::string& permission) override {
    problem_.clear();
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
  std::string problem_;
};

}  // namespace

std::filesystem::path UserPicturesFolder() {
  std::filesystem::path home = HomeFolder();
  std::string answer;
  if (Spawn("xdg-user-dir", {"PICTURES"}, &answer)) {
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
      answer.pop_back();
    std::filesystem::path folder(answer);
    // xdg-user-dir answers the home folder itself when no pictures folder is configured.
    if (folder.is_absolute() && folder.lexically_normal() != home.lexically_normal() &&
        answer.find('\n') == std::string::npos)
      return folder;
  }
  return home.empty() ? std::filesystem::path("Pictures") : home / "Pictures";
}

std::unique_ptr<NativeShareBridge> CreateDesktopNativeShare(DesktopShareOptions options) {
  return std::make_unique<DesktopNativeShare>(std::move(options));
}

}  // namespace tintaro
