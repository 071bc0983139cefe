/*
 * Runs a small gesture state machine over the pointer events that Start subscribes to. A press
 * goes from None to Click; from there a release is a tap, movement starts Move, holding still
 * starts Drag, and a second finger starts Pinch. Lifting one finger of a pinch returns to Move.
 * Update advances the hold timer and the zoom animation, and input is ignored while the animation
 * runs. Pan, pinch, wheel and animation steps all end in KeepInScrollArea, which also renews the
 * running gesture's reference values.
 */
#include "coloring/picture_scroll_area.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

namespace {
constexpr float kZoomAnimationSeconds = 0.5f;
}  // namespace

// Zoom.
float PictureScrollArea::CurrentZoom() const {
  return content ? content->LocalScale().x : 1;
}

// Writes the scale as given: it is not clamped, the content is not pulled back over the viewport
// and OnZoom is not sent.
void PictureScrollArea::SetCurrentZoom(float zoom) {
  if (content) content->SetLocalScale(Vec3{zoom, zoom, 1});
}

void PictureScrollArea::ZoomTo(float x, float y, float scale) {
  if (!content) return;
  Vec2 position = content->AnchoredPosition();
  // Starting from the present placement lets a call during a running animation continue without a
  // jump.
  fromValues = {position.x, position.y, content->LocalScale().x};
  toValues = {x, y, scale};
  animTimer = 0;
  animDuration = kZoomAnimationSeconds;
  isAnimating = true;
}

void PictureScrollArea::ResetObj() {
  isAnimating = false;
  if (!content) return;
  content->SetLocalScale(Vec3{1, 1, 1});
  content->SetAnchoredPosition({0, 0});
}

// Lifecycle.
void PictureScrollArea::Start() {
  if (handlersAttached_) return;
  handlersAttached_ = true;
  pointers.clear();
  auto& trigger = Object().GetOrAddComponent<EventTrigger>();
  trigger.Add(EventTrigger::EventType::PointerDown,
              [this](PointerEventData& e) { OnPointerDown(e); });
  trigger.Add(EventTrigger::EventType::PointerUp, [this](PointerEventData& e) { OnPointerUp(e); });
  trigger.Add(EventTrigger::EventType::BeginDrag, [this](PointerEventData& e) { OnBeginDrag(e); });
  trigger.Add(EventTrigger::EventType::Drag, [this](PointerEventData& e) { OnDrag(e); });
  trigger.Add(EventTrigger::EventType::Scroll, [this](PointerEventData& e) { OnScroll(e); });
}

void PictureScrollArea::Update() {
  const float dt = static_cast<float>(GetEngine().Time().deltaTime);
  if (isAnimating) {
    animTimer += dt;
    if (animTimer >= animDuration) {
      // Holding the timer at the duration makes the last step use exactly the target values.
      animTimer = animDuration;
      isAnimating = false;
    }
    float t = animDuration > 0 ? animTimer / animDuration : 1;
    // Cubic ease-out, fast at first and slow at the end: t = 0.5 already gives 1 - 0.125 = 0.875
    // of the way.
    float e = std::clamp(1 - (1 - t) * (1 - t) * (1 - t), 0.0f, 1.0f);
    if (content) {
      content->SetAnchoredPosition({fromValues.x + (toValues.x - fromValues.x) * e,
                                    fromValues.y + (toValues.y - fromValues.y) * e});
      float z = fromValues.z + (toValues.z - fromValues.z) * e;
      content->SetLocalScale(Vec3{z, z, 1});
      // The next frame interpolates from fromValues and toValues again, so corrections made here
      // do not add up.
      KeepInScrollArea();
      Vec3 scale = content->LocalScale();
      OnZoom(Vec2{scale.x, scale.y});
    }
    return;
  }
  if (DisableTouch) return;
  // OnBeginDrag leaves Click, so the timer runs out only for a press that has not begun to move.
  if (delayTillDrag != 0 && state == State::Click) {
    timeTillDrag -= dt;
    if (timeTillDrag > 0) return;
    state = State::Drag;
    hasFirstDragHappened = false;
    OnDragStart(pointers.empty() ? Vec2{} : pointers[0].position);
  } else if (state == State::Drag && !hasFirstDragHappened) {
    // Until the first Drag event arrives, listeners get OnDragged every frame even though the
    // finger rests.
    Vec2 touch;
    if (UISystem* ui = UI(); ui && ui->Input().TouchCount() > 0)
      touch = ui->Input().GetTouch(0).position;
    OnDragged(touch);
  }
}

