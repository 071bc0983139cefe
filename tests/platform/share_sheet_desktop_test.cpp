// The desktop share sheet: phone apps are never installed (a share to one answers NotShared and
// says so); the chooser copies the files and the text into the Shared folder and answers Shared
// only when all of it was written. Also the launcher entry of the desktop's shortcut service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/launcher_shortcuts.h"
#include "platform/share_sheet.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Collects what one share reported. The two counters let a test tell a single answer from a
// missing or repeated one; result stays Unknown if the callback never runs.
struct Answer {
  ShareResult result = ShareResult::Unknown;
  std::string target;
  int calls = 0;
  int reports = 0;
};

class DesktopShareSheetTest : public ::testing::Test {
 protected:
  // Uses EXPECT because googletest's fatal ASSERT macros cannot be used in a constructor.
  DesktopShareSheetTest() {
    EXPECT_TRUE(files::WriteFileAtomic(picture, "JPEG bytes"));
    options.picturesFolder = temp.Path() / "Pictures";
    options.opener.clear();
  }
  // Shares `request` and returns the answer, checking that the report follows it once.
  Answer Share(ShareSheet& sheet, const ShareRequest& request) {
    Answer answer;
    // Both lambdas hold a reference to this local, so the sheet has to answer before its Share
    // returns. The counter here also lets the callback below check that it runs first.
    sheet.onCompleted += [&answer](ShareResult, const std::string&) { ++answer.reports; };
    sheet.Share(request, [&answer](ShareResult result, const std::string& target) {
      EXPECT_EQ(answer.reports, 0);  // the share's own answer comes first
      answer.result = result;
      answer.target = target;
      ++answer.calls;
    });
    // Without this the handler would outlive the local it refers to, and a second share on the
    // same sheet would write through a dangling reference.
    sheet.onCompleted.Clear();
    return answer;
  }
  // Worked out from the options at each call, so it follows a test that swaps the pictures folder.
  // Such a test has to do so before it creates the sheet.
  fs::path Shared() const { return options.picturesFolder / "Tintaro" / "Shared"; }

  // Has to stay declared before the picture, whose initializer calls temp.Path(); members are
  // initialized in declaration order.
  TempFolder temp;
  fs::path picture = temp.Path() / "cache" / "downloaded_image.jpg";
  DesktopShareSheetOptions options;
};

TEST_F(DesktopShareSheetTest, PhoneAppsAreNotInstalledAndAShareToOneSaysSo) {
  auto sheet = CreateDesktopShareSheet(options);
  EXPECT_FALSE(sheet->IsInstalled("com.whatsapp"));
  // The last field names the app to share to; the chooser tests leave it empty.
  ShareRequest request{"subject", "text", "https://store", {picture}, {"com.facebook.katana"}};
  Answer answer = Share(*sheet, request);
  EXPECT_EQ(answer.result, ShareResult::NotShared);
  EXPECT_EQ(answer.target, "com.facebook.katana");
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.reports, 1);
  // The message gives the app's readable name, while the answer's target keeps the package id.
  EXPECT_EQ(sheet->LastMessage(), "Facebook is not installed on this computer.");
  // The refusal comes before any writing: not even the pictures folder is created.
  EXPECT_FALSE(fs::exists(options.picturesFolder));
}

TEST_F(DesktopShareSheetTest, TheChooserCopiesFilesAndTextAndAnswersSharedOnlyWhenWritten) {
  struct Case {
    const char* name;
    std::vector<fs::path> files;
    bool blockFolder;
    ShareResult result;
  };
  const Case cases[] = {
      {"picture and text", {picture}, false, ShareResult::Shared},
      {"text only", {}, false, ShareResult::Shared},
      {"missing picture", {temp.Path() / "none.jpg"}, false, ShareResult::NotShared},
      {"pictures folder is a file", {picture}, true, ShareResult::NotShared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an empty folder, so files left by an earlier case cannot make a later one
    // pass.
    TempFolder pictures;
    options.picturesFolder = pictures.Path() / "Pictures";
    if (c.blockFolder) {
      // The file takes the name of the Tintaro folder, one level below Pictures, so Shared cannot
      // be created underneath it.
      ASSERT_TRUE(
          files::WriteFileAtomic(options.picturesFolder / "Tintaro", "a file, not a folder"));
    }
    auto sheet = CreateDesktopShareSheet(options);
    ShareRequest request{"Subject", "Join me: ", "https://store/x", c.files, {}};
    Answer answer = Share(*sheet, request);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.calls, 1);
    // Success and failure both leave a message for the user.
    EXPECT_FALSE(sheet->LastMessage().empty());
    if (c.result != ShareResult::Shared) continue;
    EXPECT_NE(sheet->LastMessage().find(Shared().string()), std::string::npos);
    // The subject is followed by a blank line, and the address is joined to the text with nothing
    // in between: the space after "Join me:" comes from the request.
    EXPECT_EQ(files::ReadFile(Shared() / "share.txt"), "Subject\n\nJoin me: https://store/x");
    if (!c.files.empty()) {
      EXPECT_EQ(files::ReadFile(Shared() / "downloaded_image.jpg"), "JPEG bytes");
    }
  }
}

