// The login bridge's request table (UniversalAPI) and its calls into the native wrapper
// (NativeInterface). A request registers its callbacks under a fresh identifier; the reply that
// names it pops them and runs one, so a callback runs at most once and replies may come in any
// order. Entries have no time-out. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "social/login_types.h"

namespace tintaro {

class NativeLoginBridge;

// The calls into the native wrapper. Without a wrapper (any platform but the phone's) a call does
// nothing but the unsupported-platform report: a warning, and a failure envelope for the request's
// identifier (empty for calls without one) handed to `onApiError`.
class NativeInterface {
 public:
  using Delivery = std::function<void(const std::string& envelope)>;

  NativeInterface(NativeLoginBridge* bridge, Delivery onApiError)
      : bridge_(bridge), onApiError_(std::move(onApiError)) {}

  void SetupSDK();
  void Login(const std::string& identifier, LoginType loginType);
  void Logout();
  void OpenCustomTabView(const std::string& url);

 private:
  // True when the platform has the wrapper; otherwise reports for `identifier` and answers false.
  bool CheckPlatform(const std::string& identifier);

  NativeLoginBridge* bridge_;
  Delivery onApiError_;
};

class UniversalAPI {
 public:
  explicit UniversalAPI(NativeInterface& native) : native_(native) {}

  // Registers `action` and asks the native side to sign in with `loginType`.
  void Login(LoginType loginType, std::function<void(const Result<LoginResult>&)> action);
  // Adds `action` under a new identifier (a random GUID, lower-case hyphenated) and returns it.
  std::string AddAction(FlattenAction action);
  // A reply: runs the pending request's success or failure callback with the envelope's value.
  // Replies for unknown or already answered identifiers, and unreadable ones, run nothing.
  void _OnApiOk(const std::string& text);
  void _OnApiError(const std::string& text);
  // Removes and returns the action of the envelope's identifier; none when it is not pending.
  std::optional<FlattenAction> PopActionFromPayload(const CallbackMessageForApp& payload);

  std::size_t PendingCount() const { return actions.size(); }
  // A new random (version 4) GUID in its 36-character lower-case form.
  static std::string NewIdentifier();

 private:
  NativeInterface& native_;
  std::map<std::string, FlattenAction> actions;
};

}  // namespace tintaro
