// The start-up content update: asks the content service whether its catalogue changed, applies
// the new catalogue, measures and downloads what it lists, writes each step into a status text,
// and has the load manager reload the levels it holds after a download. A failure shows the error
// and the retry button; a press runs the whole update again. Main thread only.
#pragma once

#include <string>

#include "platform/content_service.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class Button;
class Text;

class CheckUpdateAndDownload : public Component {
 public:
  // Authored.
  Text* updateText = nullptr;
  Button* retryBtn = nullptr;
  // The service to update; by default the one the load manager uses (the engine's services).
  ContentService* contentService = nullptr;

  Routine DoUpdateAddressadble();
  void OnError(const std::string& msg);
  void NotifyLoadManagerToReload();

  // The status text as written so far (also when no text object is authored).
  const std::string& UpdateTextValue() const { return text_; }
  // Whether a run of the update is going on.
  bool Running() const { return running_; }

 protected:
  // Adds the retry listener and starts the update.
  void Start() override;

 private:
  ContentService* Content() const;
  void SetText(std::string text);

  std::string text_;
  bool running_ = false;
};

}  // namespace tintaro
