/*
 * Turns pointer events into state changes for buttons, a two-state switch and sliders, and
 * forwards events to registered callbacks. Selectable keeps the press state and tint that the
 * controls build on, and they test IsInteractable() before acting on input. The switch and the
 * slider funnel input and code changes through one setter, SetToggle or Set, which updates the
 * state, the visuals and the listeners. The switch's slide then advances in Update. EventTrigger
 * stands apart and looks up its entries by event type.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text.h"

namespace tintaro {

// Selectable.
void Selectable::SetInteractable(bool interactable) {
  if (interactable_ == interactable) return;
  interactable_ = interactable;
  // pressPointer_ stays set, so the later release still matches; enabling the control again while
  // the pointer is held does not bring the pressed look back.
  if (!interactable) pressed_ = false;
  UpdateTint();
}

bool Selectable::IsInteractable() const {
  return interactable_ && FadeGroup::EffectiveInteractable(Object());
}

bool Selectable::OnPointerDown(PointerEventData& e) {
  if (IsInteractable() && e.button == PointerButton::Left) {
    pressed_ = true;
    // A second pointer's press replaces the first: with 0 then 1 down, releasing 0 changes nothing
    // and releasing 1 ends the press.
    pressPointer_ = e.pointerId;
    UpdateTint();
  }
  // A control takes the press even when not interactable, so nothing behind it reacts.
  return true;
}

bool Selectable::OnPointerUp(PointerEventData& e) {
  if (e.pointerId == pressPointer_) {
    pressed_ = false;
    pressPointer_ = -1;
    UpdateTint();
  }
  return true;
}

bool Selectable::OnPointerExit(PointerEventData&) {
  return false;
}

void Selectable::OnDisable() {
  pressed_ = false;
  pressPointer_ = -1;
  UpdateTint();
}

void Selectable::UpdateTint() {
  if (!targetGraphic) return;
  // Disabled wins over pressed. A fade group can block the control while pressed_ stays true, and
  // the pressed tint returns if the group allows input again before the release.
  const Color& c = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
  targetGraphic->SetColor(c);
}

// Button.
bool Button::OnPointerClick(PointerEventData& e) {
  if (IsInteractable() && e.button == PointerButton::Left) onClick();
  return true;
}

void Button::Press() {
  if (IsActiveAndEnabled() && IsInteractable()) onClick();
}

// ToggleSwitch.
namespace {
// Cubic ease-out: fast at first, then slowing. At t = 0.5 it gives 1 - 0.125 = 0.875.
float EaseOut(float t) {
  return 1 - (1 - t) * (1 - t) * (1 - t);
}
}  // namespace

void ToggleSwitch::SetToggle(bool on, bool animate) {
  isOn_ = on;
  dragging_ = false;
  // Listeners run before the handle moves: IsOn() is already new, but HandlePosition() still gives
  // the old place.
  OnValueChanged(on);
  float target = on ? 1.0f : 0.0f;
  if (animate && animationDuration > 0 && handle) {
    animating_ = true;
    // Starts from where the handle is now, so a slide cut short or a released drag continues
    // without a jump.
    animFrom_ = HandlePosition();
    animTo_ = target;
    animTime_ = 0;
  } else {
    animating_ = false;
    PlaceHandle(target);
  }
}

float ToggleSwitch::HandlePosition() const {
  if (!handle) return isOn_ ? 1.0f : 0.0f;
  RectTransform& area = slideArea ? *slideArea : RectT();
  Rect a = area.GetRect();
  float travel = a.width - handle->Size().x;
  // With no room to slide, the state stands in for the position, so releasing a drag keeps the
  // switch as it was.
  if (travel <= 0) return isOn_ ? 1.0f : 0.0f;
  // The handle is placed by its anchored x from the area's left edge.
  float x = handle->LocalPosition().x - handle->Size().x * handle->Pivot().x - a.XMin();
  return std::clamp(x / travel, 0.0f, 1.0f);
}

void ToggleSwitch::PlaceHandle(float t) {
  if (!handle) return;
  RectTransform& area = slideArea ? *slideArea : RectT();
  Rect a = area.GetRect();
  float w = handle->Size().x;
  float travel = std::max(0.0f, a.width - w);
  Vec2 p = handle->LocalPosition();
  p.x = a.XMin() + travel * std::clamp(t, 0.0f, 1.0f) + w * handle->Pivot().x;
  handle->SetLocalPosition(p);
}

bool ToggleSwitch::OnPointerClick(PointerEventData& e) {
  if (IsInteractable() && e.button == PointerButton::Left) SetToggle(!isOn_, true);
  return true;
}

bool ToggleSwitch::OnBeginDrag(PointerEventData& e) {
  if (!IsInteractable() || !handle || e.button != PointerButton::Left) return false;
  dragging_ = true;
  // Stops a running slide, or Update would pull the handle away from the pointer.
  animating_ = false;
  return true;
}

bool ToggleSwitch::OnDrag(PointerEventData& e) {
  if (!dragging_ || !handle) return true;
  RectTransform& area = slideArea ? *slideArea : RectT();
  Affine2 toLocal = area.WorldToLocal();
  // Subtracting two mapped points cancels the translation and leaves scale and rotation: at scale
  // 2, 30 pixels become 15 units.
  Vec2 d = toLocal.Apply(e.position) - toLocal.Apply(e.position - e.delta);
  Rect a = area.GetRect();
  float travel = a.width - handle->Size().x;
  if (travel > 0) PlaceHandle(HandlePosition() + d.x / travel);
  return true;
}

bool ToggleSwitch::OnEndDrag(PointerEventData&) {
  if (!dragging_) return true;
  SetToggle(HandlePosition() >= 0.5f, true);
  return true;
}

void ToggleSwitch::Update() {
  if (!animating_) return;
  // Unscaled time keeps the slide running at normal speed when game time is slowed or stopped.
  animTime_ += static_cast<float>(GetEngine().Time().unscaledDeltaTime);
  float t = animationDuration > 0 ? std::min(1.0f, animTime_ / animationDuration) : 1.0f;
  PlaceHandle(animFrom_ + (animTo_ - animFrom_) * EaseOut(t));
  if (t >= 1) animating_ = false;
}

// Slider.
void Slider::SetValue(float value) {
  Set(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
  Set(value, false);
}

float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::Set(float value, bool notify) {
  // The limits may be given in reverse order, which std::clamp does not allow.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value = std::clamp(value, lo, hi);
  if (wholeNumbers) value = std::round(value);
  if (value == value_) {
    // Redrawn even for an equal value, because the public limits or direction may have changed
    // since the last call; listeners are not called.
    UpdateVisuals();
    return;
  }
  value_ = value;
  UpdateVisuals();
  if (notify) onValueChanged(value_);
}

// Moves only anchors, as fractions of the parent. At t = 0.25, RightToLeft fills 0.75 to 1 and
// puts the handle at 0.75.
void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
  if (fillRect) {
    Vec2 mn = fillRect->AnchorMin(), mx = fillRect->AnchorMax();
    if (axis == 0) {
      mn.x = reverse ? 1 - t : 0;
      mx.x = reverse ? 1 : t;
    } else {
      mn.y = reverse ? 1 - t : 0;
      mx.y = reverse ? 1 : t;
    }
    fillRect->SetAnchors(mn, mx);
  }
  if (handleRect) {
    float at = reverse ? 1 - t : t;
    Vec2 mn = handleRect->AnchorMin(), mx = handleRect->AnchorMax();
    if (axis == 0)
      mn.x = mx.x = at;
    else
      mn.y = mx.y = at;
    handleRect->SetAnchors(mn, mx);
  }
}

void Slider::ValueFromScreen(Vec2 screen) {
  RectTransform& area = RectT();
  Rect r = area.GetRect();
  Vec2 local = area.ScreenToLocal(screen);
  bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  // Measured from the rect's left edge, as local x 0 is the pivot: width 200, centred pivot and x
  // 50 give 150 / 200 = 0.75, which RightToLeft turns into 0.25.
  float t = horizontal ? (r.width > 0 ? (local.x - r.XMin()) / r.width : 0)
                       : (r.height > 0 ? (local.y - r.YMin()) / r.height : 0);
  t = std::clamp(t, 0.0f, 1.0f);
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
  SetNormalizedValue(t);
}

bool Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable() && e.button == PointerButton::Left) ValueFromScreen(e.position);
  return true;
}

bool Slider::OnInitializePotentialDrag(PointerEventData&) {
  return IsInteractable();
}

bool Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable() && e.button == PointerButton::Left) ValueFromScreen(e.position);
  return true;
}

// EventTrigger.
CallbackList<void(PointerEventData&)>::Handle EventTrigger::Add(EventType type, Callback callback) {
  for (Entry& e : triggers)
    if (e.eventID == type) return e.callback.Add(std::move(callback));
  triggers.push_back({type, {}});
  return triggers.back().callback.Add(std::move(callback));
}

bool EventTrigger::Has(EventType type) const {
  for (const Entry& e : triggers)
    if (e.eventID == type) return true;
  return false;
}

bool EventTrigger::Fire(EventType type, PointerEventData& data) {
  bool handled = false;
  // Entries may be added by callbacks; index, do not iterate.
  for (std::size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].eventID == type) {
      handled = true;
      // Runs a local list, because a callback that adds an entry can reallocate triggers and
      // destroy the stored list during the call.
      CallbackList<void(PointerEventData&)> list = triggers[i].callback;
      list(data);
    }
  return handled;
}

}  // namespace tintaro
