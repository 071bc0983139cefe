// The banner that tells the player their progress did not reach their account, with the reason,
// "Retry" (try again now) and "Later" (hide it until the next, different failure). Play goes on
// meanwhile; the progress stays on this device. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {
class FadeGroup;
class Text;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

class SyncNotice : public Component {
 public:
  // Authored.
  SceneObject* banner = nullptr;
  Text* messageText = nullptr;

  bool Shown() const;
  void Retry();
  void Later();

 protected:
  void Update() override;

 private:
  std::string dismissed_;  // the error the player hid
};

SyncNotice& BuildSyncNotice(const Kit& kit, SceneObject& layer);

}  // namespace tintaro::app
