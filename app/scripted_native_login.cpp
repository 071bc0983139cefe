/*
 * Answers sign-ins from a file through a queue: Login reads and checks the file and queues a
 * reply, and a frame hook delivers it later. Success and failure both carry the caller's
 * identifier.
 */
#include "scripted_native_login.h"

#include <fstream>
#include <vector>

#include "platform/log.h"
#include "platform/services.h"
#include "social/login_types.h"

namespace tintaro::app {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

class ScriptedNativeLogin : public NativeLoginBridge {
 public:
  ScriptedNativeLogin(Services& services, std::filesystem::path answer)
      : services_(services), answer_(std::move(answer)) {
    // The hook captures this object, so the destructor must remove it, and the services must
    // outlive the bridge.
    hook_ = services_.AddFrameHook([this] { Deliver(); });
  }
  ~ScriptedNativeLogin() override { services_.RemoveFrameHook(hook_); }

  void SetupSDK() override {}
  void Login(const std::string& identifier, int) override {
    std::ifstream file(answer_, std::ios::binary);
    // One byte more than the limit is requested, so a file that is too long shows itself by
    // filling the buffer and is refused instead of being cut short.
    std::string text(kMaxAnswerBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::optional<LoginResult> result =
        text.size() <= kMaxAnswerBytes ? LoginResult::FromJson(text) : std::nullopt;
    if (result) {
      // The parsed result only proves the text valid; the file's own text is what gets sent.
      queued_.push_back({true, CallbackMessageForApp{identifier, text}.ToJson()});
    } else {
      Log::Warning("[ScriptedNativeLogin] No login result in " + answer_.string());
      Error error{static_cast<int>(ErrorCode::INTERNAL_ERROR), "No scripted login result."};
      queued_.push_back({false, CallbackMessageForApp{identifier, error.ToJson().Dump()}.ToJson()});
    }
  }
  void Logout() override {}
  void OpenCustomTabView(const std::string& url) override {
    Log::Info("[ScriptedNativeLogin] would open " + url);
  }

 private:
  struct Queued {
    bool ok;
    std::string envelope;
  };
  // Replies arrive in a later frame, as the native side's do.
  void Deliver() {
    // The queue is emptied before replying, so a reply that starts another sign-in adds to the
    // next batch and does not disturb this loop.
    std::vector<Queued> now;
    now.swap(queued_);
    for (const Queued& reply : now)
      Reply(reply.ok, reply.envelope);
  }

  Services& services_;
  std::filesystem::path answer_;
  Services::HookHandle hook_ = 0;
  std::vector<Queued> queued_;
};

}  // namespace

std::unique_ptr<NativeLoginBridge> CreateScriptedNativeLogin(Services& services,
                                                             std::filesystem::path answer) {
  return std::make_unique<ScriptedNativeLogin>(services, std::move(answer));
}

}  // namespace tintaro::app
