// A stand-in for the phone's native login library in scripted headless runs
// (`tintaro --headless --native-login FILE`): every sign-in is answered, on the next frame, with
// the login result in FILE (a JSON object, read when the sign-in starts), or with a failure when
// FILE cannot be read. It lets end-to-end runs sign in through the provider path against a real
// backend; the backend still verifies the identity token in it. Main thread only.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/native_login.h"

namespace tintaro {
class Services;
}

namespace tintaro::app {

std::unique_ptr<NativeLoginBridge> CreateScriptedNativeLogin(Services& services,
                                                             std::filesystem::path answer);

}  // namespace tintaro::app
