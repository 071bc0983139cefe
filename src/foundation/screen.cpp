#include "foundation/screen.h"

namespace tintaro {

void Screen::Show(bool back, bool immediate) {
  Transition(showTransition, back, immediate, true);
  OnShowing();
}

void Screen::Hide(bool back, bool immediate) {
  Transition(hideTransition, back, immediate, false);
  OnHiding();
}

bool Screen::IsVisible() const {
  const FadeGroup& group = CG();
  return group.Alpha() > 0 && group.Interactable() && group.BlocksRaycasts();
}

void Screen::Transition(TransitionInfo& info, bool back, bool immediate, bool show) {
  // A transition still running is overtaken whatever its kind: a swipe-out left running under a
  // fade-in would hide the screen when it ends and leave it off to the side.
  StopTransition(info.animate ? info.animationType : TransitionInfo::Type::Fade, !info.animate);
  if (info.animate) {
    SetVisibility(true);
    const float duration = immediate ? 0 : info.animationDuration;
    if (info.animationType == TransitionInfo::Type::Swipe) {
      const float w = RectT().GetRect().width;
      float from = 0, to = 0;
      if (show)
        from = back ? -w : w;  // enters from the left going back, from the right going forward
      else
        to = back ? w : -w;  // leaves to the right going back, to the left going forward
      Animate(UIAnimation::PositionX(RectT(), from, to, duration), info, show);
    } else {
      Animate(UIAnimation::Alpha(CG(), show ? 0.0f : 1.0f, show ? 1.0f : 0.0f, duration), info,
              show);
    }
    if (immediate && !show) SetVisibility(false);
  } else {
    SetVisibility(show);
  }
  info.onTransition();
}

void Screen::StopTransition(TransitionInfo::Type next, bool both) {
  // The animation of the next transition's own kind is taken over by it (its callback replaced);
  // the other kind's is stopped and its effect undone.
  const bool keepSwipe = !both && next == TransitionInfo::Type::Swipe;
  const bool keepFade = !both && next == TransitionInfo::Type::Fade;
  for (UIAnimation* animation : Object().GetComponents<UIAnimation>()) {
    if (!animation->IsPlaying()) continue;
    const bool swipe = animation->type == UIAnimation::Type::PositionX;
    const bool fade = animation->type == UIAnimation::Type::Alpha;
    if ((swipe && keepSwipe) || (fade && keepFade) || (!swipe && !fade)) continue;
    animation->OnAnimationFinished = nullptr;
    animation->Stop();
    if (swipe) RectT().SetAnchoredPosition({0, RectT().AnchoredPosition().y});
  }
}

void Screen::Animate(UIAnimation& animation, const TransitionInfo& info, bool show) {
  animation.style = info.animationStyle;
  animation.animationCurve = info.animationCurve;
  animation.startOnFirstFrame = true;
  if (show) {
    // Assigned empty, so a hide still running on this animation cannot hide the screen at its end.
    animation.OnAnimationFinished = nullptr;
  } else {
    Ref<Screen> self(this);
    animation.OnAnimationFinished = [self](SceneObject&) {
      if (Screen* screen = self.Get()) screen->SetVisibility(false);
    };
  }
  animation.Play();
}

void Screen::SetVisibility(bool visible) {
  FadeGroup& group = CG();
  group.SetAlpha(visible ? 1 : 0);
  group.SetInteractable(visible);
  group.SetBlocksRaycasts(visible);
}

}  // namespace tintaro
