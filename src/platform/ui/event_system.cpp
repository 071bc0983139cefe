/*
 * Turns a frame's input events into pointer callbacks on scene objects. A raycast finds the
 * topmost graphic, and a callback usually climbs from its object through the parents until a
 * handler takes it. State kept per pointer id links the events: a press records what was hit and
 * who took it, moves turn it into a drag, and the release delivers up, click and end of drag
 * before clearing it. Events must therefore be handled in order.
 */
#include <algorithm>

#include "platform/ui.h"

namespace tintaro {

namespace {
bool Within(const SceneObject* object, const SceneObject* root) {
  return object && root && (object == root || object->IsDescendantOf(*root));
}

// Calls `call` on the handlers of one object only; true when one took it.
bool SendTo(SceneObject* object, EventSystem::HandlerCall call, PointerEventData& data) {
  if (!object) return false;
  bool taken = false;
  object->ForEachComponent<IPointerHandler>([&](IPointerHandler& h, Component& c) {
    // The walk over components can't be stopped early, so `taken` makes the remaining handlers
    // skip once one has accepted.
    if (taken || c.IsDestroying() || !c.IsActiveAndEnabled()) return;
    taken = (h.*call)(data);
  });
  return taken;
}
}  // namespace

// Returns the object whose handler took the call, which may be an ancestor of `object`; null when
// nobody did. Down and Move keep this result to address later callbacks.
SceneObject* EventSystem::Bubble(SceneObject* object, HandlerCall call, PointerEventData& data) {
  for (SceneObject* o = object; o; o = o->Parent()) {
    if (!o->ActiveInHierarchy()) continue;
    if (SendTo(o, call, data)) return o;
  }
  return nullptr;
}

Graphic* EventSystem::RaycastTop(Vec2 screen) const {
  std::vector<Canvas*> canvases = ui_.Canvases();
  std::vector<Graphic*> hits;
  // Canvases later in draw order are on top.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    hits.clear();
    (*it)->RaycastAll(screen, hits);
    if (!hits.empty()) return hits.front();
  }
  return nullptr;
}

// Unlike State, a lookup here adds no entry, so an id that has had no event gives null.
const PointerEventData* EventSystem::Pointer(int id) const {
  for (const PointerState& s : pointers_)
    if (s.data.pointerId == id) return &s.data;
  return nullptr;
}

void EventSystem::SetSelected(SceneObject* object) {
  selected_ = object;
}

EventSystem::PointerState& EventSystem::State(int id) {
  for (PointerState& s : pointers_)
    if (s.data.pointerId == id) return s;
  pointers_.push_back({});
  pointers_.back().data.pointerId = id;
  return pointers_.back();
}

// Handlers see plain pointers copied from the state's handles. Call this after changing a handle
// and before the next callback, or handlers read outdated objects.
void EventSystem::Refresh(PointerState& s) {
  s.data.pointerPress = s.press.Get();
  s.data.pointerDrag = s.drag.Get();
  s.data.pointerEnter = s.enter.Get();
  s.data.pressRaycast = s.pressHit.Get();
}

void EventSystem::Process(const InputSystem& input) {
  for (const InputEvent& e : input.FrameEvents()) {
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        Down(State(e.pointerId), e.position, e.button);
        break;
      case InputEvent::Type::PointerMove:
        Move(State(e.pointerId), e.position);
        break;
      case InputEvent::Type::PointerUp:
        Up(State(e.pointerId), e.position, false);
        break;
      case InputEvent::Type::PointerCancel:
        Up(State(e.pointerId), e.position, true);
        break;
      case InputEvent::Type::Wheel: {
        // A wheel event uses fresh data, so scrolling leaves the pointer's hover, press and drag
        // alone.
        PointerEventData data;
        data.pointerId = e.pointerId;
        data.position = e.position;
        data.scrollDelta = e.wheelDelta;
        Graphic* hit = RaycastTop(e.position);
        data.currentRaycast = hit ? &hit->Object() : nullptr;
        if (hit) Bubble(&hit->Object(), &IPointerHandler::OnScroll, data);
        break;
      }
      default:
        break;
    }
  }
}

void EventSystem::UpdateHover(PointerState& s, SceneObject* hit) {
  SceneObject* old = s.enter.Get();
  if (old == hit) return;
  Refresh(s);
  // During the exit callback `pointerEnter` still names the old object. Both calls bubble, so
  // moving between two children of one handling panel can send that panel an exit and then an
  // enter.
  if (old) Bubble(old, &IPointerHandler::OnPointerExit, s.data);
  s.enter = hit;
  Refresh(s);
  if (hit) Bubble(hit, &IPointerHandler::OnPointerEnter, s.data);
}

