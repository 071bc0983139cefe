/*
 * Runs property tweens on UI objects. A factory finds or creates the animation through Configure
 * and fills in its end points; the caller may then adjust settings and must call Play. Play looks
 * up the driven component and starts the clock, at once or after a delay. Update advances the
 * clock and writes values through Apply, and Finish then loops the run or ends it. The from and to
 * values are shared by all these steps, and a reversing loop swaps them in place.
 */
#include "foundation/ui_animation.h"

#include <algorithm>
#include <utility>

#include "foundation/utilities.h"
#include "platform/log.h"

namespace tintaro {

const char* ToString(UIAnimation::Type type) {
  switch (type) {
    case UIAnimation::Type::PositionX:
      return "PositionX";
    case UIAnimation::Type::PositionY:
      return "PositionY";
    case UIAnimation::Type::ScaleX:
      return "ScaleX";
    case UIAnimation::Type::ScaleY:
      return "ScaleY";
    case UIAnimation::Type::RotationZ:
      return "RotationZ";
    case UIAnimation::Type::Width:
      return "Width";
    case UIAnimation::Type::Height:
      return "Height";
    case UIAnimation::Type::Color:
      return "Color";
    case UIAnimation::Type::Alpha:
      return "Alpha";
  }
  // Reached only by a value outside the enum, since every named type returns above.
  return "?";
}

// Playing.

void UIAnimation::Play() {
  // Has to come first: reading the current value and applying the start value both go through the
  // references it fills.
  if (!Initialize()) return;
  if (useCurrentFrom) {
    if (type == Type::Color)
      fromColor = graphic_->GetColor();
    else
      fromValue = ReadValue();
  }
  // Done before the delay, so the object shows its start value during the whole wait. Without this
  // flag the property keeps its old value until the first Update of the run.
  if (startOnFirstFrame) Apply(0);
  if (startDelay > 0) {
    // isPlaying is left alone until the wait ends: a run already playing keeps running.
    StartRoutine(DelayedStart(startDelay));
  } else {
    isPlaying = true;
    elapsedTime = 0;
  }
}

Routine UIAnimation::DelayedStart(float delay) {
  co_await WaitForSeconds(delay);
  isPlaying = true;
  // Restarts the clock, so a run that kept playing during the wait begins again from its start
  // value.
  elapsedTime = 0;
}

void UIAnimation::Start() {
  if (playOnStart) Play();
}

void UIAnimation::Update() {
  if (!isPlaying) return;
  // With a duration of 0.5 and frames of 0.2 s, the clock reads 0.2, 0.4 and 0.6. Apply sees
  // progress 0.4, 0.8 and a clamped 1, and the third frame finishes the run.
  elapsedTime += static_cast<float>(GetEngine().Time().deltaTime);
  Apply(elapsedTime);
  if (elapsedTime >= duration) Finish();
}

void UIAnimation::Finish() {
  // Cleared before a loop calls Play, because Play leaves the flag alone when there is a start
  // delay. If it stayed set, Update would call Finish again on every frame of the wait.
  isPlaying = false;
  switch (loopType) {
    case LoopType::Repeat:
      Play();
      break;
    case LoopType::Reverse:
      // Switched off so that Play keeps the swapped start value instead of reading the property
      // again. A run from 0 to 1 is followed by 1 to 0, then 0 to 1, and so on.
      useCurrentFrom = false;
      // Both pairs are swapped whatever the type; the pair the type does not use has no effect.
      Utilities::SwapValue(fromValue, toValue);
      Utilities::SwapValue(fromColor, toColor);
      Play();
      break;
    case LoopType::None:
      // Removal first, so a factory call inside the callback for the same property makes a
      // fresh animation.
      if (destroyOnFinish) {
        // Configure skips animations with this mark. SwapText depends on it: its finished callback
        // asks for a colour animation on the same object and must not be given this one.
        isDestroyed = true;
        Destroy(*this);
      }
      if (!OnAnimationFinished.Empty()) OnAnimationFinished(Object());
      break;
  }
}

// Runs on every Play, so the references follow the components the object has at that moment. Only
// the reference needed by the current type is refreshed.
bool UIAnimation::Initialize() {
  SceneObject& object = Object();
  const char* missing = nullptr;
  switch (type) {
    case Type::PositionX:
    case Type::PositionY:
    case Type::Width:
    case Type::Height:
      rect_ = object.GetComponent<RectTransform>();
      if (!rect_) missing = "UI rectangle (RectTransform)";
      break;
    case Type::ScaleX:
    case Type::ScaleY:
    case Type::RotationZ:
      // Scale and rotation live on the rect transform here; any object can have one.
      rect_ = &object.GetOrAddComponent<RectTransform>();
      break;
    case Type::Color:
      graphic_ = object.GetComponent<Graphic>();
      if (!graphic_) missing = "graphic element (Graphic)";
      break;
    case Type::Alpha:
      fadeGroup_ = object.GetComponent<FadeGroup>();
      if (!fadeGroup_) missing = "fade group (FadeGroup)";
      break;
  }
  if (missing) {
    Log::Error(std::string("[UIAnimation] Cannot play ") + ToString(type) + " animation on \"" +
               object.Name() + "\": it has no " + missing + ".");
    return false;
  }
  return true;
}

// Values.

float UIAnimation::Ease(float t) const {
  switch (style) {
    case Style::Linear:
      return t;
    case Style::EaseIn:
      return Utilities::EaseIn(t);
    case Style::EaseOut:
      return Utilities::EaseOut(t);
    case Style::Custom:
      // A Custom style without keys has nothing to follow: it runs linearly rather than
      // jumping to the curve's 0.
      return animationCurve.Empty() ? t : animationCurve.Evaluate(t);
  }
  return t;
}

// Supplies the start value for useCurrentFrom. If the component is gone, scale falls back to 1,
// its neutral value, and the others to 0.
float UIAnimation::ReadValue() const {
  RectTransform* rect = rect_.Get();
  switch (type) {
    case Type::PositionX:
      return rect ? rect->AnchoredPosition().x : 0;
    case Type::PositionY:
      return rect ? rect->AnchoredPosition().y : 0;
    case Type::ScaleX:
      return rect ? rect->LocalScale().x : 1;
    case Type::ScaleY:
      return rect ? rect->LocalScale().y : 1;
    case Type::RotationZ:
      return rect ? rect->LocalRotation() : 0;
    case Type::Width:
      return rect ? rect->SizeDelta().x : 0;
    case Type::Height:
      return rect ? rect->SizeDelta().y : 0;
    // A colour does not fit in one float; Play reads it from the graphic directly.
    case Type::Color:
      return 0;
    case Type::Alpha:
      return fadeGroup_ ? fadeGroup_->Alpha() : 0;
  }
  return 0;
}

// A duration of 0 counts as full progress, which avoids dividing by zero and writes the end value
// on the first call, even for time 0.
void UIAnimation::Apply(float time) {
  // Clamped before easing, so the last frame lands exactly on `to` whatever the frame step.
  const float t = duration == 0 ? 1 : std::min(time, duration) / duration;
  const float e = Ease(t);
  if (type == Type::Color) {
    if (!graphic_) return;
    // A custom curve may leave the range 0 to 1. Clamping keeps each channel between its two end
    // colours: a curve result of 1.2 is used as 1.
    const float c = std::clamp(e, 0.0f, 1.0f);
    graphic_->SetColor(
        {fromColor.r + (toColor.r - fromColor.r) * c, fromColor.g + (toColor.g - fromColor.g) * c,
         fromColor.b + (toColor.b - fromColor.b) * c, fromColor.a + (toColor.a - fromColor.a) * c});
    return;
  }
  // Not clamped, so a custom curve can overshoot: from 0 to 10 with an eased value of 1.2 gives
  // 12.
  const float value = fromValue + (toValue - fromValue) * e;
  if (type == Type::Alpha) {
    if (fadeGroup_) fadeGroup_->SetAlpha(value);
    return;
  }
  RectTransform* rect = rect_.Get();
  if (!rect) return;
  // Each case replaces one component and writes the others back as they are now. This lets, for
  // example, PositionX and PositionY animations run on the same object without undoing each other.
  switch (type) {
    case Type::PositionX:
      rect->SetAnchoredPosition({value, rect->AnchoredPosition().y});
      break;
    case Type::PositionY:
      rect->SetAnchoredPosition({rect->AnchoredPosition().x, value});
      break;
    case Type::ScaleX: {
      Vec3 s = rect->LocalScale();
      rect->SetLocalScale(Vec3{value, s.y, s.z});
      break;
    }
    case Type::ScaleY: {
      Vec3 s = rect->LocalScale();
      rect->SetLocalScale(Vec3{s.x, value, s.z});
      break;
    }
    case Type::RotationZ:
      rect->SetLocalRotation(value);
      break;
    case Type::Width:
      rect->SetSizeDelta({value, rect->SizeDelta().y});
      break;
    case Type::Height:
      rect->SetSizeDelta({rect->SizeDelta().x, value});
      break;
    // Color and Alpha have already returned above.
    default:
      break;
  }
}

// Factories.

std::vector<UIAnimation*> UIAnimation::All(SceneObject& object) {
  // Collected into a separate list first, because Play can add a RectTransform to the object while
  // a caller is still looping over the animations.
  std::vector<UIAnimation*> found;
  for (std::size_t i = 0; i < object.ComponentCount(); ++i)
    if (auto* animation = dynamic_cast<UIAnimation*>(&object.ComponentAt(i)))
      found.push_back(animation);
  return found;
}

// Reuses the first live animation of the type, so two tweens do not fight over one property. Only
// the duration, removal and start-value settings are overwritten here. Style, loop type, delay, id
// and callbacks carry over from the earlier use, and a run in progress continues until Play resets
// its clock.
UIAnimation& UIAnimation::Configure(SceneObject& object, Type type, float duration, bool hasFrom) {
  UIAnimation* animation = nullptr;
  for (UIAnimation* candidate : All(object))
    if (!candidate->isDestroyed && !candidate->IsDestroying() && candidate->type == type) {
      animation = candidate;
      break;
    }
  if (!animation) {
    animation = &object.AddComponent<UIAnimation>();
    animation->type = type;
  }
  animation->duration = duration;
  animation->destroyOnFinish = true;
  // Without an explicit start, Play reads it from the property, so changes made between the
  // factory call and Play are respected.
  animation->useCurrentFrom = !hasFrom;
  return *animation;
}

UIAnimation& UIAnimation::Value(RectTransform& rect, Type type, bool hasFrom, float from, float to,
                                float duration) {
  UIAnimation& animation = Configure(rect.Object(), type, duration, hasFrom);
  // When hasFrom is false the `from` argument is ignored, which is why the shorter overloads below
  // can pass 0.
  if (hasFrom) animation.fromValue = from;
  animation.toValue = to;
  return animation;
}

UIAnimation& UIAnimation::PositionX(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::PositionX, false, 0, to, duration);
}
UIAnimation& UIAnimation::PositionX(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::PositionX, true, from, to, duration);
}
UIAnimation& UIAnimation::PositionY(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::PositionY, false, 0, to, duration);
}
UIAnimation& UIAnimation::PositionY(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::PositionY, true, from, to, duration);
}
UIAnimation& UIAnimation::ScaleX(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::ScaleX, false, 0, to, duration);
}
UIAnimation& UIAnimation::ScaleX(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::ScaleX, true, from, to, duration);
}
UIAnimation& UIAnimation::ScaleY(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::ScaleY, false, 0, to, duration);
}
UIAnimation& UIAnimation::ScaleY(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::ScaleY, true, from, to, duration);
}
UIAnimation& UIAnimation::RotationZ(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::RotationZ, false, 0, to, duration);
}
UIAnimation& UIAnimation::RotationZ(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::RotationZ, true, from, to, duration);
}
UIAnimation& UIAnimation::Width(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::Width, false, 0, to, duration);
}
UIAnimation& UIAnimation::Width(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::Width, true, from, to, duration);
}
UIAnimation& UIAnimation::Height(RectTransform& rect, float to, float duration) {
  return Value(rect, Type::Height, false, 0, to, duration);
}
UIAnimation& UIAnimation::Height(RectTransform& rect, float from, float to, float duration) {
  return Value(rect, Type::Height, true, from, to, duration);
}

