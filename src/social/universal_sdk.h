// The login bridge's scene component: the one object named "UniversalSDK" that starts sign-ins
// through the native login library and receives its replies (OnApiOk / OnApiError), kept for the
// whole run; and its settings asset. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/scene.h"
#include "social/universal_api.h"

namespace tintaro {

class Resources;

// Loaded from the built-in resource "UniversalSDKSettings" (a JSON object with these members),
// or the defaults when there is none. Only DevBuild is read on this side; the others configure the
// native library's build for the other phone platform.
struct UniversalSDKSettings {
  static constexpr const char* kResourceName = "UniversalSDKSettings";
  static constexpr const char* sdkVersion = "1.2.9";

  bool devBuild = true;
  bool iOSAppleLogin = false, iOSFacebookLogin = false, iOSGoogleLogin = false;
  std::string iOSFacebookAppID, iOSFacebookClientToken, iOSGoogleClientID, iOSReversedClientID;

  static UniversalSDKSettings Load(Resources* resources);

  bool DevBuild() const { return devBuild; }
  bool UseAppleLogin() const { return iOSAppleLogin; }
  bool UseFacebookLogin() const { return iOSFacebookLogin; }
  bool UseGoogleLogin() const { return iOSGoogleLogin; }
  const std::string& FacebookAppID() const { return iOSFacebookAppID; }
  const std::string& FacebookClientToken() const { return iOSFacebookClientToken; }
  const std::string& GoogleClientID() const { return iOSGoogleClientID; }
  const std::string& ReversedClientID() const { return iOSReversedClientID; }
};

class UniversalSDK : public Component {
 public:
  static constexpr const char* kObjectName = "UniversalSDK";

  // The instance; made on a new object named "UniversalSDK" in `engine` when there is none.
  static UniversalSDK& Ins(Engine& engine);
  // The instance, or null.
  static UniversalSDK* Find() { return instance_; }

  void Login(LoginType loginType, std::function<void(const Result<LoginResult>&)> callback);
  void Logout();
  void OpenCustomTabView(const std::string& url);

  // Replies of the native side (the envelope text).
  void OnApiOk(const std::string& text);
  void OnApiError(const std::string& text);

  const UniversalSDKSettings& Settings() const { return settings_; }
  UniversalAPI& API() { return *api_; }
  // The reply text as a development build logs it: the values of "idToken" and "authCode" left
  // out of the payload; a text that is not an envelope is not repeated at all.
  static std::string Redacted(const std::string& text);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The first instance of the run; a later one destroys its own object.
  static UniversalSDK* instance_;

  UniversalSDKSettings settings_;
  NativeLoginBridge* bridge_ = nullptr;
  std::unique_ptr<NativeInterface> native_;
  std::unique_ptr<UniversalAPI> api_;
};

}  // namespace tintaro