// Pointer input.
bool PictureScrollArea::IgnoresInput() const {
  // Handlers that pass this check may use content without testing it for null.
  return !IsActiveAndEnabled() || isAnimating || DisableTouch || !content;
}

// The result points into the vector and is invalid once a pointer is added or erased.
PictureScrollArea::Pointer* PictureScrollArea::FindPointer(int id) {
  for (Pointer& p : pointers)
    if (p.id == id) return &p;
  return nullptr;
}

float PictureScrollArea::PinchDistance() const {
  if (pointers.size() < 2) return 0;
  return (pointers[0].position - pointers[1].position).Length();
}

void PictureScrollArea::OnPointerDown(PointerEventData& e) {
  if (IgnoresInput()) return;
  if (e.button == PointerEventData::Button::Right) {
    // Desktop drag: only while no touch gesture runs, so the specified transitions stay as they
    // are.
    if (state == State::None && !rightDragging_) {
      rightDragging_ = true;
      rightDragPointer_ = e.pointerId;
      rightDragOffset_ = e.position - content->WorldPosition();
    }
    return;
  }
  if (rightDragging_ && e.pointerId == rightDragPointer_) return;
  switch (state) {
    case State::Click:
    case State::Move:
      state = State::Pinch;
      pointers.push_back({e.pointerId, e.position});
      // Starting from the present distance makes the first pinch step measure only later movement.
      lastPinchDist = PinchDistance();
      break;
    case State::None:
      if (PowerUpMode) {
        // Cleared before the callback, so a listener may set it again. The pointer is not stored,
        // so its release finds nothing and sends no second tap.
        PowerUpMode = false;
        OnClick(e.position);
        break;
      }
      state = State::Click;
      pointers.push_back({e.pointerId, e.position});
      timeTillDrag = delayTillDrag;
      break;
    // Further fingers are not stored, so their drags and releases are ignored too.
    case State::Drag:
    case State::Pinch:
      break;
  }
}

void PictureScrollArea::OnPointerUp(PointerEventData& e) {
  if (IgnoresInput()) return;
  if (rightDragging_ && e.pointerId == rightDragPointer_) {
    rightDragging_ = false;
    return;
  }
  HandlePointerUp(e.pointerId, e.position);
}

void PictureScrollArea::HandlePointerUp(int pointerId, Vec2 position) {
  auto it = std::find_if(pointers.begin(), pointers.end(),
                         [pointerId](const Pointer& p) { return p.id == pointerId; });
  if (it == pointers.end()) return;
  // Erased before the switch: after a pinch, pointers[0] is then the remaining finger, from which
  // ResertStartingValues takes the new pan offset.
  pointers.erase(it);
  switch (state) {
    case State::Click:
      // The state is idle before listeners run, so they do not see the finished gesture.
      state = State::None;
      OnClick(position);
      break;
    case State::Drag:
      state = State::None;
      OnDragEnd();
      break;
    case State::Pinch:
      state = State::Move;
      ResertStartingValues();
      break;
    case State::Move:
      state = State::None;
      break;
    case State::None:
      break;
  }
}

void PictureScrollArea::OnBeginDrag(PointerEventData& e) {
  if (IgnoresInput() || !FindPointer(e.pointerId)) return;
  if (state == State::Click) {
    state = State::Move;
    moveOffset = pointers[0].position - content->WorldPosition();
  } else if (state == State::Pinch) {
    lastPinchDist = PinchDistance();
  }
}

void PictureScrollArea::OnDrag(PointerEventData& e) {
  if (IgnoresInput()) return;
  if (rightDragging_ && e.pointerId == rightDragPointer_) {
    content->SetWorldPosition(e.position - rightDragOffset_);
    KeepInScrollArea();
    OnMove(content->LocalPosition());
    return;
  }
  Pointer* pointer = FindPointer(e.pointerId);
  if (!pointer) return;
  pointer->position = e.position;
  switch (state) {
    case State::Move:
      UpdateMove();
      OnMove(content->LocalPosition());
      break;
    case State::Pinch: {
      UpdatePinch();
      Vec3 scale = content->LocalScale();
      OnZoom(Vec2{scale.x, scale.y});
      break;
    }
    case State::Drag:
      hasFirstDragHappened = true;
      OnDragged(e.position);
      break;
    case State::Click:
    case State::None:
      break;
  }
}