// Goes to Configure directly because Value accepts only a RectTransform.
UIAnimation& UIAnimation::Alpha(FadeGroup& group, float to, float duration) {
  UIAnimation& animation = Configure(group.Object(), Type::Alpha, duration, false);
  animation.toValue = to;
  return animation;
}
UIAnimation& UIAnimation::Alpha(FadeGroup& group, float from, float to, float duration) {
  UIAnimation& animation = Configure(group.Object(), Type::Alpha, duration, true);
  animation.fromValue = from;
  animation.toValue = to;
  return animation;
}

// Fills the colour pair instead of the float pair, since Play and Apply use only the colours for
// this type.
UIAnimation& UIAnimation::Color(Graphic& graphic, const tintaro::Color& to, float duration) {
  UIAnimation& animation = Configure(graphic.Object(), Type::Color, duration, false);
  animation.toColor = to;
  return animation;
}
UIAnimation& UIAnimation::Color(Graphic& graphic, const tintaro::Color& from,
                                const tintaro::Color& to, float duration) {
  UIAnimation& animation = Configure(graphic.Object(), Type::Color, duration, true);
  animation.fromColor = from;
  animation.toColor = to;
  return animation;
}

// Group operations.

void UIAnimation::PlayAllById(SceneObject& object, const std::string& id) {
  for (UIAnimation* animation : All(object))
    if (animation->id == id) animation->Play();
}

