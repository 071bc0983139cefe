// The social login screen: signs in with Google, Facebook or Apple through the login bridge, shows
// the player's name and profile picture and the raw answers (newest first, credentials left
// out), signs into the game backend with the provider's verified identity, signs out after a
// confirmation and opens the policy pages. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/http.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "social/login_types.h"

namespace tintaro {

class ConfirmationWindow;
class Image;
class InputField;
class Text;
struct Sprite;

class MainController : public Component {
 public:
  // Authored parts.
  Image* userImage = nullptr;
  std::shared_ptr<Sprite> _noProfileSprite;
  Text* displayNameText = nullptr;
  Text* rawJsonText = nullptr;
  Text* Logtext = nullptr;
  // The account panel's inputs.
  InputField* SignUp_emailText = nullptr;
  InputField* SignIn_emailText = nullptr;
  InputField* SignUp_password = nullptr;
  InputField* SignIn_password = nullptr;
  InputField* playNameText = nullptr;
  SceneObject* SignInSection = nullptr;
  SceneObject* SignUpSection = nullptr;
  SceneObject* loading = nullptr;
  SceneObject* Login = nullptr;
  // Shows a number of coins that signing out spends.
  Text* _anotherScoreText = nullptr;
  ConfirmationWindow* confirmationWindow = nullptr;
  // Page addresses (settings).
  std::string policyUrl;
  std::string termsofuse;
  // The largest profile picture accepted, in bytes.
  std::int64_t maxProfileImageBytes = 4 << 20;

  // A sign-in provider: its login type, the analytics method and backend provider id ("google"),
  // and its name in the status texts ("Google").
  struct Provider {
    LoginType type;
    const char* method;
    const char* title;
  };

  // The app-wide signed-in flag (kept by the account service).
  static bool Login_Successful();
  static void SetLogin_Successful(bool value);

  // Buttons.
  void OnClickGoogleLogin();
  void OnClickFacebookLogin();
  void OnClickAppleLogin();
  void AskForConfirmation();
  void OnClickLogout();
  void OnCancelExit();
  void OnClickOpenCustompolicyUrl();
  void OnClickOpenCustomtermsofuse();

  // Adds `points` to the number `_anotherScoreText` shows.
  void AddAnotherScore(int points);
  // Whether a profile picture download is running.
  bool ProfileLoading() const { return profileRequest_ != 0; }

  // Internal steps, public for the panel's view and tests.
  void UpdateRawSection(const LoginResult* result);
  void UpdateRawSection(const Error* error);
  // Downloads the result's profile picture through the HTTP client and shows it.
  void UpdateProfile(const LoginResult& result);
  void LogLoginEvent(const std::string& method);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OpenPage(const std::string& url);
  void StartLogin(const Provider& provider);
  void OnLoginSucceeded(const Provider& provider, const LoginResult& result);
  void OnLoginFailed(const Provider& provider, const Error& error);
  void OnProfileAnswer(const HttpResponse& response);
  void ProfileFailed(const std::string& reason);
  void PrependRaw(const std::string& text);
  void SetLog(const std::string& text);
  void SetLoadingColor(bool success);
  Routine IndicatorReset();

  HttpClient::RequestId profileRequest_ = 0;
};

}  // namespace tintaro
