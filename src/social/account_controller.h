// The account service: signs the player in on the game backend (stored email and password, or
// silently with the installation's device secret), registers, adds an email login to a device
// account, signs out, reads the account info and reads and writes player statistics; it drives
// the account panel's status line and loading indicator. One instance lives for the whole run,
// kept across scene loads. Main thread only; backend answers arrive on it.
#pragma once

#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class Text;
class InputField;
class Prefs;
class SecureStore;

class AccountController : public Component {
 public:
  // The kept instance; empty until one is enabled, and again once it is destroyed.
  static AccountController* controller;

  // Preferences keys.
  static constexpr const char* kEmailKey = "PLAYFAB_USER_EMAIL";
  static constexpr const char* kUserNameKey = "PLAYFAB_USER_USERNAM";
  // The preferences key an earlier installation kept the password under; moved once into the
  // secure store, where it is kept under the same name.
  static constexpr const char* kLegacyPasswordKey = "PLAYFAB_USER_PASSWORD";
  static constexpr const char* kPasswordSecret = "PLAYFAB_USER_PASSWORD";
  static constexpr const char* kDeviceSecret = "TINTARO_DEVICE_SECRET";

  // Services; those left empty are taken from the engine's services when the component starts.
  BackendClient* backend = nullptr;
  Prefs* prefs = nullptr;
  SecureStore* secureStore = nullptr;
  // The backend title id, a deployment setting.
  std::string titleId = "tintaro";

  // Run state that every part of the app reads through `controller`. They live on the kept
  // instance rather than as process-wide statics, so they end with it.
  std::string DebugMessage;
  std::string userID;    // from the account info; empty until read
  std::string userName;  // from the account info
  std::map<std::string, int> playerData;
  // The app-wide signed-in flag, set and cleared here and by the social login; the splash reads it.
  bool Login_Successful = false;

  // Authored fields. The panel's parts belong to a scene while this component outlives it, so
  // they are references that read as null once their scene is gone; the next scene's panel takes
  // their place (see OnEnable).
  bool AnonymeLogin = false;
  std::string userEmail, userPassword, username;
  int maxLength = 50;
  Ref<Text> Logtext;
  Ref<InputField> emailValueEdit;
  Ref<InputField> playNameEdit;
  Ref<SceneObject> PanelsScreen;
  Ref<SceneObject> SkipSection;
  Ref<SceneObject> ConnectionPanel;
  Ref<SceneObject> LoginedSection;
  Ref<SceneObject> LoginSection;
  Ref<SceneObject> loading;
  Ref<SceneObject> NextScreen;

  // Runtime.
  bool connectedToAnAccount = false;
  bool getStatsFinished = false;

  // Operations.
  void LOGIN_ACTION();
  // Signs in with a sign-in provider's identity (the social login): the backend verifies
  // `idToken` and signs into the account linked to it, made on the first sign-in with `name`.
  // The token goes to the backend only: never into the preferences, the secure store or a text.
  void LoginWithProviderIdentity(const std::string& provider, const std::string& idToken,
                                 const std::string& name);
  void ON_CLIC_CREATE_ACCOUNT();
  void ON_CLIC_ADD_RECOVERY();
  void LOG_OUT();
  void GET_USER_EMAIL(const std::string& value) { userEmail = value; }
  void GET_USER_PASSWORD(const std::string& value) { userPassword = value; }
  void GET_USER_USERNAME(const std::string& value) { username = value; }
  void SetStat(const std::string& statistcName, int statiscticValue);
  void GetStats();
  void GetAccountInfo();
  void Next();
  void SkipSectionSetActive();
  void ConnectionPanelSetActive();
  // The installation's device secret: 128 random bits made on first use and kept in `store`.
  // Empty when the store cannot keep it.
  static std::string ReturnMobileID(SecureStore& store);

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // Result handlers.
  void OnLoginSuccess();
  void OnProviderLoginSuccess();
  void OnLoginMobileSuccess();
  void OnLoginFailure(const BackendError& error);
  void OnLoginMobileFailure(const BackendError& error);
  void OnRegisterSuccess();
  void OnRegisterFailed(const BackendError& error);
  void OnAddLoginSuccess();
  void OnAddRegisterFailed(const BackendError& error);

  void AdoptPanel(const AccountController& other);
  void ShowSuccess();
  Routine IndicatorReset();
  void SetStatus(const std::string& text);
  void StoreCredentials();
  void MoveLegacyPassword();
  // Wraps a handler so that it does nothing once this component is gone.
  template <class F>
  auto WhileAlive(F handler);
  bool HasBackend(const char* operation);

  std::string status_;  // the status line's text, for a panel that comes later
};

}  // namespace tintaro
