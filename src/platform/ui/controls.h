// Controls: buttons, the two-state switch, slider, input field, scroll view and the event trigger
// component. Each takes pointer input through IPointerHandler. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/ui/core.h"

namespace tintaro {

class Text;
class Image;

// Base of interactive controls: interactable flag (combined with fade groups), a target graphic
// tinted by state.
class Selectable : public UIBehaviour, public IPointerHandler {
 public:
  Graphic* targetGraphic = nullptr;
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Interactable here and in every fade group above.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }

  bool OnPointerDown(PointerEventData& e) override;
  bool OnPointerUp(PointerEventData& e) override;
  bool OnPointerExit(PointerEventData& e) override;

 protected:
  void OnEnable() override { UpdateTint(); }
  void OnDisable() override;
  void OnFadeGroupChanged() override { UpdateTint(); }
  void UpdateTint();

  bool interactable_ = true;
  bool pressed_ = false;
  int pressPointer_ = -1;
};

// Calls `onClick` when clicked while interactable.
class Button : public Selectable {
 public:
  CallbackList<void()> onClick;
  bool OnPointerClick(PointerEventData& e) override;
  // Clicks as if the user did (when interactable).
  void Press();
};

// A two-state switch: a handle that slides to one end of its slide area. A tap flips it; a drag
// moves the handle and the release decides by the side it is on. Either ends in
// SetToggle(newState, true).
class ToggleSwitch : public Selectable {
 public:
  RectTransform* handle = nullptr;     // the part that slides
  RectTransform* slideArea = nullptr;  // its track; the handle's parent
  float animationDuration = 0.2f;      // seconds of the ease-out slide

  // Sets the state, calls OnValueChanged(on) whether or not it changed, and moves the handle.
  void SetToggle(bool on, bool animate);
  bool IsOn() const { return isOn_; }
  CallbackList<void(bool)> OnValueChanged;
  // The handle's position, 0 (off end) .. 1 (on end).
  float HandlePosition() const;
  bool IsAnimating() const { return animating_; }

  bool OnPointerClick(PointerEventData& e) override;
  bool OnBeginDrag(PointerEventData& e) override;
  bool OnDrag(PointerEventData& e) override;
  bool OnEndDrag(PointerEventData& e) override;

 protected:
  void Update() override;

 private:
  void PlaceHandle(float t);
  bool isOn_ = false;
  bool animating_ = false, dragging_ = false;
  float animFrom_ = 0, animTo_ = 0, animTime_ = 0;
};

// A value between min and max chosen by dragging a handle along the control's width (or height).
class Slider : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  RectTransform* fillRect = nullptr;    // stretched from the start to the value
  RectTransform* handleRect = nullptr;  // placed at the value
  Direction direction = Direction::LeftToRight;
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;

  float Value() const { return value_; }
  void SetValue(float value);
  // Sets the value without calling onValueChanged.
  void SetValueWithoutNotify(float value);
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  CallbackList<void(float)> onValueChanged;

  bool OnPointerDown(PointerEventData& e) override;
  bool OnInitializePotentialDrag(PointerEventData& e) override;
  bool OnBeginDrag(PointerEventData& e) override {
    return IsInteractable() && e.button == PointerButton::Left;
  }
  bool OnDrag(PointerEventData& e) override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  void ValueFromScreen(Vec2 screen);
  float value_ = 0;
};

// Single- or multi-line text entry: a press focuses it; typed text, Backspace, Delete, arrows,
// Home and End edit at the caret; Return ends editing on a single line.
class InputField : public Selectable {
 public:
  enum class ContentType { Standard, IntegerNumber, Email, Password };
  Text* textComponent = nullptr;
  Graphic* placeholder = nullptr;  // shown while the text is empty
  int characterLimit = 0;          // 0: none
  bool multiLine = false;
  ContentType contentType = ContentType::Standard;

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Caret position in characters.
  int CaretPosition() const { return caret_; }
  void SetCaretPosition(int position);
  // The caret's rectangle in the text's local space (for drawing it).
  Rect CaretRect() const;
  CallbackList<void(const std::string&)> onValueChanged;
  CallbackList<void(const std::string&)> onEndEdit;

