#include "social/account_controller.h"

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/secure_store.h"
#include "platform/services.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/utf8.h"
#include "social/next_screen.h"

namespace tintaro {
namespace {

const Color kIdle = Color::Black();
const Color kSuccess{0, 1, 0, 1};

void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

AccountController* AccountController::controller = nullptr;

template <class F>
auto AccountController::WhileAlive(F handler) {
  return [alive = LifeToken(), handler = std::move(handler)](auto&&... args) {
    if (!alive.expired()) handler(std::forward<decltype(args)>(args)...);
  };
}

bool AccountController::HasBackend(const char* operation) {
  if (backend) return true;
  Log::Error(std::string("[AccountController] No game backend client for ") + operation);
  return false;
}

// Lifecycle.

void AccountController::OnEnable() {
  if (!controller) {
    controller = this;
    if (!Object().Parent()) GetEngine().KeepOnLoad(Object());
  } else if (controller != this) {
    // A scene built again brings its own panel: the kept service drives that one from now on.
    controller->AdoptPanel(*this);
    Destroy(Object());
  }
}

void AccountController::AdoptPanel(const AccountController& other) {
  Logtext = other.Logtext;
  emailValueEdit = other.emailValueEdit;
  playNameEdit = other.playNameEdit;
  PanelsScreen = other.PanelsScreen;
  SkipSection = other.SkipSection;
  ConnectionPanel = other.ConnectionPanel;
  LoginedSection = other.LoginedSection;
  LoginSection = other.LoginSection;
  loading = other.loading;
  NextScreen = other.NextScreen;
  if (Logtext) Logtext->SetText(status_);
}

void AccountController::OnDestroy() {
  if (controller == this) controller = nullptr;
}

void AccountController::Start() {
  if (controller != this) return;
  Services& services = GetEngine().Services();
  if (!backend) backend = services.backend.get();
  if (!prefs) prefs = services.prefs.get();
  if (!secureStore) secureStore = services.secureStore.get();
  if (loading)
    if (Image* image = loading->GetComponent<Image>()) image->SetColor(kIdle);
  SetStatus("Loading...");
  getStatsFinished = false;
  SetShown(SkipSection, false);
  SetShown(loading, false);
  MoveLegacyPassword();
  if (!HasBackend("the start-up sign-in")) return;
  if (backend->Settings().titleId.empty()) backend->SetTitleId(titleId);
  if (prefs && prefs->HasKey(kEmailKey)) {
    userEmail = prefs->GetString(kEmailKey);
    userPassword = secureStore ? secureStore->Get(kPasswordSecret).value_or("") : "";
    backend->LoginWithEmailAddress(
        userEmail, userPassword, WhileAlive([this] { OnLoginSuccess(); }),
        WhileAlive([this](const BackendError& e) { OnLoginFailure(e); }));
  } else if (AnonymeLogin) {
    std::string secret = secureStore ? ReturnMobileID(*secureStore) : "";
    backend->LoginWithDevice(
        secret, true, WhileAlive([this] { OnLoginMobileSuccess(); }),
        WhileAlive([this](const BackendError& e) { OnLoginMobileFailure(e); }));
  }
}

// A password that an earlier installation left in the preferences moves into the secure store
// once. It stays where it is when the secure store refuses it, so that it is not lost.
void AccountController::MoveLegacyPassword() {
  if (!prefs || !prefs->HasKey(kLegacyPasswordKey)) return;
  if (!secureStore || !secureStore->Put(kPasswordSecret, prefs->GetString(kLegacyPasswordKey))) {
    Log::Warning("[AccountController] The stored password could not be moved to the secure store.");
    return;
  }
  prefs->DeleteKey(kLegacyPasswordKey);
  prefs->Save();
}

// Operations.

void AccountController::LOGIN_ACTION() {
  if (!HasBackend("signing in")) return;
  backend->LoginWithEmailAddress(userEmail, userPassword, WhileAlive([this] { OnLoginSuccess(); }),
                                 WhileAlive([this](const BackendError& e) { OnLoginFailure(e); }));
}

void AccountController::LoginWithProviderIdentity(const std::string& provider,
                                                  const std::string& idToken,
                                                  const std::string& name) {
  if (!HasBackend("signing in")) return;
  if (backend->Settings().titleId.empty()) backend->SetTitleId(titleId);
  // The backend's user names are at most 64 code points.
  std::u32string characters = DecodeUtf8(name);
  std::string kept = characters.size() > 64 ? EncodeUtf8(characters.substr(0, 64)) : name;
  backend->LoginWithProviderIdentity(
      provider, idToken, kept, WhileAlive([this] { OnProviderLoginSuccess(); }),
      WhileAlive([this](const BackendError& e) { OnLoginFailure(e); }));
}

void AccountController::ON_CLIC_CREATE_ACCOUNT() {
  if (emailValueEdit) userEmail = emailValueEdit->GetText();
  std::string name = playNameEdit ? playNameEdit->GetText() : username;
  std::u32string characters = DecodeUtf8(name);
  if (maxLength >= 0 && characters.size() > static_cast<std::size_t>(maxLength))
    name = EncodeUtf8(characters.substr(0, maxLength)) + "...";
  username = name;
  if (emailValueEdit) emailValueEdit->SetText(userEmail);
  if (playNameEdit) playNameEdit->SetText(username);
  if (!HasBackend("registering")) return;
  backend->RegisterUser(userEmail, userPassword, username,
                        WhileAlive([this] { OnRegisterSuccess(); }),
                        WhileAlive([this](const BackendError& e) { OnRegisterFailed(e); }));
}

void AccountController::ON_CLIC_ADD_RECOVERY() {
  if (!HasBackend("adding a recovery login")) return;
  backend->AddUsernamePassword(
      userEmail, userPassword, username, WhileAlive([this] { OnAddLoginSuccess(); }),
      WhileAlive([this](const BackendError& e) { OnAddRegisterFailed(e); }));
}

void AccountController::LOG_OUT() {
  if (prefs) {
    prefs->DeleteKey(kEmailKey);
    prefs->Save();
  }
  if (secureStore) secureStore->Delete(kPasswordSecret);
  Log::Info("Now Disconnected.");
  SetStatus("Now Disconnected.");
  Login_Successful = false;
  connectedToAnAccount = false;
  SetShown(LoginSection, false);
  // The session token is revoked on the server too, so that a copy of it is worth nothing. The
  // player is signed out here whatever the server answers.
  if (backend && backend->IsSignedIn())
    backend->Logout(
        [] {},
        [](const BackendError& e) {
          Log::Warning("[AccountController] The session could not be revoked: " + e.Report());
        });
}

void AccountController::SetStat(const std::string& statistcName, int statiscticValue) {
  if (!HasBackend("a statistic")) return;
  backend->UpdatePlayerStatistics({{statistcName, statiscticValue}},
                                  WhileAlive([this, statistcName, statiscticValue] {
                                    playerData[statistcName] = statiscticValue;
                                  }),
                                  WhileAlive([this](const BackendError& e) {
                                    Log::Error(e.Report());
                                    DebugMessage = e.Report();
                                  }));
}

void AccountController::GetStats() {
  if (!HasBackend("the statistics")) return;
  backend->GetPlayerStatistics(WhileAlive([this](const std::vector<BackendStatistic>& statistics) {
                                 Log::Info("Received the following Statistics:");
                                 playerData.clear();
                                 for (const BackendStatistic& s : statistics) {
                                   playerData[s.statisticName] = s.value;
                                   Log::Info(s.statisticName + ": " + std::to_string(s.value));
                                 }
                                 getStatsFinished = true;
                               }),
                               WhileAlive([this](const BackendError& e) {
                                 Log::Error(e.Report());
                                 DebugMessage = e.Report();
                               }));
}

void AccountController::GetAccountInfo() {
  if (!HasBackend("the account info")) return;
  backend->GetAccountInfo(WhileAlive([this](const BackendAccountInfo& info) {
                            userID = info.playerId;
                            userName = info.username;
                          }),
                          [](const BackendError& e) { Log::Error(e.Report()); });
}

void AccountController::Next() {
  if (!NextScreen) {
    Log::Error("[AccountController] No object is assigned to the NextScreen field.");
    return;
  }
  tintaro::NextScreen* next = NextScreen->GetComponent<tintaro::NextScreen>();
  if (!next) {
    Log::Error(
        "[AccountController] The object assigned to NextScreen has no NextScreen component.");
    return;
  }
  next->NextScene();
}

void AccountController::SkipSectionSetActive() {
  if (SkipSection) SkipSection->SetActive(!SkipSection->ActiveSelf());
}

void AccountController::ConnectionPanelSetActive() {
  bool show = !SkipSection || !SkipSection->ActiveSelf();
  SetShown(ConnectionPanel, show);
  SetShown(PanelsScreen, show);
}

std::string AccountController::ReturnMobileID(SecureStore& store) {
  if (std::optional<std::string> kept = store.Get(kDeviceSecret); kept && !kept->empty())
    return *kept;
  std::string secret = NewDeviceSecret();
  if (secret.empty() || !store.Put(kDeviceSecret, secret)) {
    Log::Error("[AccountController] The device secret could not be kept in the secure store.");
    return {};
  }
  return secret;
}

// Result handlers.

void AccountController::ShowSuccess() {
  SetShown(loading, true);
  if (loading)
    if (Image* image = loading->GetComponent<Image>()) image->SetColor(kSuccess);
  Login_Successful = true;
  StartRoutine(IndicatorReset());
}

Routine AccountController::IndicatorReset() {
  co_await WaitForSeconds(5);
  if (!loading) co_return;
  Image* image = loading->GetComponent<Image>();
  if (!image) co_return;
  loading->SetActive(false);
  image->SetColor(kIdle);
  SetShown(LoginSection, false);
}

void AccountController::SetStatus(const std::string& text) {
  status_ = text;
  if (Logtext) Logtext->SetText(text);
}

void AccountController::StoreCredentials() {
  if (prefs) prefs->SetString(kEmailKey, userEmail);
  if (secureStore && !secureStore->Put(kPasswordSecret, userPassword))
    Log::Warning("[AccountController] The password could not be kept in the secure store.");
}

void AccountController::OnLoginSuccess() {
  ShowSuccess();
  Log::Info("Congratulations, you're now connected!");
  SetStatus("Login successful!");
  StoreCredentials();
  if (prefs) prefs->Save();
  DebugMessage = "you're now connected!";
  connectedToAnAccount = true;
  GetStats();
  GetAccountInfo();
}

// Like an email sign-in, but nothing is stored: the identity token is short-lived and a
// credential, so the next start signs in again through the provider (or the stored email).
void AccountController::OnProviderLoginSuccess() {
  ShowSuccess();
  Log::Info("Congratulations, you're now connected!");
  SetStatus("Login successful!");
  DebugMessage = "you're now connected!";
  SetShown(LoginSection, false);
  connectedToAnAccount = true;
  GetStats();
  GetAccountInfo();
}

void AccountController::OnLoginMobileSuccess() {
  ShowSuccess();
  Log::Info("Congratulations, you're now connected with mobile ID!");
  SetStatus("Login successful!");
  DebugMessage = "you're now connected with mobile ID!";
  SetShown(LoginedSection, true);
  connectedToAnAccount = true;
  GetStats();
}

void AccountController::OnLoginFailure(const BackendError& error) {
  Log::Error(error.Report());
  switch (error.error) {
    case kBackendAccountNotFound:
      SetStatus("Login failed: Account not found. Please register first.");
      if (controller) controller->ON_CLIC_CREATE_ACCOUNT();
      break;
    case kBackendInvalidParameters:
      SetStatus("Login failed: Invalid parameters. Please check your input.");
      break;
    case kBackendInvalidPassword:
      SetStatus("Login failed: Incorrect password. Please try again.");
      break;
    case kBackendIdentityRefused:
      SetStatus("Login failed: The sign-in could not be verified. Please try again.");
      break;
    default:
      SetStatus("Login failed: Unknown error occurred. Please try again later.");
      break;
  }
  DebugMessage = error.Report();
  connectedToAnAccount = false;
}

void AccountController::OnLoginMobileFailure(const BackendError& error) {
  Log::Error(error.Report());
  SetStatus("Login failed: Invalid parameters. Please check your input.");
  DebugMessage = error.Report();
  connectedToAnAccount = false;
}

void AccountController::OnRegisterSuccess() {
  ShowSuccess();
  StoreCredentials();
  if (prefs) {
    prefs->SetString(kUserNameKey, username);
    prefs->Save();
  }
  SetStatus("Success successful!");
  DebugMessage = "you're now connected!";
  SetShown(LoginSection, false);
  connectedToAnAccount = true;
  GetStats();
  GetAccountInfo();
}

void AccountController::OnRegisterFailed(const BackendError& error) {
  Log::Info(error.Report());
  SetStatus("Email address is already in use.");
  DebugMessage = error.error == kBackendEmailAddressNotAvailable
                     ? "Email address is already in use."
                     : error.Report();
  connectedToAnAccount = false;
}

void AccountController::OnAddLoginSuccess() {
  ShowSuccess();
  Log::Info("Congratulations, you're now connected!");
  SetStatus("Congratulations, you're now connected!");
  DebugMessage = "you're now connected!";
  StoreCredentials();
  if (prefs) prefs->Save();
  SetShown(LoginSection, false);
  connectedToAnAccount = true;
  GetStats();
}

void AccountController::OnAddRegisterFailed(const BackendError& error) {
  Log::Error(error.Report());
  SetStatus("Register failed");
  DebugMessage = error.Report();
  LOGIN_ACTION();
}

}  // namespace tintaro