TEST_F(DesktopShareSheetTest, ATextThatCarriesItsAddressIsNotGivenItTwice) {
  auto sheet = CreateDesktopShareSheet(options);
  // The subject is empty as well, so the file has to start with the text itself and no blank
  // lines.
  ASSERT_EQ(Share(*sheet, {"", "Try it: https://store/x", "https://store/x", {}, {}}).result,
            ShareResult::Shared);
  EXPECT_EQ(files::ReadFile(Shared() / "share.txt"), "Try it: https://store/x");
}

TEST(DesktopLauncherEntry, PathsWithSpacesAndQuotesAreQuotedAndLineBreaksRefused) {
  struct Case {
    std::string program;
    std::string exec;  // empty: refused
  };
  // In the third case two layers of escaping meet: quoting puts a backslash before the quote and
  // the dollar sign, then the rules for string values double that backslash. A percent sign starts
  // a field code in Exec, so it is doubled, but it needs no quotes. A line break would end the
  // Exec line and let the rest of the path start another one.
  const Case cases[] = {
      {"/usr/bin/tintaro", "Exec=/usr/bin/tintaro"},
      {"/opt/my games/tintaro", "Exec=\"/opt/my games/tintaro\""},
      {"/opt/a\"b$c/tintaro", "Exec=\"/opt/a\\\\\"b\\\\$c/tintaro\""},
      {"/opt/100%/tintaro", "Exec=/opt/100%%/tintaro"},
      {"/opt/bad\nline/tintaro", ""},
  };
  for (const Case& c : cases) {
    DesktopEntry entry;
    entry.program = c.program;
    std::string error;
    const std::string text = DesktopEntryText(entry, "/icons/tintaro.png", &error);
    if (c.exec.empty()) {
      EXPECT_TRUE(text.empty()) << c.program;
      EXPECT_FALSE(error.empty());
      continue;
    }
    // The line breaks on both sides make this match a whole line, so an Exec with something extra
    // at its end fails.
    EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=/icons/tintaro.png\n"), std::string::npos) << text;
  }
}

TEST(DesktopLauncherEntry, TheEntryAndItsIconGoIntoTheUsersDataFolder) {
  TempFolder temp;
  ASSERT_TRUE(files::WriteFileAtomic(temp.Path() / "icon.png", "PNG"));
  DesktopEntry entry;
  entry.program = "/usr/bin/tintaro";
  entry.iconPng = temp.Path() / "icon.png";
  entry.dataHome = temp.Path() / "share";
  std::string error;
  auto shortcuts = CreateDesktopLauncherShortcuts(entry);
  ASSERT_TRUE(shortcuts->RequestPinShortcut(&error)) << error;
  const fs::path icon =
      temp.Path() / "share" / "icons" / "hicolor" / "256x256" / "apps" / "tintaro.png";
  EXPECT_EQ(files::ReadFile(icon), "PNG");
  std::optional<std::string> text =
      files::ReadFile(temp.Path() / "share" / "applications" / "tintaro.desktop");
  ASSERT_TRUE(text);
  // The entry names the icon by its full path, not by a theme icon name.
  EXPECT_NE(text->find("Icon=" + icon.string()), std::string::npos);
  // A missing icon is a failure with its reason, and nothing is written.
  entry.iconPng = temp.Path() / "missing.png";
  // A second data folder, because the first already holds files and could not show that nothing
  // was written.
  entry.dataHome = temp.Path() / "other";
  EXPECT_FALSE(CreateDesktopLauncherShortcuts(entry)->RequestPinShortcut(&error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
  EXPECT_FALSE(fs::exists(temp.Path() / "other"));
}

}  // namespace
}  // namespace tintaro
