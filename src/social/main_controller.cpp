#include "social/main_controller.h"

#include <algorithm>
#include <charconv>

#include "economy/currency_manager.h"
#include "foundation/confirmation_window.h"
#include "foundation/popup_manager.h"
#include "platform/analytics.h"
#include "platform/codec.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "social/account_controller.h"
#include "social/image_data.h"
#include "social/universal_sdk.h"

namespace tintaro {

namespace {

// The raw section keeps this many characters of the newest answers.
constexpr std::size_t kMaxRawText = 8 * 1024;

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

void SetText(Text* text, const std::string& value) {
  if (text) text->SetText(value);
}

void SetInput(InputField* input, const std::string& value) {
  if (input) input->SetText(value);
}

const MainController::Provider kGoogle{LoginType::GOOGLE, "google", "Google"};
const MainController::Provider kFacebook{LoginType::FACEBOOK, "facebook", "Facebook"};
const MainController::Provider kApple{LoginType::APPLE, "apple", "Apple"};

}  // namespace

bool MainController::Login_Successful() {
  return AccountController::controller && AccountController::controller->Login_Successful;
}

void MainController::SetLogin_Successful(bool value) {
  if (AccountController::controller) AccountController::controller->Login_Successful = value;
}

// Lifecycle.

void MainController::Awake() {
  SetLog("Loading...");
  SetLoadingColor(false);
  if (loading) loading->SetActive(false);
}

void MainController::OnDestroy() {
  if (profileRequest_ != 0)
    if (HttpClient* http = GetEngine().Services().http.get()) http->Cancel(profileRequest_);
  profileRequest_ = 0;
}

void MainController::SetLog(const std::string& text) {
  SetText(Logtext, text);
}

void MainController::SetLoadingColor(bool success) {
  if (!loading) return;
  if (Image* image = loading->GetComponent<Image>())
    image->SetColor(success ? Color{0, 1, 0, 1} : Color{0, 0, 0, 1});
}

// Sign-in.

void MainController::OnClickGoogleLogin() {
  StartLogin(kGoogle);
}

void MainController::OnClickFacebookLogin() {
  StartLogin(kFacebook);
}

void MainController::OnClickAppleLogin() {
  StartLogin(kApple);
}

void MainController::StartLogin(const Provider& provider) {
  bool google = provider.type == LoginType::GOOGLE;
  if (google) {
    SetLoadingColor(false);
    SetLog("Loading...");
  }
  const Provider* chosen = &provider;
  std::weak_ptr<void> alive = LifeToken();
  UniversalSDK::Ins(GetEngine())
      .Login(provider.type, [this, alive, chosen](const Result<LoginResult>& result) {
        if (alive.expired()) return;
        result.Match([this, chosen](const LoginResult& r) { OnLoginSucceeded(*chosen, r); },
                     [this, chosen](const Error& e) { OnLoginFailed(*chosen, e); });
      });
  if (google) {
    if (SignInSection) SignInSection->SetActive(true);
    if (SignUpSection) SignUpSection->SetActive(false);
  }
}

void MainController::OnLoginSucceeded(const Provider& provider, const LoginResult& result) {
  SetLog(std::string(provider.title) + " Login Successful");
  if (provider.type == LoginType::GOOGLE) SetText(displayNameText, result.name);
  SetLogin_Successful(true);
  // Shown as it turns green (hidden since the screen was made), as the account service does, so
  // that the success colour is seen.
  if (loading) loading->SetActive(true);
  SetLoadingColor(true);
  StartRoutine(IndicatorReset());
  UpdateProfile(result);
  UpdateRawSection(&result);
  // The account panel shows the social account's email and name. Its password inputs stay
  // empty: the backend signs in with the provider's verified identity, never a shared password.
  std::string email = WithoutSpaces(result.email);
  std::string name = WithoutSpaces(result.name);
  SetInput(SignUp_emailText, email);
  SetInput(SignIn_emailText, email);
  SetInput(SignUp_password, "");
  SetInput(SignIn_password, "");
  SetInput(playNameText, name);
  if (AccountController* account = AccountController::controller)
    account->LoginWithProviderIdentity(provider.method, result.idToken, name);
  else
    Log::Error("[MainController] No account service to sign in to the game backend.");
  LogLoginEvent(provider.method);
}

void MainController::OnLoginFailed(const Provider& provider, const Error& error) {
  SetLog(std::string(provider.title) + " Login Failed: " + error.message);
  UpdateRawSection(&error);
  SetLogin_Successful(false);
}

Routine MainController::IndicatorReset() {
  co_await WaitForSeconds(5);
  if (!loading) co_return;
  Image* image = loading->GetComponent<Image>();
  if (!image) co_return;
  if (!Login_Successful()) {
    loading->SetActive(true);
    image->SetColor(Color{0, 0, 0, 1});
    if (Login) Login->SetActive(true);
  } else if (Login) {
    Login->SetActive(false);
  }
}

void MainController::LogLoginEvent(const std::string& method) {
  GetEngine().Services().Analytics().LogEvent("login", {{"method", method}});
}

// The profile picture.

void MainController::UpdateProfile(const LoginResult& result) {
  HttpClient* http = GetEngine().Services().http.get();
  // An empty address fails like an unreachable one.
  if (result.imageURL.empty() || !http) {
    ProfileFailed(result.imageURL.empty() ? "The profile image address is empty."
                                          : "No HTTP client to load the profile image.");
    return;
  }
  HttpRequest request;
  request.url = result.imageURL;
  request.maxBodyBytes = maxProfileImageBytes;
  request.totalTimeout = std::chrono::seconds(30);
  if (profileRequest_ != 0) http->Cancel(profileRequest_);
  // The answer arrives in a later frame; the request is cancelled if this component goes first.
  profileRequest_ = http->Send(std::move(request), [this](HttpResponse& response) {
    profileRequest_ = 0;
    OnProfileAnswer(response);
  });
}

void MainController::OnProfileAnswer(const HttpResponse& response) {
  if (!response.Ok()) return ProfileFailed(response.Reason());
  std::string error;
  std::optional<PixelBuffer> pixels = codec::Decode(response.body, &error);
  if (!pixels) return ProfileFailed("The profile image cannot be read: " + error);
  if (!userImage) return;
  // The picture fills the image element whole, centred.
  std::shared_ptr<Sprite> sprite = Sprite::Whole(MakeTexture(*pixels), "profile");
  userImage->SetSprite(sprite);
  userImage->SetColor(Color::White());
  if (ImageData* data = ImageData::Instance()) data->userImageSprite = sprite;
}

void MainController::ProfileFailed(const std::string& reason) {
  Log::Error("[MainController] " + reason);
  SetLog("Error loading profile image");
}

// The raw section.

void MainController::UpdateRawSection(const LoginResult* result) {
  PrependRaw(result ? result->ToJson(false).Dump() : "null");
}

void MainController::UpdateRawSection(const Error* error) {
  PrependRaw(error ? error->ToJson().Dump() : "null");
}

void MainController::PrependRaw(const std::string& text) {
  if (!rawJsonText) return;
  std::string shown = text + "\n\n" + rawJsonText->GetText();
  // Only the newest answers are kept, so the section cannot grow without bound.
  if (shown.size() > kMaxRawText) {
    std::size_t cut = shown.rfind("\n\n", kMaxRawText);
    shown.resize(cut == std::string::npos || cut < text.size() ? kMaxRawText : cut + 2);
  }
  rawJsonText->SetText(shown);
  if (SceneObject* parent = rawJsonText->Object().Parent())
    if (RectTransform* container = parent->GetComponent<RectTransform>())
      container->SetAnchoredPosition({0, 0});
}

// Sign-out.

void MainController::AskForConfirmation() {
  if (!confirmationWindow) return OnClickLogout();
  confirmationWindow->Show(
      "Are you sure you want to log out?", [this] { OnClickLogout(); }, [this] { OnCancelExit(); });
}

void MainController::OnCancelExit() {
  Log::Info("用户取消退出！");
  if (confirmationWindow) confirmationWindow->Hide();
}

void MainController::OnClickLogout() {
  SetLoadingColor(false);
  UniversalSDK::Ins(GetEngine()).Logout();
  if (AccountController* account = AccountController::controller) account->LOG_OUT();
  SetText(displayNameText, "Click to log in");
  if (userImage) userImage->SetSprite(_noProfileSprite);
  SetLog("Logout Successful");
  // The login buttons come back (a settled sign-in hid them), or the player could not sign in
  // again in this run.
  if (Login) Login->SetActive(true);
  // The popup closes before the spend, so that a refused spend's not-enough offer is what stays
  // in view rather than being closed with it.
  if (PopupManager::Exists()) PopupManager::Instance()->CloseActivePopup();
  // A text that shows no whole number spends nothing.
  int amount = 0;
  std::string shown = _anotherScoreText ? _anotherScoreText->GetText() : std::string();
  auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), amount);
  if (ec != std::errc() || end != shown.data() + shown.size() || amount < 0) {
    if (!shown.empty())
      Log::Warning("[MainController] The score to spend is not a number: " + shown);
    amount = 0;
  }
  if (amount > 0)
    if (CurrencyManager* currencies = CurrencyManager::Instance())
      currencies->TrySpend("coins", amount);
  SetText(_anotherScoreText, "0");
  SetLogin_Successful(false);
  if (confirmationWindow) confirmationWindow->Hide();
}

void MainController::AddAnotherScore(int points) {
  if (!_anotherScoreText) return;
  int shown = 0;
  const std::string& text = _anotherScoreText->GetText();
  std::from_chars(text.data(), text.data() + text.size(), shown);
  _anotherScoreText->SetText(std::to_string(std::max(0, shown) + points));
}

// Policy pages.

void MainController::OnClickOpenCustompolicyUrl() {
  OpenPage(policyUrl);
}

void MainController::OnClickOpenCustomtermsofuse() {
  OpenPage(termsofuse);
}

// The native library opens an in-app browser tab. Without it (this desktop) the page opens in the
// system's browser, so the button still does what it says.
void MainController::OpenPage(const std::string& url) {
  Services& services = GetEngine().Services();
  if (services.nativeLogin) return UniversalSDK::Ins(GetEngine()).OpenCustomTabView(url);
  if (!services.OpenUrl(url)) SetLog("The page could not be opened.");
}

}  // namespace tintaro
