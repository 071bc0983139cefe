#include "social/error_log_to_ui_text.h"

#include <mutex>
#include <vector>

#include "platform/ui.h"

namespace tintaro {

// The subscriber holds the shared part, so a message logged by a worker while the component goes
// away lands in memory that is still there.
struct LogInbox::Shared {
  std::mutex mutex;
  std::vector<std::string> messages;
};

LogInbox::LogInbox() : shared_(std::make_shared<Shared>()) {
  handle_ = Log::Subscribe([shared = shared_](LogLevel level, std::string_view text) {
    if (level != LogLevel::Error) return;
    std::lock_guard lock(shared->mutex);
    shared->messages.emplace_back(text);
  });
}

LogInbox::~LogInbox() {
  Log::Unsubscribe(handle_);
}

std::vector<std::string> LogInbox::Take() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->messages, {});
}

ErrorLogToUIText* ErrorLogToUIText::instance = nullptr;

void ErrorLogToUIText::Awake() {
  if (instance && instance != this) {
    Destroy(Object());
    return;
  }
  instance = this;
  // Kept across scene loads: a root object keeps its subtree.
  SceneObject* root = &Object();
  while (root->Parent())
    root = root->Parent();
  GetEngine().KeepOnLoad(*root);
  inbox_ = std::make_unique<LogInbox>();
}

void ErrorLogToUIText::Update() {
  if (!inbox_) return;
  for (const std::string& message : inbox_->Take())
    if (errorText) errorText->SetText(errorText->GetText() + message + "\n");
}

void ErrorLogToUIText::OnDestroy() {
  inbox_.reset();
  if (instance == this) instance = nullptr;
}

void NewBehaviourScript::Awake() {
  inbox_ = std::make_unique<LogInbox>();
}

void NewBehaviourScript::Update() {
  if (!inbox_) return;
  std::vector<std::string> messages = inbox_->Take();
  // Our log carries no stack traces: the line after the message stays empty.
  if (!messages.empty() && debug_text) debug_text->SetText(messages.back() + "\n");
}

void NewBehaviourScript::OnDestroy() {
  inbox_.reset();
}

}  // namespace tintaro