void EventSystem::Down(PointerState& s, Vec2 position, PointerButton button) {
  if (s.down) Up(s, s.data.position, true);  // a lost release: end the old press first
  PointerEventData& d = s.data;
  d.button = button;
  d.delta = position - d.position;
  d.position = position;
  d.pressPosition = position;
  d.dragging = false;
  d.eligibleForClick = true;
  d.scrollDelta = {0, 0};
  s.down = true;
  Graphic* hit = RaycastTop(position);
  SceneObject* target = hit ? &hit->Object() : nullptr;
  d.currentRaycast = target;
  UpdateHover(s, target);
  // `pressHit` is the object under the pointer, `press` the one that accepts the press; a label
  // inside a button can make them differ.
  s.pressHit = target;
  s.press = nullptr;
  s.drag = nullptr;
  Refresh(s);
  if (!target) {
    SetSelected(nullptr);
    return;
  }
  Bubble(target, &IPointerHandler::OnInitializePotentialDrag, d);
  SceneObject* taker = Bubble(target, &IPointerHandler::OnPointerDown, d);
  s.press = taker;
  Refresh(s);
  // A press that nobody takes clears the selection too, as `taker` is null.
  SetSelected(taker);
}

void EventSystem::Move(PointerState& s, Vec2 position) {
  PointerEventData& d = s.data;
  d.delta = position - d.position;
  d.position = position;
  Graphic* hit = RaycastTop(position);
  d.currentRaycast = hit ? &hit->Object() : nullptr;
  UpdateHover(s, d.currentRaycast);
  if (!s.down) return;
  // Measured from the press position, not the last move: with a threshold of 10, a total offset of
  // (6, 8) starts the drag.
  if (!d.dragging && (position - d.pressPosition).Length() >= dragThreshold) {
    // Past the threshold the press is a drag, and no longer a click, whoever takes the drag.
    d.dragging = true;
    d.eligibleForClick = false;
    Refresh(s);
    // Starts at the object hit, not at the press taker, so a scrolling parent can take the drag of
    // a button that took the press.
    SceneObject* from = s.pressHit.Get();
    if (from) s.drag = Bubble(from, &IPointerHandler::OnBeginDrag, d);
    Refresh(s);
  }
  if (d.dragging) {
    Refresh(s);
    // The move that starts a drag also delivers its first OnDrag. With no known taker, each move
    // bubbles afresh from the object hit.
    if (SceneObject* drag = s.drag.Get())
      SendTo(drag, &IPointerHandler::OnDrag, d);
    else if (SceneObject* from = s.pressHit.Get())
      Bubble(from, &IPointerHandler::OnDrag, d);
  }
}

void EventSystem::Up(PointerState& s, Vec2 position, bool canceled) {
  PointerEventData& d = s.data;
  if (!s.down) return;
  d.delta = position - d.position;
  d.position = position;
  Graphic* hit = RaycastTop(position);
  d.currentRaycast = hit ? &hit->Object() : nullptr;
  Refresh(s);
  SceneObject* press = s.press.Get();
  SceneObject* pressHit = s.pressHit.Get();
  if (press) SendTo(press, &IPointerHandler::OnPointerUp, d);
  // The release may land on any descendant of the press taker: pressing a button's label and
  // releasing over its icon still clicks.
  SceneObject* clickRoot = press ? press : pressHit;
  if (!canceled && d.eligibleForClick && pressHit && Within(d.currentRaycast, clickRoot)) {
    ++d.clickCount;
    Bubble(pressHit, &IPointerHandler::OnPointerClick, d);
  }
  // Runs for canceled presses as well, so handlers that began a drag can finish it.
  if (d.dragging) {
    if (SceneObject* drag = s.drag.Get())
      SendTo(drag, &IPointerHandler::OnEndDrag, d);
    else if (pressHit)
      Bubble(pressHit, &IPointerHandler::OnEndDrag, d);
  }
  // Cleared only after the callbacks, which may still read `dragging` and the press objects.
  d.dragging = false;
  d.eligibleForClick = false;
  s.down = false;
  s.press = nullptr;
  s.drag = nullptr;
  s.pressHit = nullptr;
  Refresh(s);
  // A touch leaves nothing under it; a mouse keeps hovering.
  if (d.pointerId != 0) UpdateHover(s, nullptr);
}

}  // namespace tintaro
