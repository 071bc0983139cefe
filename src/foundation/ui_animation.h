// Tweens: a UIAnimation drives one numeric property of the UI object it sits on (position, scale,
// rotation, size, colour, fade-group alpha) over time, advancing by the scaled frame step in its
// own Update. The factories reuse the object's live animation of the same property, so each
// property has at most one. Used by screen transitions, popups, notifications and flying coins.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/animation_curve.h"
#include "platform/callback.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tintaro {

class UIAnimation : public Component {
 public:
  enum class Type { PositionX, PositionY, ScaleX, ScaleY, RotationZ, Width, Height, Color, Alpha };
  enum class LoopType { None = 0, Repeat = 1, Reverse = 2 };
  enum class Style { Linear = 0, EaseIn = 1, EaseOut = 2, Custom = 3 };

  // Settings (authored, or set by the caller of a factory before Play()).
  std::string id;  // group name for PlayAllById, StopAllById, GetAnimationsById
  Type type = Type::PositionX;
  LoopType loopType = LoopType::None;
  Style style = Style::Linear;
  float duration = 0;              // seconds of one run
  float startDelay = 0;            // seconds before each run starts
  bool startOnFirstFrame = false;  // apply the start value as soon as Play() is called
  bool useCurrentFrom = false;     // take the start value from the property when played
  bool playOnStart = false;        // play when first activated
  AnimationCurve animationCurve;   // the easing of the Custom style

  // Run state.
  float elapsedTime = 0;
  float fromValue = 0, toValue = 0;
  tintaro::Color fromColor = tintaro::Color::White();
  tintaro::Color toColor = tintaro::Color::White();
  bool isPlaying = false;
  bool destroyOnFinish = false;
  bool isDestroyed = false;  // being removed; never handed out again by a factory

  // Runs with the animated object when a run without looping ends. Assign to replace what an
  // earlier user of a reused animation added.
  CallbackList<void(SceneObject&)> OnAnimationFinished;

  // Playing.
  // Starts a run (after startDelay); logs an error and does nothing when the object lacks the
  // part the type drives.
  void Play();
  // Halts the run where it is; a start delay already waiting still starts the run.
  void Stop() { isPlaying = false; }
  bool IsPlaying() const { return isPlaying; }

  // Factories: the object's live animation of that type, or a new one, set to run to `to` in
  // `duration` seconds, removed when it finishes, not yet playing. Without `from` the run starts
  // at the property's value when played.
  static UIAnimation& PositionX(RectTransform& rect, float to, float duration);
  static UIAnimation& PositionX(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& PositionY(RectTransform& rect, float to, float duration);
  static UIAnimation& PositionY(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& ScaleX(RectTransform& rect, float to, float duration);
  static UIAnimation& ScaleX(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& ScaleY(RectTransform& rect, float to, float duration);
  static UIAnimation& ScaleY(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& RotationZ(RectTransform& rect, float to, float duration);
  static UIAnimation& RotationZ(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& Width(RectTransform& rect, float to, float duration);
  static UIAnimation& Width(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& Height(RectTransform& rect, float to, float duration);
  static UIAnimation& Height(RectTransform& rect, float from, float to, float duration);
  static UIAnimation& Alpha(FadeGroup& group, float to, float duration);
  static UIAnimation& Alpha(FadeGroup& group, float from, float to, float duration);
  static UIAnimation& Color(Graphic& graphic, const tintaro::Color& to, float duration);
  static UIAnimation& Color(Graphic& graphic, const tintaro::Color& from, const tintaro::Color& to,
                            float duration);

  // Group operations on every animation of one object, in component order (removed ones too).
  static void PlayAllById(SceneObject& object, const std::string& id);
  static void StopAllById(SceneObject& object, const std::string& id);
  static UIAnimation* GetAnimation(SceneObject& object, Type type);
  static std::vector<UIAnimation*> GetAnimationsById(SceneObject& object, const std::string& id);
  // Removes every animation of the object; no finished callbacks run.
  static void DestroyAllAnimations(SceneObject& object);

  // Fades the text out over half of `duration`, replaces its content, and fades it back in to
  // full opacity over the other half.
  static void SwapText(Text& text, std::string newText, float duration);

  // The eased time for a normalised time t in [0, 1].
  float Ease(float t) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  static UIAnimation& Configure(SceneObject& object, Type type, float duration, bool hasFrom);
  static UIAnimation& Value(RectTransform& rect, Type type, bool hasFrom, float from, float to,
                            float duration);
  static std::vector<UIAnimation*> All(SceneObject& object);

  // Caches the part the type needs; false (and an error) when it is missing.
  bool Initialize();
  float ReadValue() const;
  // Writes the value for `time` seconds into the run.
  void Apply(float time);
  void Finish();
  Routine DelayedStart(float delay);

  Ref<RectTransform> rect_;
  Ref<Graphic> graphic_;
  Ref<FadeGroup> fadeGroup_;
};

// Readable names for log messages: "PositionX", "Alpha", ...
const char* ToString(UIAnimation::Type type);

}  // namespace tintaro