void PictureScrollArea::OnScroll(PointerEventData& e) {
  if (IgnoresInput() || e.scrollDelta.y == 0) return;
  // The step is multiplied per notch: at 1.1, two notches give a factor of 1.21 and minus one
  // about 0.91.
  ZoomAbout(e.position, CurrentZoom() * std::pow(wheelZoomStep, e.scrollDelta.y));
  // A gesture in progress continues from the new placement instead of jumping back.
  ResertStartingValues();
  // The right-button drag is not a State, so ResertStartingValues does not cover its offset.
  if (rightDragging_) rightDragOffset_ = e.position - content->WorldPosition();
  Vec3 scale = content->LocalScale();
  OnZoom(Vec2{scale.x, scale.y});
}

// Steps.
void PictureScrollArea::UpdateMove() {
  // The grabbed point stays under the finger: pressed at x = 300 with the content at 250, the
  // offset is 50, and moving to 320 puts the content at 270.
  content->SetWorldPosition(pointers[0].position - moveOffset);
  KeepInScrollArea();
}

void PictureScrollArea::UpdatePinch() {
  if (pointers.size() < 2) return;
  const float d = PinchDistance();
  // With zoomScale 0.01, fingers moving from 200 to 250 pixels apart add 0.5 to the zoom.
  const float old = content->LocalScale().x;
  // The second finger is the focal point, not the midpoint of the two.
  ZoomAbout(pointers[1].position, old + (d - lastPinchDist) * zoomScale);
  lastPinchDist = d;
}

void PictureScrollArea::ZoomAbout(Vec2 focus, float zoom) {
  const float old = content->LocalScale().x;
  if (zoom < minZoom)
    zoom = minZoom;
  else if (zoom > maxZoom)
    zoom = maxZoom;
  // Measured before the scale changes, as the result depends on it.
  const Vec2 local = content->ScreenToLocal(focus);
  content->SetLocalScale(Vec3{zoom, zoom, 1});
  // A point at local x = 100 would move 50 units outwards when the zoom goes from 1 to 1.5, so the
  // content moves back by 50. The clamped zoom is used, so at a limit nothing shifts.
  content->SetAnchoredPosition(content->AnchoredPosition() - local * (zoom - old));
  KeepInScrollArea();
}

void PictureScrollArea::KeepInScrollArea() {
  const Vec2 size = content->GetRect().Size();
  const Vec3 scale = content->LocalScale();
  const Vec2 position = content->AnchoredPosition();
  const Vec2 area = RectT().GetRect().Size();
  // Edges are relative to the viewport's centre, which presumes centred anchors and pivot. With a
  // viewport 400 wide and content 600 wide at x = 150, left is -150, short of -200, so the content
  // shifts by -50.
  const float left = position.x - size.x * scale.x / 2;
  const float right = position.x + size.x * scale.x / 2;
  const float top = position.y + size.y * scale.y / 2;
  const float bottom = position.y - size.y * scale.y / 2;
  auto shift = [this](Vec2 delta) {
    content->SetAnchoredPosition(content->AnchoredPosition() + delta);
    // Renewing the offset at an edge means a finger that pushed past it moves the content as soon
    // as it turns back.
    ResertStartingValues();
  };
  if (left > -area.x / 2) shift({-(left + area.x / 2), 0});
  if (top < area.y / 2) shift({0, area.y / 2 - top});
  if (right < area.x / 2) shift({area.x / 2 - right, 0});
  if (bottom > -area.y / 2) shift({0, -(bottom + area.y / 2)});
}

void PictureScrollArea::ResertStartingValues() {
  if (state == State::Pinch)
    lastPinchDist = PinchDistance();
  else if (state == State::Move && !pointers.empty())
    moveOffset = pointers[0].position - content->WorldPosition();
}

}  // namespace tintaro
