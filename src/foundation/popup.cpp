/*
 * Drives a popup through its states, with the finished callbacks of its animations completing both
 * opening and closing. Show is accepted only from Hidden, and Hide only from Showing or Shown. A
 * popup can therefore open again only after its closing fade has ended.
 */
#include "foundation/popup.h"

#include "foundation/popup_manager.h"
#include "foundation/ui_animation.h"

namespace tintaro {

void Popup::Initialize() {
  Object().SetActive(false);
  CG().SetAlpha(0);
  state_ = State::Hidden;
}

bool Popup::Show(const Payload& inData, PopupClosed callback) {
  if (state_ != State::Hidden) return false;
  callback_ = std::move(callback);
  state_ = State::Showing;
  Object().SetActive(true);
  if (animType == AnimType::Zoom)
    StartZoom();
  else
    StartFade();
  OnShowing(inData);
  return true;
}

void Popup::StartFade() {
  UIAnimation& fade = UIAnimation::Alpha(CG(), 0, 1, animDuration);
  fade.startOnFirstFrame = true;
  // The callback holds a Ref, not a bare pointer, so it does nothing if the popup is destroyed
  // before the animation ends.
  Ref<Popup> self(this);
  fade.OnAnimationFinished = [self](SceneObject&) {
    if (self) self->state_ = State::Shown;
  };
  fade.Play();
}

void Popup::StartZoom() {
  UIAnimation& fade = UIAnimation::Alpha(CG(), 0, 1, animDuration);
  fade.style = UIAnimation::Style::EaseOut;
  fade.startOnFirstFrame = true;
  fade.OnAnimationFinished = nullptr;
  fade.Play();
  // Both axes run for the same time on the same curve; only the Y animation reports the end, so
  // Shown is set once.
  for (bool x : {true, false}) {
    UIAnimation& scale = x ? UIAnimation::ScaleX(Container(), 0, 1, animDuration)
                           : UIAnimation::ScaleY(Container(), 0, 1, animDuration);
    scale.style = UIAnimation::Style::Custom;
    scale.animationCurve = animCurve;
    scale.startOnFirstFrame = true;
    scale.OnAnimationFinished = nullptr;
    if (!x) {
      Ref<Popup> self(this);
      scale.OnAnimationFinished = [self](SceneObject&) {
        if (self) self->state_ = State::Shown;
      };
    }
    scale.Play();
  }
}

void Popup::Hide(bool cancelled, const Payload& outData) {
  if (state_ == State::Hidden || state_ == State::Hidding) return;
  if (state_ == State::Showing) {
    // The opening stops where it is; its finished callbacks never run.
    UIAnimation::DestroyAllAnimations(Object());
    if (&Container().Object() != &Object()) UIAnimation::DestroyAllAnimations(Container().Object());
  }
  // Set before the callback runs, so a Show or Hide of this popup from inside it has no effect.
  state_ = State::Hidding;
  if (callback_) {
    PopupClosed callback = callback_;
    callback(cancelled, outData);
  }
  UIAnimation& fade = UIAnimation::Alpha(CG(), 1, 0, animDuration);
  fade.style = UIAnimation::Style::EaseOut;
  fade.startOnFirstFrame = true;
  Ref<Popup> self(this);
  fade.OnAnimationFinished = [self](SceneObject&) {
    if (!self) return;
    self->state_ = State::Hidden;
    self->Object().SetActive(false);
  };
  fade.Play();
  // Comes after the callback, so the manager still lists this popup while the callback runs. If
  // A's callback opens B, the list goes from A to A, B and then to B.
  OnHiding(cancelled);
}

void Popup::OnHiding(bool cancelled) {
  (void)cancelled;
  if (PopupManager::Exists()) PopupManager::Instance()->OnPopupHiding(*this);
}

}  // namespace tintaro
