// Opens a web address outside the app: the system browser on desktop (xdg-open), the store app or
// browser on a phone. Code opens addresses through its engine's Services::OpenUrl; tests set a
// recording opener there. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace tintaro::url {

// Starts the desktop's opener (xdg-open) on `address`, without a shell; false when it cannot start
// or reports a failure. The app sets it as its Services::urlOpener; Services::OpenUrl checks the
// scheme first.
bool SystemOpen(const std::string& address);

}  // namespace tintaro::url