void UIAnimation::StopAllById(SceneObject& object, const std::string& id) {
  for (UIAnimation* animation : All(object))
    if (animation->id == id) animation->Stop();
}

UIAnimation* UIAnimation::GetAnimation(SceneObject& object, Type type) {
  for (UIAnimation* animation : All(object))
    if (animation->type == type) return animation;
  return nullptr;
}

std::vector<UIAnimation*> UIAnimation::GetAnimationsById(SceneObject& object,
                                                         const std::string& id) {
  std::vector<UIAnimation*> found;
  for (UIAnimation* animation : All(object))
    if (animation->id == id) found.push_back(animation);
  return found;
}

void UIAnimation::DestroyAllAnimations(SceneObject& object) {
  for (UIAnimation* animation : All(object)) {
    animation->isDestroyed = true;
    animation->isPlaying = false;
    // Cancels a start delay that is still waiting, which Stop() does not do; otherwise the run
    // could begin after the wait.
    animation->StopAllRoutines();
    // An animation may already be on its way out, for example after finishing, and is not
    // destroyed twice.
    if (!animation->IsDestroying()) animation->Destroy(*animation);
  }
}

void UIAnimation::SwapText(Text& text, std::string newText, float duration) {
  const tintaro::Color c = text.GetColor();
  // Only the alpha differs between the two colours, so the hue is kept. The text's own alpha is
  // not: text at 0.4 fades out from 1 and ends at 1.
  const tintaro::Color opaque{c.r, c.g, c.b, 1};
  const tintaro::Color clear{c.r, c.g, c.b, 0};
  UIAnimation& fadeOut = Color(text, opaque, clear, duration * 0.5f);
  fadeOut.style = Style::EaseOut;
  // The text may be destroyed during the fade, so the callback holds a Ref and gives up when it is
  // empty.
  Ref<Text> target(&text);
  fadeOut.OnAnimationFinished +=
      [target, newText = std::move(newText), opaque, clear, duration](SceneObject&) {
        Text* t = target.Get();
        if (!t) return;
        t->SetText(newText);
        // The fade-out is already marked as destroyed here, so this is a new animation with its
        // own callbacks. With a duration of 1, each fade lasts 0.5 s and the content changes
        // between them, while the text is invisible.
        UIAnimation& fadeIn = Color(*t, clear, opaque, duration * 0.5f);
        fadeIn.style = Style::EaseOut;
        fadeIn.Play();
      };
  fadeOut.Play();
}

}  // namespace tintaro
