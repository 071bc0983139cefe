// The desktop share and gallery bridge: new files never replace old ones, the gallery and the
// storage permission follow the pictures folder, the app shares answer false, "share to other"
// copies the picture, opens its folder and fills the clipboard. Also the recording double.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/native_share.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Lists the direct entries, subfolders included. The sort is needed because directory_iterator
// gives no fixed order, and callers compare whole lists.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets an environment variable for the test's lifetime.
class EnvVar {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  // Only the pointer to the name is kept, so the name must outlive this object; a string literal
  // does.
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    // A variable that was not set before is removed again, rather than left behind as an empty
    // string.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(NativeShareFiles, NewFilesNeverReplaceEarlierOnes) {
  TempFolder temp;
  // Neither "a" nor "b" exists yet, so the first WriteNewFile has to create both.
  fs::path folder = temp.Path() / "a" / "b";  // created on the way
  std::string error;
  fs::path first = WriteNewFile(folder, "Picture", ".png", "one", &error);
  fs::path second = WriteNewFile(folder, "Picture", ".png", "two", &error);
  fs::path third = WriteNewFile(folder, "Picture", ".png", "three", &error);
  EXPECT_EQ(first, folder / "Picture.png") << error;
  EXPECT_EQ(second, folder / "Picture (2).png");
  EXPECT_EQ(third, folder / "Picture (3).png");
  EXPECT_EQ(files::ReadFile(first), "one");
  EXPECT_EQ(files::ReadFile(second), "two");
  EXPECT_EQ(files::ReadFile(third), "three");
  // No temporary files are left behind, and others may read the pictures.
  EXPECT_EQ(FileNames(folder).size(), 3u);
  // Masking with others_read leaves just that bit, so the check holds whatever the other
  // permission bits are.
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(NativeShareFiles, UnwritableFolderIsReportedNotIgnored) {
  TempFolder temp;
  ASSERT_TRUE(files::WriteFileAtomic(temp.Path() / "file", "x"));
  std::string error;
  // "file" is a regular file, so no folder "sub" can be made beneath it, even by root. Failure
  // shows as an empty path together with an error text.
  EXPECT_TRUE(WriteNewFile(temp.Path() / "file" / "sub", "Picture", ".png", "x", &error).empty());
  EXPECT_FALSE(error.empty());
}

TEST(NativeShareFiles, NamesAreMadeSafeForFiles) {
  // Separators and line breaks turn into underscores, and spaces and dots at the ends are trimmed:
  // "../../etc/passwd" becomes ".._.._etc_passwd" and then "_.._etc_passwd". A name with nothing
  // left, such as "..", gives the fallback. 花 takes 3 bytes in UTF-8, so 199 + 3 passes 200 and
  // the character is dropped whole; 198 x's and a space fit, but the space is then trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"My Picture", "My Picture"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {"..", "fallback"},
      {"", "fallback"},
      {" .hidden ", "hidden"},
      {"line\nbreak", "line_break"},
      {"花 picture", "花 picture"},
      // Cut to 200 bytes between characters, then trimmed.
      {std::string(199, 'x') + "花花", std::string(199, 'x')},
      {std::string(198, 'x') + " 花", std::string(198, 'x')},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(SafeFileName(in, "fallback"), want) << in;
  EXPECT_LE(SafeFileName(std::string(1000, 'x'), "f").size(), 200u);
}

class DesktopShareTest : public ::testing::Test {
 protected:
  DesktopShareTest() {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(files::WriteFileAtomic(source, "PNG bytes"));
    options.picturesFolder = pictures;
    // The default opener is cleared so that these tests do not start the desktop's own program;
    // the tests that check opening set one themselves.
    options.opener.clear();
  }
  // Must stay declared before pictures and source, whose initialisers call temp.Path(); members
  // are initialised in declaration order.
  TempFolder temp;
  fs::path pictures = temp.Path() / "Pictures";
  fs::path source = temp.Path() / "data" / "images" / "share_image.png";
  DesktopShareOptions options;
};

TEST_F(DesktopShareTest, BridgeExistsButHasNoSocialApps) {
  auto bridge = CreateDesktopNativeShare(options);
  EXPECT_TRUE(bridge->HasClass(kNativeShareClass));
  EXPECT_TRUE(bridge->HasClass(kNativeUtilsClass));
  EXPECT_FALSE(bridge->HasClass("com.example.Other"));
  EXPECT_FALSE(bridge->ShareToTwitter("", source.string()));
  EXPECT_FALSE(bridge->ShareToInstagram("", source.string()));
  EXPECT_FALSE(fs::exists(pictures));  // nothing was written for them
}

TEST_F(DesktopShareTest, StoragePermissionFollowsThePicturesFolder) {
  // Missing but creatable counts as writable: the first save creates it.
  EXPECT_TRUE(
      CreateDesktopNativeShare(options)->HasPermission(std::string(kWriteStoragePermission)));
  EXPECT_FALSE(CreateDesktopNativeShare(options)->HasPermission("android.permission.CAMERA"));
  ASSERT_TRUE(files::WriteFileAtomic(temp.Path() / "blocked", "a file, not a folder"));
  // The parent of this folder is a regular file, so the folder can be neither written nor created,
  // and the permission is refused.
  options.picturesFolder = temp.Path() / "blocked" / "Pictures";
  EXPECT_FALSE(
      CreateDesktopNativeShare(options)->HasPermission(std::string(kWriteStoragePermission)));
  if (geteuid() != 0) {  // root may write anywhere
    fs::create_directories(pictures);
    // Read and execute without write lets the owner list the folder but not add files to it.
    fs::permissions(pictures, fs::perms::owner_read | fs::perms::owner_exec);
    // A fresh options object is used because options.picturesFolder already points below the
    // blocked file by now.
    DesktopShareOptions readOnly;
    readOnly.picturesFolder = pictures;
    EXPECT_FALSE(
        CreateDesktopNativeShare(readOnly)->HasPermission(std::string(kWriteStoragePermission)));
    fs::permissions(pictures, fs::perms::owner_all);
  }
}

TEST_F(DesktopShareTest, GallerySavesKeepEveryPictureAndReportFailures) {
  auto bridge = CreateDesktopNativeShare(options);
  EXPECT_TRUE(bridge->SaveImageToGallery(source.string(), "My Works", "a description"));
  // The source gets new bytes between the two saves, so the contents checked below show which save
  // produced which file.
  ASSERT_TRUE(files::WriteFileAtomic(source, "other PNG bytes"));
  EXPECT_TRUE(bridge->SaveImageToGallery(source.string(), "My Works", "a description"));
  // An empty title falls back to "Picture", as the list below shows.
  EXPECT_TRUE(bridge->SaveImageToGallery(source.string(), "", ""));
  fs::path gallery = pictures / "Tintaro";
  // "My Works (2).png" sorts first because a space has a lower byte value than a dot.
  EXPECT_EQ(FileNames(gallery),
            (std::vector<std::string>{"My Works (2).png", "My Works.png", "Picture.png"}));
  EXPECT_EQ(files::ReadFile(gallery / "My Works.png"), "PNG bytes");
  EXPECT_EQ(files::ReadFile(gallery / "My Works (2).png"), "other PNG bytes");
  // A name cannot steer the file out of the gallery.
  EXPECT_TRUE(bridge->SaveImageToGallery(source.string(), "../escape", ""));
  EXPECT_FALSE(fs::exists(pictures / "escape.png"));
  // The slash becomes an underscore and the leading dots are trimmed: "../escape" turns into
  // ".._escape" and then "_escape".
  EXPECT_TRUE(fs::exists(gallery / "_escape.png"));

  // Two separate causes of failure follow: a source picture that does not exist, and a pictures
  // folder that is really a file. Both must return false.
  EXPECT_FALSE(bridge->SaveImageToGallery((temp.Path() / "missing.png").string(), "x", ""));
  ASSERT_TRUE(files::WriteFileAtomic(temp.Path() / "blocked", "a file, not a folder"));
  options.picturesFolder = temp.Path() / "blocked";
  EXPECT_FALSE(CreateDesktopNativeShare(options)->SaveImageToGallery(source.string(), "x", ""));
}

TEST_F(DesktopShareTest, ShareToOtherCopiesOpensAndFillsTheClipboard) {
  // A stand-in opener that writes down the folder it was given. It is started once per share, so
  // it writes a file of its own and renames it: the file appears whole, never truncated by the
  // other run while the test reads it.
  fs::path opened = temp.Path() / "opened.txt";
  fs::path opener = temp.Path() / "opener.sh";
  ASSERT_TRUE(files::WriteFileAtomic(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() +
                                                 ".$$' && mv '" + opened.string() + ".$$' '" +
                                                 opened.string() + "'\n"));
  // The script is started as a program, so it needs the execute permission besides its contents.
  fs::permissions(opener, fs::perms::owner_all);
  options.opener = opener.string();
  options.shareText = "Look what I coloured";

  // SDL's clipboard belongs to the video subsystem, so this has to run before the shares that fill
  // the clipboard.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  auto bridge = CreateDesktopNativeShare(options);
  bridge->ShareToOther(source.string());
  // The second share of the same picture must be kept as a numbered copy instead of replacing the
  // first.
  bridge->ShareToOther(source.string());
  fs::path shared = pictures / "Tintaro" / "Shared";
  EXPECT_EQ(FileNames(shared),
            (std::vector<std::string>{"share_image (2).png", "share_image.png"}));
  EXPECT_EQ(files::ReadFile(shared / "share_image.png"), "PNG bytes");
  // SDL hands over an allocated string, which the caller must release with SDL_free.
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "Look what I coloured");
  SDL_free(clip);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);

  // The opener is a separate process and may finish after ShareToOther returns, so the test polls,
  // for up to 500 × 10 ms = 5 seconds, until its file appears.
  for (int i = 0; i < 500 && !fs::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (int i = 0; i < 100 && files::ReadFile(opened).value_or("").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The opener receives the folder, not the picture. The script's printf adds no newline, so the
  // text matches exactly, and both runs write the same path, so it does not matter which one
  // finishes last.
  EXPECT_EQ(files::ReadFile(opened), shared.string());

  EXPECT_EQ(bridge->LastProblem(), "");

  // A missing opener or picture is logged, never fatal, and the player is told.
  options.opener = (temp.Path() / "no-such-opener").string();
  auto unopened = CreateDesktopNativeShare(options);
  // A missing picture must leave a problem text but no file, so the next share is still numbered
  // (3).
  unopened->ShareToOther((temp.Path() / "missing.png").string());
  EXPECT_NE(unopened->LastProblem(), "");
  unopened->ShareToOther(source.string());
  // The copy is made even though the opener cannot be started, so the message can tell the player
  // where the picture was saved.
  EXPECT_EQ(FileNames(shared).size(), 3u);
  EXPECT_EQ(unopened->LastProblem(),
            "Nothing on this computer can open the picture to share it. It is saved as " +
                (shared / "share_image (3).png").string() + ".");
}

TEST_F(DesktopShareTest, ARefusedPicturesFolderIsNamedWithTheWayToAnother) {
  ASSERT_TRUE(files::WriteFileAtomic(temp.Path() / "blocked", "a file, not a folder"));
  options.picturesFolder = temp.Path() / "blocked";
  auto bridge = CreateDesktopNativeShare(options);
  EXPECT_FALSE(bridge->HasPermission(std::string(kWriteStoragePermission)));
  // Kept as a copy, since the failed save below gives LastProblem a different text. A refused
  // permission check sets the problem too, not only a failed save.
  const std::string refused = bridge->LastProblem();
  EXPECT_NE(refused.find((temp.Path() / "blocked" / "Tintaro").string()), std::string::npos);
  // The message has to offer the command-line option, and not the advice about device settings,
  // which has no meaning on a desktop.
  EXPECT_NE(refused.find("--pictures-dir"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("device settings"), std::string::npos) << refused;
  EXPECT_FALSE(bridge->SaveImageToGallery(source.string(), "x", ""));
  const std::string failed = bridge->LastProblem();
  EXPECT_NE(failed.find("could not be saved in " + (temp.Path() / "blocked" / "Tintaro").string()),
            std::string::npos)
      << failed;
  EXPECT_NE(failed.find("--pictures-dir"), std::string::npos) << failed;
}

TEST(NativeShareFolders, PicturesFolderComesFromTheUserDirsOrHome) {
  TempFolder temp;
  // Both variables point into the temporary folder, so the user's own settings do not affect the
  // result. They are restored before temp is destroyed, because locals are destroyed in reverse
  // order.
  EnvVar home("HOME", temp.Path().string());
  EnvVar config("XDG_CONFIG_HOME", (temp.Path() / "config").string());
  // No user-dirs.dirs file exists yet, so this checks the plain fallback of "Pictures" under HOME.
  EXPECT_EQ(UserPicturesFolder(), temp.Path() / "Pictures");
  // As xdg-user-dir reads the file: $HOME expanded, absolute paths as they are, the last line
  // wins, the home folder itself means no pictures folder.
  const struct {
    std::string text;
    fs::path folder;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", temp.Path() / "Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n  XDG_PICTURES_DIR=\"/srv/pics\"\n",
       "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"", temp.Path() / "B"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", temp.Path() / "Pictures"},
      {"XDG_PICTURES_DIR=\"relative\"\n", temp.Path() / "Pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case overwrites the same file, so UserPicturesFolder has to read it afresh on each
    // call; a remembered answer would fail from the second case on.
    ASSERT_TRUE(files::WriteFileAtomic(temp.Path() / "config" / "user-dirs.dirs", c.text));
    EXPECT_EQ(UserPicturesFolder(), c.folder);
    // The shell returns 0 only when it finds the program, so machines without it skip the
    // comparison.
    if (std::system("command -v xdg-user-dir > /dev/null 2>&1") == 0) {
      // The program's own answer, where it is installed.
      FILE* pipe = popen("xdg-user-dir PICTURES", "r");
      ASSERT_TRUE(pipe);
      char buffer[1024] = "";
      std::string answer = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
      pclose(pipe);
      // The program ends its answer with a newline, which would otherwise become part of the path.
      while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
      const fs::path program(answer);
      // The home folder is left out because the two answers differ there on purpose: for "$HOME"
      // the program may name the home folder itself, while UserPicturesFolder gives "Pictures"
      // below it.
      if (program.is_absolute() && program != temp.Path()) {
        EXPECT_EQ(program, c.folder);
      }
    }
  }
}

TEST(RecordingNativeShare, AnswersAsToldAndKeepsWhatWasShared) {
  TempFolder temp;
  fs::path image = temp.Path() / "share_image.png";
  ASSERT_TRUE(files::WriteFileAtomic(image, "first"));
  RecordingNativeShare bridge;

  bridge.twitterInstalled = false;
  bridge.photosPermission = false;
  bridge.hasUtilsClass = false;
  EXPECT_FALSE(bridge.ShareToTwitter("", image.string()));
  // Rewriting the picture between the shares proves that its bytes are recorded at the time of the
  // call; reading them later would give "second" for both.
  ASSERT_TRUE(files::WriteFileAtomic(image, "second"));
  EXPECT_TRUE(bridge.ShareToInstagram("", image.string()));
  EXPECT_FALSE(bridge.HasPermission(std::string(kWriteStoragePermission)));
  EXPECT_TRUE(bridge.HasClass(kNativeShareClass));
  EXPECT_FALSE(bridge.HasClass(kNativeUtilsClass));
  // The two shares and the permission question are recorded, the refused share included. The
  // HasClass questions are not.
  ASSERT_EQ(bridge.calls.size(), 3u);
  EXPECT_EQ(bridge.calls[0].method, "shareToTwitter");
  EXPECT_EQ(bridge.calls[0].arguments, (std::vector<std::string>{"", image.string()}));
  EXPECT_EQ(bridge.calls[0].imageBytes, "first");
  EXPECT_EQ(bridge.CallsOf("shareToInstagram").at(0).imageBytes, "second");
  EXPECT_EQ(bridge.CallsOf("hasPermission").at(0).arguments.at(0),
            "android.permission.WRITE_EXTERNAL_STORAGE");
}

TEST_F(DesktopShareTest, StaleTemporaryFilesOfAKilledSaveAreRemovedAtStart) {
  namespace fs = std::filesystem;
  const fs::path gallery = options.picturesFolder / options.appFolderName;
  fs::create_directories(gallery / "Shared");
  // One hour back is old enough to count as abandoned.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto make = [&](const fs::path& path, bool stale) {
    // The temporary stream closes at the end of this statement, so the time set next is not
    // overwritten by a late flush.
    std::ofstream(path) << "half a picture";
    if (stale) fs::last_write_time(path, old);
  };
  // The names taken for leftovers have six characters after ".tintaro-". "fresh1" has six as well,
  // so only its age protects it, while "longer-name" is old but does not fit the pattern.
  make(gallery / ".tintaro-a1B2c3", true);
  make(gallery / "Shared" / ".tintaro-Zz9yY8", true);
  make(gallery / ".tintaro-fresh1", false);      // maybe another running copy's write
  make(gallery / ".tintaro-longer-name", true);  // not one of ours
  make(gallery / "Picture.png", true);
  // The returned bridge is dropped at once: creating it is enough to clean both the gallery and
  // its "Shared" folder.
  CreateDesktopNativeShare(options);
  EXPECT_FALSE(fs::exists(gallery / ".tintaro-a1B2c3"));
  EXPECT_FALSE(fs::exists(gallery / "Shared" / ".tintaro-Zz9yY8"));
  EXPECT_TRUE(fs::exists(gallery / ".tintaro-fresh1"));
  EXPECT_TRUE(fs::exists(gallery / ".tintaro-longer-name"));
  EXPECT_TRUE(fs::exists(gallery / "Picture.png"));
}

}  // namespace
}  // namespace tintaro
