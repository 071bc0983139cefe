// Opens a web address outside the app: the system browser on desktop (xdg-open), the store app or
// browser on a phone. Tests replace the opener so nothing is launched. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace tintaro::url {

using Opener = std::function<bool(const std::string& address)>;

// Hands `address` (http or https only) to the opener; false when it is refused or cannot start.
bool Open(const std::string& address);
// Replaces the opener (an empty function restores the system one).
void SetOpener(Opener opener);

}  // namespace tintaro::url
