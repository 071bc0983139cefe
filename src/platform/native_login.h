// The native login library's wrapper object (social sign-in with Google, Facebook or Apple on a
// phone), as the platform offers it to the login bridge. This desktop has none: its services slot
// stays empty and the bridge answers every call as an unsupported platform. Tests put a double
// here that answers like the native side. Main thread only: replies are delivered on it.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tintaro {

class NativeLoginBridge {
 public:
  // A reply of the native side: `ok` for a success (the scene object's OnApiOk), else a failure
  // (OnApiError); `envelope` is the {"identifier", "value"} JSON text.
  using ReplyHandler = std::function<void(bool ok, const std::string& envelope)>;

  NativeLoginBridge() = default;
  NativeLoginBridge(const NativeLoginBridge&) = delete;
  NativeLoginBridge& operator=(const NativeLoginBridge&) = delete;
  virtual ~NativeLoginBridge() = default;

  // The wrapper's operations, by the names the native library gives them.
  virtual void SetupSDK() = 0;                                           // "setupSDK"
  virtual void Login(const std::string& identifier, int loginType) = 0;  // "login"
  virtual void Logout() = 0;                                             // "logout"
  virtual void OpenCustomTabView(const std::string& url) = 0;            // "openCustomTabView"

  // Where replies go; the login bridge sets it while it lives (empty: replies are dropped).
  void SetReplyHandler(ReplyHandler handler) { handler_ = std::move(handler); }

 protected:
  // For implementations: hands a reply to the bridge.
  void Reply(bool ok, const std::string& envelope) const {
    if (handler_) handler_(ok, envelope);
  }

 private:
  ReplyHandler handler_;
};

}  // namespace tintaro
