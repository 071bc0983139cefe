// The timed loading overlay: shows its overlay object while a percentage runs from 0 to 100 % over
// `loadDuration` seconds, then hides it; and the request for a launcher shortcut. Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class Image;
class Text;

class Loading : public Component {
 public:
  // Authored.
  Image* m_Image = nullptr;     // filled to the progress
  Text* m_Text = nullptr;       // "N%"
  SceneObject* game = nullptr;  // the overlay shown while loading
  float m_ProgressValue = 100;
  float loadDuration = 15;  // seconds; 0 or less: done at the first frame

  // Runtime.
  float m_CurProgressValue = 0;
  float loadSpeed = 0;

  // Asks the launcher for the app's shortcut; a failure is logged ("Error adding shortcut: ...").
  bool AddShortcut();
  bool Done() const { return m_CurProgressValue >= m_ProgressValue; }
  // Ends the overlay before its time, when what it waits for is ready: the next frame shows
  // "100%" and hides it.
  void Finish() { m_CurProgressValue = m_ProgressValue; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Show();
};

}  // namespace tintaro
