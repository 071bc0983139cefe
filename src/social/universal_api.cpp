/*
 * Connects social login calls to the platform's native bridge and routes the replies back. Login
 * stores its callbacks in `actions` under a fresh identifier and sends that identifier along; a
 * reply carrying it removes the entry and runs the success or failure callback.
 */
#include "social/universal_api.h"

#include <random>

#include "platform/native_login.h"

namespace tintaro {

// NativeInterface.

bool NativeInterface::CheckPlatform(const std::string& identifier) {
  if (bridge_) return true;
  Log::Warning(
      "[NativeInterface] This platform is not supported: the social login runs only on iOS and "
      "Android devices.");
  Error error{kUnsupportedPlatformCode, "Platform not supported."};
  // Carries the caller's identifier, so the error can be matched to a waiting action like a native
  // reply. Calls without an action pass an empty one, which matches nothing.
  if (onApiError_) onApiError_(CallbackMessageForApp{identifier, error.ToJson().Dump()}.ToJson());
  return false;
}

void NativeInterface::SetupSDK() {
  if (CheckPlatform("")) bridge_->SetupSDK();
}

void NativeInterface::Login(const std::string& identifier, LoginType loginType) {
  if (CheckPlatform(identifier)) bridge_->Login(identifier, static_cast<int>(loginType));
}

void NativeInterface::Logout() {
  if (CheckPlatform("")) bridge_->Logout();
}

void NativeInterface::OpenCustomTabView(const std::string& url) {
  if (CheckPlatform("")) bridge_->OpenCustomTabView(url);
}

// UniversalAPI.

std::string UniversalAPI::NewIdentifier() {
  std::random_device device;
  unsigned char bytes[16];
  for (unsigned char& byte : bytes)
    byte = static_cast<unsigned char>(device());
  // Keeps the low four bits and sets the high ones to 4: 0xAB becomes 0x4B. The next line likewise
  // turns 0xFF into 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0f]);
  }
  return text;
}

void UniversalAPI::Login(LoginType loginType,
                         std::function<void(const Result<LoginResult>&)> action) {
  // The action is stored before the native call, because without a bridge the error is reported
  // from inside that call.
  std::string identifier = AddAction(FlattenAction::JsonFlatten<LoginResult>(std::move(action)));
  native_.Login(identifier, loginType);
}

std::string UniversalAPI::AddAction(FlattenAction action) {
  std::string identifier = NewIdentifier();
  while (actions.count(identifier))
    identifier = NewIdentifier();
  actions.emplace(identifier, std::move(action));
  return identifier;
}

std::optional<FlattenAction> UniversalAPI::PopActionFromPayload(
    const CallbackMessageForApp& payload) {
  if (payload.identifier.empty()) return std::nullopt;
  auto found = actions.find(payload.identifier);
  // An unknown identifier is ignored, which covers a second reply to a request already answered.
  if (found == actions.end()) return std::nullopt;
  FlattenAction action = std::move(found->second);
  actions.erase(found);
  return action;
}

void UniversalAPI::_OnApiOk(const std::string& text) {
  std::optional<CallbackMessageForApp> payload = CallbackMessageForApp::FromJson(text);
  if (!payload) return;
  // Popped before it runs: a callback that starts another sign-in or replies again finds the
  // table already without it.
  if (std::optional<FlattenAction> action = PopActionFromPayload(*payload))
    if (action->successAction) action->successAction(payload->value);
}

void UniversalAPI::_OnApiError(const std::string& text) {
  std::optional<CallbackMessageForApp> payload = CallbackMessageForApp::FromJson(text);
  if (!payload) return;
  // Popping removes the success callback too, so one request runs at most one of the two.
  if (std::optional<FlattenAction> action = PopActionFromPayload(*payload))
    if (action->failureAction) action->failureAction(payload->value);
}

}  // namespace tintaro
