// A full-screen view managed by the screen manager: shown and hidden with a fade or a swipe, with
// hooks for the concrete screens (main, library, My Works, game). Main thread only.
#pragma once

#include <string>

#include "foundation/animation_curve.h"
#include "foundation/safe_area_adjuster.h"
#include "foundation/ui_animation.h"
#include "platform/callback.h"

namespace tintaro {

class Screen : public SafeAreaAdjuster {
 public:
  // How a screen appears or disappears.
  struct TransitionInfo {
    enum class Type { Fade = 0, Swipe = 1 };
    // Invoked every time the transition starts.
    using OnTransitionEvent = CallbackList<void()>;

    bool animate = false;
    Type animationType = Type::Fade;
    float animationDuration = 0.35f;
    UIAnimation::Style animationStyle = UIAnimation::Style::EaseOut;
    AnimationCurve animationCurve;  // for the Custom style
    OnTransitionEvent onTransition;
  };

  // Authored settings.
  std::string id;
  TransitionInfo showTransition;
  TransitionInfo hideTransition;

  const std::string& Id() const { return id; }

  // Called once by the screen manager at its start-up, before the first Hide.
  virtual void Initialize() {}
  // Runs the show transition (back: returning to this screen), then OnShowing().
  virtual void Show(bool back, bool immediate);
  // Runs the hide transition, then OnHiding().
  virtual void Hide(bool back, bool immediate);

  // Whether the screen is visible and takes input (its fade group).
  bool IsVisible() const;

 protected:
  // Run when a transition starts, not when it ends.
  virtual void OnShowing() {}
  virtual void OnHiding() {}

 private:
  void Transition(TransitionInfo& info, bool back, bool immediate, bool show);
  // Stops the running transition animations that the next transition (of kind `next`, or of no
  // animation at all when `both`) does not take over.
  void StopTransition(TransitionInfo::Type next, bool both);
  void SetVisibility(bool visible);
  void Animate(UIAnimation& animation, const TransitionInfo& info, bool show);
};

}  // namespace tintaro
