// The messages of the native login bridge: login types and error codes, the reply envelope
// (CallbackMessageForApp), the login result and error payloads, Result<T> and the pair of text
// callbacks a pending request waits with (FlattenAction). Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/json.h"
#include "platform/log.h"

namespace tintaro {

// Sent to the native side as an integer.
enum class LoginType : int { GOOGLE = 0, FACEBOOK = 1, APPLE = 2 };

// Codes the native side reports; the bridge itself reports -1 for an unsupported platform.
enum class ErrorCode : int {
  CANCEL = 7001,
  AUTHENTICATION_AGENT_ERROR = 7002,
  INTERNAL_ERROR = 7003,
};
inline constexpr int kUnsupportedPlatformCode = -1;

struct Error {
  int code = 0;
  std::string message;

  JsonValue ToJson() const;
  // None when `text` is not a JSON object; missing members stay at their defaults.
  static std::optional<Error> FromJson(const std::string& text);
};

// The members a provider's sign-in answers with; every one a string, empty when absent.
struct LoginResult {
  std::string userID;
  std::string idToken;  // a credential: never logged, shown or stored
  std::string name;
  std::string email;
  std::string imageURL;
  std::string authCode;  // a credential: never logged, shown or stored

  // `withSecrets` false leaves out "idToken" and "authCode" (for anything shown or logged).
  JsonValue ToJson(bool withSecrets) const;
  static std::optional<LoginResult> FromJson(const std::string& text);
};

// The reply envelope {"identifier", "value"}; "value" is itself a JSON object text.
struct CallbackMessageForApp {
  std::string identifier;
  std::string value;

  std::string ToJson() const;
  static std::optional<CallbackMessageForApp> FromJson(const std::string& text);
};

// Success with a value, or failure with an Error.
template <typename T>
class Result {
 public:
  static Result Ok(T value) { return Result(std::move(value), {}, true); }
  static Result Fail(tintaro::Error error) { return Result({}, std::move(error), false); }

  bool IsSuccess() const { return success_; }
  bool IsFailure() const { return !success_; }
  const T& Value() const { return value_; }
  const tintaro::Error& GetError() const { return error_; }

  // A missing callback is the caller's programming error: it is reported, nothing runs, and the
  // reply goes on (a dropped sign-in is better than a stopped game).
  void MatchOk(const std::function<void(const T&)>& onOk) const {
    if (!onOk) return Log::Error("Match callback is null!");
    if (success_) onOk(value_);
  }
  void MatchError(const std::function<void(const tintaro::Error&)>& onError) const {
    if (!onError) return Log::Error("Match callback is null!");
    if (!success_) onError(error_);
  }
  void Match(const std::function<void(const T&)>& onOk,
             const std::function<void(const tintaro::Error&)>& onError) const {
    if (!onOk || !onError) return Log::Error("Match callback is null!");
    MatchOk(onOk);
    MatchError(onError);
  }

 private:
  Result(T value, tintaro::Error error, bool success)
      : value_(std::move(value)), error_(std::move(error)), success_(success) {}
  T value_;
  tintaro::Error error_;
  bool success_;
};

// The two text callbacks of a pending request, each taking a reply's payload text.
struct FlattenAction {
  std::function<void(const std::string&)> successAction;
  std::function<void(const std::string&)> failureAction;

  // Parses the payload as a T (success) or an Error (failure) and calls `callback` with the
  // Result. A payload that does not parse is reported as a failure of the native side.
  template <typename T>
  static FlattenAction JsonFlatten(std::function<void(const Result<T>&)> callback) {
    FlattenAction action;
    action.successAction = [callback](const std::string& payload) {
      std::optional<T> value = T::FromJson(payload);
      if (!callback) return;
      if (value)
        callback(Result<T>::Ok(std::move(*value)));
      else
        callback(Result<T>::Fail({static_cast<int>(ErrorCode::INTERNAL_ERROR),
                                  "The sign-in answer could not be read."}));
    };
    action.failureAction = [callback](const std::string& payload) {
      std::optional<tintaro::Error> error = tintaro::Error::FromJson(payload);
      if (!callback) return;
      callback(Result<T>::Fail(error ? std::move(*error)
                                     : tintaro::Error{static_cast<int>(ErrorCode::INTERNAL_ERROR),
                                                      "The sign-in answer could not be read."}));
    };
    return action;
  }
};

}  // namespace tintaro
