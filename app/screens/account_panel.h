// "account": the account panel in the app's look, opened from the settings popup: the status line
// with the loading indicator, the statistics lines, the sign-up and sign-in sections (email,
// masked password, player name) and sign-out. Builds the account service (kept for the whole run)
// and the panel's controller. Main thread only.
#pragma once

#include <string>

namespace tintaro {
class AccountController;
class GameController;
class Popup;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

// The account service's settings; its backend client, preferences and secure store are the
// engine's services.
struct AccountServices {
  std::string titleId = "tintaro";
  // Sign in silently with the installation's device secret when no email is stored.
  bool anonymousLogin = false;
};

struct AccountPanel {
  Popup* popup = nullptr;
  AccountController* account = nullptr;
  GameController* game = nullptr;
};

// The popup id of the account panel.
inline constexpr const char* kAccountPopupId = "account";

AccountPanel BuildAccountPanel(const Kit& kit, SceneObject& overlay,
                               const AccountServices& services);

}  // namespace tintaro::app
