// A short-lived award display: the "gold" of an award text, gone after 1.5 seconds or a tap.
// Built from the object template "AwardPanel" under the UI root. Main thread only.
#pragma once

#include <string>

#include "foundation/ui_component.h"
#include "platform/routine.h"

namespace tintaro {

class AwardPanel : public UIComponent {
 public:
  static constexpr const char* kTemplate = "AwardPanel";
  static constexpr double kSeconds = 1.5;

  // Authored.
  Text* goldText = nullptr;
  Button* bgBtn = nullptr;

  // A copy of "AwardPanel" under the UI root showing `award`, or null (logged).
  static AwardPanel* Show(Engine& engine, const std::string& award);
  void Init(const std::string& award);
  // Destroys the panel once; later calls do nothing.
  void Close();

 protected:
  void Start() override;

 private:
  Routine CloseLater();

  SceneObject* m_selfGo = nullptr;
};

}  // namespace tintaro
