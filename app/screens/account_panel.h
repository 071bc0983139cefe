// "account": the account panel in the app's look, opened from the settings popup: the status line
// with the loading indicator, the statistics lines, the sign-up and sign-in sections (email,
// masked password, player name) and sign-out. Builds the account service (kept for the whole run)
// and the panel's controller. Main thread only.
#pragma once

#include <string>

namespace tintaro {
class AccountController;
class GameController;
class InputField;
class Popup;
class SceneObject;
class Text;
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
  // The forms' inputs and sections, which the social sign-in fills in and switches.
  InputField* signUpEmail = nullptr;
  InputField* signUpPassword = nullptr;
  InputField* playName = nullptr;
  InputField* signInEmail = nullptr;
  InputField* signInPassword = nullptr;
  SceneObject* signUpSection = nullptr;
  SceneObject* signInSection = nullptr;
};

// The popup id of the account panel.
inline constexpr const char* kAccountPopupId = "account";

// The status row of the account panels, `height` units tall at `y` below the card's top: the
// loading indicator dot and the status line beside it.
struct StatusLine {
  SceneObject* loading = nullptr;
  Text* text = nullptr;
};
StatusLine AddStatusLine(const Kit& kit, SceneObject& card, float y, float height);

AccountPanel BuildAccountPanel(const Kit& kit, SceneObject& overlay,
                               const AccountServices& services);

}  // namespace tintaro::app
