// A dialog drawn over the current screen, opened by id through the popup manager with input data,
// closed with one callback that says whether it was cancelled and what it returns. Appears with a
// fade or a zoom of its body, disappears with a fade. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "foundation/animation_curve.h"
#include "foundation/ui_component.h"
#include "platform/payload.h"

namespace tintaro {

class Popup : public UIComponent {
 public:
  enum class AnimType { Fade = 0, Zoom = 1 };
  enum class State { Shown = 0, Hidden = 1, Showing = 2, Hidding = 3 };
  // The closing callback: whether the popup was cancelled, and what it returns (empty: nothing).
  using PopupClosed = std::function<void(bool cancelled, const Payload& outData)>;

  // Authored settings.
  bool canAndroidBackClosePopup = false;
  float animDuration = 0.25f;
  AnimType animType = AnimType::Fade;
  AnimationCurve animCurve;                // scale easing of the zoom
  RectTransform* animContainer = nullptr;  // the body that zooms; this object's rect when null

  // Deactivates the popup and makes it transparent; called once by the manager at start-up.
  virtual void Initialize();
  // Opens the popup; false (and nothing changes) when it is not hidden.
  bool Show(const Payload& inData, PopupClosed callback);
  bool Show() { return Show({}, nullptr); }
  // Closes the popup: runs the callback at once, then fades out. Ignored when hidden or closing.
  void Hide(bool cancelled, const Payload& outData);
  void Hide(bool cancelled) { Hide(cancelled, {}); }
  // Closes with the action string as the only result (choice buttons).
  void HideWithAction(const std::string& action) { Hide(false, Payload{action}); }

  bool CanAndroidBackClosePopup() const { return canAndroidBackClosePopup; }
  State GetState() const { return state_; }

 protected:
  // Reads the input; runs right after the opening animation started.
  virtual void OnShowing(const Payload& inData) { (void)inData; }
  // Runs when closing starts; overrides call the base, which tells the manager.
  virtual void OnHiding(bool cancelled);

 private:
  void StartFade();
  void StartZoom();
  RectTransform& Container() { return animContainer ? *animContainer : RectT(); }

  State state_ = State::Hidden;
  PopupClosed callback_;
};

}  // namespace tintaro
