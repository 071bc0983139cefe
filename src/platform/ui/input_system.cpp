/*
 * Collects input as queued events and turns them into pollable state once per frame. The injecting
 * calls only append to queue_; BeginFrame takes that queue over as frameEvents_, resets what lasts
 * a single frame and replays the events in order into touches, keys, wheel and text. Polled state
 * therefore stays the same between two BeginFrame calls. Held keys, running touches and last
 * pointer positions carry over from frame to frame.
 */
#include "platform/input.h"

#include <algorithm>

namespace tintaro {

namespace {
std::size_t Index(Key key) {
  return static_cast<std::size_t>(key);
}
}  // namespace

// Injection.
namespace {
InputEvent Make(InputEvent::Type type, int id = 0, Vec2 position = {}) {
  InputEvent e;
  e.type = type;
  e.pointerId = id;
  e.position = position;
  return e;
}
}  // namespace

void InputSystem::PointerDown(int id, Vec2 position, PointerButton button) {
  InputEvent e = Make(InputEvent::Type::PointerDown, id, position);
  e.button = button;
  queue_.push_back(std::move(e));
}
void InputSystem::PointerMove(int id, Vec2 position) {
  queue_.push_back(Make(InputEvent::Type::PointerMove, id, position));
}
void InputSystem::PointerUp(int id, Vec2 position) {
  queue_.push_back(Make(InputEvent::Type::PointerUp, id, position));
}
void InputSystem::PointerCancel(int id) {
  // A cancel comes without a position, so it takes the last one BeginFrame recorded for this id,
  // or 0, 0 if there is none.
  queue_.push_back(Make(InputEvent::Type::PointerCancel, id, PointerPosition(id)));
}
void InputSystem::Wheel(Vec2 position, Vec2 delta) {
  InputEvent e = Make(InputEvent::Type::Wheel, 0, position);
  e.wheelDelta = delta;
  queue_.push_back(std::move(e));
}
void InputSystem::KeyDown(Key key) {
  InputEvent e = Make(InputEvent::Type::KeyDown);
  e.key = key;
  queue_.push_back(std::move(e));
}
void InputSystem::KeyUp(Key key) {
  InputEvent e = Make(InputEvent::Type::KeyUp);
  e.key = key;
  queue_.push_back(std::move(e));
}
void InputSystem::TextInput(std::string utf8) {
  InputEvent e = Make(InputEvent::Type::Text);
  e.text = std::move(utf8);
  queue_.push_back(std::move(e));
}

// Frame protocol.
void InputSystem::BeginFrame() {
  // Touches that ended last frame leave; the rest start the frame still.
  std::erase_if(touches_, [](const Touch& t) {
    // They were kept for the whole frame in which they ended, so that polling could see the final
    // phase.
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  std::fill(down_.begin(), down_.end(), false);
  std::fill(up_.begin(), up_.end(), false);
  scrollDelta_ = {0, 0};
  inputString_.clear();
  frameEvents_ = std::move(queue_);
  // A moved-from container may hold anything, so it is emptied explicitly before new events
  // arrive.
  queue_.clear();

  for (const InputEvent& e : frameEvents_) {
    // Runs for other mouse buttons and for moves without a touch as well, so PointerPosition also
    // follows a hovering pointer.
    auto remember = [&] {
      auto it = std::find_if(lastPositions_.begin(), lastPositions_.end(),
                             [&](const auto& p) { return p.first == e.pointerId; });
      if (it == lastPositions_.end())
        lastPositions_.push_back({e.pointerId, e.position});
      else
        it->second = e.position;
    };
    switch (e.type) {
      case InputEvent::Type::PointerDown: {
        remember();
        if (e.button != PointerButton::Left) break;  // other mouse buttons are no touches
        Touch* t = FindTouch(e.pointerId);
        // A press whose id is still listed restarts that entry, which keeps ids unique in
        // touches_.
        if (!t) {
          touches_.push_back({});
          t = &touches_.back();
        }
        *t = {e.pointerId, e.position, {0, 0}, e.position, TouchPhase::Began};
        break;
      }
      case InputEvent::Type::PointerMove: {
        remember();
        if (Touch* t = FindTouch(e.pointerId)) {
          // Summed over the frame: moves from x 10 to 14 and on to 20 leave a delta of 10.
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          // Began outranks Moved in the first frame, or a poller would miss the start of a touch
          // that moves at once.
          if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
        break;
      }
      case InputEvent::Type::PointerUp:
      case InputEvent::Type::PointerCancel: {
        remember();
        if (Touch* t = FindTouch(e.pointerId)) {
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          // A touch pressed and released within one frame polls as Ended right away; its press is
          // then found only among the frame's events.
          t->phase =
              e.type == InputEvent::Type::PointerUp ? TouchPhase::Ended : TouchPhase::Canceled;
        }
        break;
      }
      case InputEvent::Type::Wheel:
        scrollDelta_ += e.wheelDelta;
        break;
      case InputEvent::Type::KeyDown:
        // Key::Count bounds the key arrays, so keys from there on are ignored.
        if (e.key < Key::Count) {
          // Repeated KeyDown events for a held key do not count as new presses.
          if (!held_[Index(e.key)]) down_[Index(e.key)] = true;
          held_[Index(e.key)] = true;
        }
        break;
      case InputEvent::Type::KeyUp:
        if (e.key < Key::Count) {
          held_[Index(e.key)] = false;
          // down_ is left alone, so a tap within one frame reports both GetKeyDown and GetKeyUp
          // while GetKey is already false.
          up_[Index(e.key)] = true;
        }
        break;
      case InputEvent::Type::Text:
        inputString_ += e.text;
        break;
    }
  }
}

// Polling.
int InputSystem::ActiveTouchCount() const {
  return static_cast<int>(std::count_if(touches_.begin(), touches_.end(), [](const Touch& t) {
    // Touches that finished this frame are still listed and must not count as active.
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  }));
}

bool InputSystem::GetKey(Key key) const {
  // The range check comes first, so an out-of-range key reads as not pressed instead of indexing
  // past the array.
  return key < Key::Count && held_[Index(key)];
}
bool InputSystem::GetKeyDown(Key key) const {
  return key < Key::Count && down_[Index(key)];
}
bool InputSystem::GetKeyUp(Key key) const {
  return key < Key::Count && up_[Index(key)];
}

Vec2 InputSystem::PointerPosition(int id) const {
  for (const auto& [pid, pos] : lastPositions_)
    if (pid == id) return pos;
  return {0, 0};
}

// The result points into touches_, so it must not be kept across a change to that list.
Touch* InputSystem::FindTouch(int id) {
  for (Touch& t : touches_)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace tintaro
