// "social_login": the social sign-in panel in the app's look: the status line with the loading
// indicator, the profile picture and name, a points line, the Google / Facebook / Apple buttons,
// the raw answers, sign-out with its question, and links to the email account panel and the
// policy pages. Builds the login screen's controller and the run's profile picture holder.
// Main thread only.
#pragma once

#include <string>

namespace tintaro {
class JsonValue;
class MainController;
class Popup;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct AccountPanel;
struct Kit;

struct SocialLoginPanel {
  Popup* popup = nullptr;
  MainController* controller = nullptr;
};

// The popup id of the social sign-in panel.
inline constexpr const char* kSocialLoginPopupId = "social_login";

// `account`: the account panel whose inputs the social sign-in fills in.
SocialLoginPanel BuildSocialLoginPanel(const Kit& kit, SceneObject& overlay,
                                       const AccountPanel& account);

// The panel's state for the headless dump ("social"); never a token or code.
JsonValue DescribeSocialLogin(const SocialLoginPanel& panel);

}  // namespace tintaro::app
