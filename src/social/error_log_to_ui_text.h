// On-screen error logs: the app's error messages shown in a text element. ErrorLogToUIText keeps
// one instance for the whole run (a later one removes its own object) and appends each error once;
// NewBehaviourScript shows the last error only. Messages may be logged on any thread; they are
// shown on the main thread, in the next frame. Main thread only otherwise.
#pragma once

#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/scene.h"

namespace tintaro {

class Text;

// Errors logged since the last Take(), collected from any thread.
class LogInbox {
 public:
  LogInbox();
  ~LogInbox();
  LogInbox(const LogInbox&) = delete;
  LogInbox& operator=(const LogInbox&) = delete;
  std::vector<std::string> Take();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Log::Handle handle_ = 0;
};

class ErrorLogToUIText : public Component {
 public:
  // The kept instance, or null.
  static ErrorLogToUIText* instance;

  Text* errorText = nullptr;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<LogInbox> inbox_;
};

class NewBehaviourScript : public Component {
 public:
  Text* debug_text = nullptr;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<LogInbox> inbox_;
};

}  // namespace tintaro
