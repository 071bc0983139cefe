/*
 * Builds the text of a freedesktop launcher entry and installs it, with its icon, under the user's
 * data folder. A pin request passes the stored entry to InstallDesktopEntry, which finds the
 * folder, copies the icon, has DesktopEntryText check and format the fields, and writes the entry
 * last. Both functions signal failure with an empty result and put the reason in the optional
 * `error`. Because the icon goes first, a later failure can leave an icon without an entry, but
 * not a new entry whose icon could not be written.
 */
#include "platform/launcher_shortcuts.h"

#include <cstdlib>

#include "platform/files.h"

namespace tintaro {
namespace {

void SetError(std::string* error, const std::string& reason) {
  if (error) *error = reason;
}

// A path as one argument of the entry's Exec line: quoted when it holds a character the launcher
// would split or expand, with the escapes of a quoted argument, then with the string value's own
// backslash escape; "%" is doubled so the launcher takes no field code from it.
std::string ExecArgument(const std::string& path) {
  static constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
  std::string argument;
  // The test runs on the raw path; "%" is not in the set, so it is doubled below without forcing
  // quotes.
  bool quote = path.find_first_of(kReserved) != std::string::npos;
  for (char c : path) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    if (c == '%') argument += '%';
    argument += c;
  }
  if (quote) argument = '"' + argument + '"';
  // This pass must come after the quoting, as it also escapes the backslashes added there: a "$"
  // in the path becomes \$ and then \\$, and a single backslash ends up as four.
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// A plain string value: backslashes escaped.
std::string StringValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

class DesktopLauncherShortcuts : public LauncherShortcuts {
 public:
  explicit DesktopLauncherShortcuts(DesktopEntry entry) : entry_(std::move(entry)) {}

  bool RequestPinShortcut(std::string* error) override {
    return !InstallDesktopEntry(entry_, error).empty();
  }

 private:
  DesktopEntry entry_;
};

}  // namespace

std::filesystem::path ApplicationsFolder(const std::filesystem::path& dataHome) {
  std::filesystem::path home = dataHome;
  if (home.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (xdg && *xdg == '/') {
      home = xdg;
    } else {
      const char* user = std::getenv("HOME");
      // An unset or empty HOME gives ./.local/share, relative to the working directory.
      home = std::filesystem::path(user && *user ? user : ".") / ".local" / "share";
    }
  }
  return home / "applications";
}

std::string DesktopEntryText(const DesktopEntry& entry, const std::filesystem::path& icon,
                             std::string* error) {
  // A line break would end the value early and turn the rest into a line of its own.
  for (const std::string* text : {&entry.name, &entry.genericName, &entry.comment})
    if (HasLineBreak(*text)) {
      SetError(error, "a launcher entry's text cannot hold a line break");
      return {};
    }
  if (entry.program.empty() || HasLineBreak(entry.program.string()) ||
      HasLineBreak(icon.string())) {
    SetError(error, "the program's or the icon's path cannot be written in a launcher entry");
    return {};
  }
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
  text += "Name=" + StringValue(entry.name) + "\n";
  if (!entry.genericName.empty()) text += "GenericName=" + StringValue(entry.genericName) + "\n";
  if (!entry.comment.empty()) text += "Comment=" + StringValue(entry.comment) + "\n";
  text += "Exec=" + ExecArgument(entry.program.string()) + "\n";
  // TryExec names a file, not a command line, so it takes no quotes and no doubled "%".
  text += "TryExec=" + StringValue(entry.program.string()) + "\n";
  if (!icon.empty()) text += "Icon=" + StringValue(icon.string()) + "\n";
  text += "Terminal=false\nCategories=Game;LogicGame;\nKeywords=colour;color;paint;picture;\n";
  return text;
}

std::filesystem::path InstallDesktopEntry(const DesktopEntry& entry, std::string* error) {
  const std::filesystem::path applications = ApplicationsFolder(entry.dataHome);
  std::filesystem::path icon;
  if (!entry.iconPng.empty()) {
    std::optional<std::string> bytes = files::ReadFile(entry.iconPng);
    if (!bytes) {
      SetError(error, "cannot read the icon " + entry.iconPng.string());
      return {};
    }
    // The parent of the applications folder is the data home again: with a data home of /d and the
    // id "tintaro" the icon is /d/icons/hicolor/256x256/apps/tintaro.png.
    icon =
        applications.parent_path() / "icons" / "hicolor" / "256x256" / "apps" / (entry.id + ".png");
    std::string reason;
    if (!files::WriteFileAtomic(icon, *bytes, &reason)) {
      SetError(error, "cannot write the icon " + icon.string() + ": " + reason);
      return {};
    }
  }
  std::string text = DesktopEntryText(entry, icon, error);
  // A valid text starts with its group header, so an empty one can only mean failure.
  if (text.empty()) return {};
  const std::filesystem::path file = applications / (entry.id + ".desktop");
  std::string reason;
  if (!files::WriteFileAtomic(file, text, &reason)) {
    SetError(error, "cannot write " + file.string() + ": " + reason);
    return {};
  }
  return file;
}

std::unique_ptr<LauncherShortcuts> CreateDesktopLauncherShortcuts(DesktopEntry entry) {
  return std::make_unique<DesktopLauncherShortcuts>(std::move(entry));
}

}  // namespace tintaro
