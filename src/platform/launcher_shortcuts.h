// Launcher shortcuts: asks the system's launcher for an entry that starts the app. On the desktop
// that is a freedesktop launcher entry (<id>.desktop) with the app's icon in the user's
// applications folder, the public equivalent of a phone's pinned shortcut. The app's service is
// its engine's Services::shortcuts. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tintaro {

class LauncherShortcuts {
 public:
  virtual ~LauncherShortcuts() = default;
  // Adds (or refreshes) the app's launcher entry; false with the reason in `error`.
  virtual bool RequestPinShortcut(std::string* error) = 0;
};

struct DesktopEntry {
  std::string id = "tintaro";  // the entry's file name and the icon's
  std::string name = "Tintaro";
  std::string genericName = "Colour by number";
  std::string comment = "Colour pictures by number";
  std::filesystem::path program;  // what the entry starts
  std::filesystem::path iconPng;  // the icon copied beside the entry
  // Empty: $XDG_DATA_HOME, or ~/.local/share when that is not set.
  std::filesystem::path dataHome;
};

// <data home>/applications, where the entries of the user's applications go.
std::filesystem::path ApplicationsFolder(const std::filesystem::path& dataHome = {});
// The entry's text for a program and an installed icon; empty with the reason in `error` when
// either cannot be written in an entry (a line break in a path).
std::string DesktopEntryText(const DesktopEntry& entry, const std::filesystem::path& icon,
                             std::string* error = nullptr);
// Writes the icon to <data home>/icons/hicolor/256x256/apps/<id>.png and the entry to
// <applications>/<id>.desktop, each atomically; the entry's path, or empty with the reason.
std::filesystem::path InstallDesktopEntry(const DesktopEntry& entry, std::string* error = nullptr);

std::unique_ptr<LauncherShortcuts> CreateDesktopLauncherShortcuts(DesktopEntry entry);

}  // namespace tintaro
