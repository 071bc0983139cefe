/*
 * Starts the login library, sends sign-ins out and brings the answers back. Awake reads the
 * settings, builds native_ and api_ and sets a reply handler on the platform's bridge; replies
 * arrive there, split by their ok flag, and end in api_, which finds the waiting request. Until
 * Awake has built these parts, operations do nothing. OnDestroy unhooks the handler again.
 */
#include "social/universal_sdk.h"

#include "platform/native_login.h"
#include "platform/resources.h"
#include "platform/services.h"

namespace tintaro {

UniversalSDK* UniversalSDK::instance_ = nullptr;

// Settings.

UniversalSDKSettings UniversalSDKSettings::Load(Resources* resources) {
  UniversalSDKSettings settings;
  std::optional<JsonValue> asset = resources ? resources->LoadJson(kResourceName) : std::nullopt;
  // Without an asset, or with one that is not an object, devBuild stays true, the login switches
  // false and the texts empty.
  if (!asset || !asset->IsObject()) return settings;
  const JsonValue& a = *asset;
  // Tested for presence because the default is true: an asset that lacks this member must keep it.
  if (a.Has("devBuild")) settings.devBuild = a["devBuild"].AsBool();
  settings.iOSAppleLogin = a["iOSAppleLogin"].AsBool();
  settings.iOSFacebookLogin = a["iOSFacebookLogin"].AsBool();
  settings.iOSGoogleLogin = a["iOSGoogleLogin"].AsBool();
  settings.iOSFacebookAppID = a["iOSFacebookAppID"].AsString();
  settings.iOSFacebookClientToken = a["iOSFacebookClientToken"].AsString();
  settings.iOSGoogleClientID = a["iOSGoogleClientID"].AsString();
  settings.iOSReversedClientID = a["iOSReversedClientID"].AsString();
  return settings;
}

// The instance.

UniversalSDK& UniversalSDK::Ins(Engine& engine) {
  // Awake sets instance_, not this method. Once it is set, `engine` plays no part.
  if (instance_) return *instance_;
  return engine.CreateObject(kObjectName).AddComponent<UniversalSDK>();
}

void UniversalSDK::Awake() {
  // A duplicate leaves before it touches the bridge, so the first instance's reply handler stays
  // in place.
  if (instance_ && instance_ != this) {
    Destroy(Object());
    return;
  }
  instance_ = this;
  if (!Object().Parent()) GetEngine().KeepOnLoad(Object());
  Services& services = GetEngine().Services();
  settings_ = UniversalSDKSettings::Load(services.resources.get());
  bridge_ = services.nativeLogin.get();
  // Built before api_, which keeps a reference to it. The unsupported-platform report enters
  // through OnApiError, so a request made without a wrapper fails along the same path as a native
  // error.
  native_ = std::make_unique<NativeInterface>(
      bridge_, [this](const std::string& envelope) { OnApiError(envelope); });
  api_ = std::make_unique<UniversalAPI>(*native_);
  if (bridge_)
    bridge_->SetReplyHandler([this](bool ok, const std::string& envelope) {
      if (ok)
        OnApiOk(envelope);
      else
        OnApiError(envelope);
    });
  // Comes last because a report or reply may follow at once, and it needs api_ and the handler in
  // place.
  native_->SetupSDK();
}

void UniversalSDK::OnDestroy() {
  // A duplicate being destroyed must not clear the live instance or its handler.
  if (instance_ != this) return;
  instance_ = nullptr;
  // The handler captures `this`, so it must not outlive the component.
  if (bridge_) bridge_->SetReplyHandler({});
}

// Operations.

void UniversalSDK::Login(LoginType loginType,
                         std::function<void(const Result<LoginResult>&)> callback) {
  if (api_) api_->Login(loginType, std::move(callback));
}

void UniversalSDK::Logout() {
  if (native_) native_->Logout();
}

void UniversalSDK::OpenCustomTabView(const std::string& url) {
  if (native_) native_->OpenCustomTabView(url);
}

std::string UniversalSDK::Redacted(const std::string& text) {
  std::optional<CallbackMessageForApp> envelope = CallbackMessageForApp::FromJson(text);
  if (!envelope)
    return "(a reply that is not an envelope, " + std::to_string(text.size()) + " bytes)";
  std::optional<JsonValue> value = JsonValue::Parse(envelope->value);
  std::string shown;
  if (value && value->IsObject()) {
    JsonValue kept = JsonValue::MakeObject();
    // A payload {"idToken":"x","name":"y"} is logged as {"name":"y"}.
    for (const auto& [name, member] : value->Members())
      if (name != "idToken" && name != "authCode") kept.Set(name, member);
    shown = kept.Dump();
  } else {
    shown = "(" + std::to_string(envelope->value.size()) + " bytes that are not JSON)";
  }
  return CallbackMessageForApp{envelope->identifier, shown}.ToJson();
}

void UniversalSDK::OnApiOk(const std::string& text) {
  // Only the log line is redacted; api_ gets the full text.
  if (settings_.DevBuild()) Log::Info("[UniversalSDK] OnApiOk " + Redacted(text));
  if (api_) api_->_OnApiOk(text);
}

void UniversalSDK::OnApiError(const std::string& text) {
  if (settings_.DevBuild()) Log::Info("[UniversalSDK] OnApiError " + Redacted(text));
  if (api_) api_->_OnApiError(text);
}

}  // namespace tintaro