  bool OnPointerDown(PointerEventData& e) override;
  bool OnPointerClick(PointerEventData&) override { return IsInteractable(); }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  bool Accepts(char32_t c) const;
  void Insert(const std::u32string& chars);
  void Refresh();
  std::string text_;
  int caret_ = 0;
  bool focused_ = false;
};

// A scrolling view: a content rect moved inside a viewport by drags and the wheel, with inertia
// and elastic edges. Content positions follow the usual convention: with the content's pivot at
// its top, anchored y 0 shows the top, and y grows as the user scrolls down.
class ScrollRect : public UIBehaviour, public IPointerHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // null: this object's rect
  bool horizontal = true, vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second
  float scrollSensitivity = 30;     // canvas units per wheel step

  // Called with the normalized position whenever the content moved: at once for moves made here,
  // and in the late update for moves made by others (setting the content's position directly).
  CallbackList<void(Vec2)> onValueChanged;

  Vec2 Velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {0, 0}; }
  // 0..1 per axis: x 0 = left edge, y 0 = bottom edge, y 1 = top.
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);
  // Moves the content to an anchored position (programmatic scrolling), clamped when Clamped.
  void SetContentAnchoredPosition(Vec2 position);
  bool IsDragging() const { return dragging_; }
  RectTransform& ViewRect() const;

  bool OnInitializePotentialDrag(PointerEventData& e) override;
  bool OnBeginDrag(PointerEventData& e) override;
  bool OnDrag(PointerEventData& e) override;
  bool OnEndDrag(PointerEventData& e) override;
  bool OnScroll(PointerEventData& e) override;

 protected:
  void LateUpdate() override;

 private:
  // Content bounds and view bounds in the view's local space.
  void Bounds(Rect& view, Rect& contentBounds) const;
  Vec2 CalculateOffset(Vec2 delta) const;
  void MoveContent(Vec2 position);
  Vec2 LocalPointer(Vec2 screen) const;

  Vec2 velocity_;
  bool dragging_ = false;
  int dragPointer_ = -1;
  Vec2 pointerStartLocal_, contentStartPosition_, prevPosition_;
  bool hasPrev_ = false;
  Vec2 reportedPosition_;  // the content position onValueChanged last reported
  bool hasReported_ = false;
};

// Forwards pointer events to callbacks registered per event type, and handles exactly those types.
class EventTrigger : public UIBehaviour, public IPointerHandler {
 public:
  enum class EventType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Scroll
  };
  using Callback = std::function<void(PointerEventData&)>;
  struct Entry {
    EventType eventID;
    CallbackList<void(PointerEventData&)> callback;
  };
  std::vector<Entry> triggers;

  // Adds a callback for a type (creating its entry when missing).
  CallbackList<void(PointerEventData&)>::Handle Add(EventType type, Callback callback);
  bool Has(EventType type) const;

  bool OnPointerEnter(PointerEventData& e) override { return Fire(EventType::PointerEnter, e); }
  bool OnPointerExit(PointerEventData& e) override { return Fire(EventType::PointerExit, e); }
  bool OnPointerDown(PointerEventData& e) override { return Fire(EventType::PointerDown, e); }
  bool OnPointerUp(PointerEventData& e) override { return Fire(EventType::PointerUp, e); }
  bool OnPointerClick(PointerEventData& e) override { return Fire(EventType::PointerClick, e); }
  bool OnInitializePotentialDrag(PointerEventData& e) override {
    return Fire(EventType::InitializePotentialDrag, e);
  }
  bool OnBeginDrag(PointerEventData& e) override { return Fire(EventType::BeginDrag, e); }
  bool OnDrag(PointerEventData& e) override { return Fire(EventType::Drag, e); }
  bool OnEndDrag(PointerEventData& e) override { return Fire(EventType::EndDrag, e); }
  bool OnScroll(PointerEventData& e) override { return Fire(EventType::Scroll, e); }

 private:
  bool Fire(EventType type, PointerEventData& e);
};

}  // namespace tintaro
