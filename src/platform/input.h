// Input: the injection API that the SDL window and headless tests feed (pointers with ids, wheel,
// keys, text), and the per-frame state the app polls (touches, keys, typed text). The UI event
// system reads the same frame's events in order to route pointer events. Main thread only.
//
// Positions are screen pixels with the origin at the bottom-left corner (y up). The mouse is
// pointer 0, so on desktop it acts as touch 0. Events injected between frames are applied at the
// next frame's input stage, in the order they were injected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mesh.h"

namespace tintaro {

// Keys the app reacts to. The device back key is Escape on desktop.
enum class Key : std::uint16_t {
  None,
  Escape,
  Return,
  Backspace,
  Delete,
  Tab,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  Plus,
  Minus,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};
inline constexpr Key kBackKey = Key::Escape;

// Which mouse button a pointer is. Touches and the left mouse button are Left. The window gives
// the other buttons pointer ids of their own, so they never mix with touch 0.
enum class PointerButton { Left, Right, Middle };
inline constexpr int kMouseRightPointerId = -2;
inline constexpr int kMouseMiddlePointerId = -3;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;
  Vec2 position;       // now
  Vec2 deltaPosition;  // since the last frame
  Vec2 startPosition;  // where it went down
  TouchPhase phase = TouchPhase::Began;
};

// One raw event, as injected.
struct InputEvent {
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    PointerCancel,
    Wheel,
    KeyDown,
    KeyUp,
    Text
  };
  Type type = Type::PointerMove;
  int pointerId = 0;
  PointerButton button = PointerButton::Left;  // PointerDown
  Vec2 position;                               // pointer events and wheel (where the pointer is)
  Vec2 wheelDelta;  // wheel steps: positive y is turned away from the user (towards the top)
  Key key = Key::None;
  std::string text;  // UTF-8, for Text
};

class InputSystem {
 public:
  InputSystem() = default;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Injection (window backends, headless drivers, tests).
  // Pointers of other buttons than Left are routed as pointer events but are not touches.
  void PointerDown(int id, Vec2 position, PointerButton button = PointerButton::Left);
  void PointerMove(int id, Vec2 position);
  void PointerUp(int id, Vec2 position);
  // The system took the pointer away (a gesture the OS claimed): no click, drags end.
  void PointerCancel(int id);
  void Wheel(Vec2 position, Vec2 delta);
  void KeyDown(Key key);
  void KeyUp(Key key);
  // Text typed (already composed by the platform), UTF-8.
  void TextInput(std::string utf8);
  // Convenience: a key press and release within one frame.
  void KeyPress(Key key) {
    KeyDown(key);
    KeyUp(key);
  }

  // Screen size in pixels, set by the window (and by headless set-ups); used to flip window
  // coordinates, which have their origin at the top-left.
  void SetScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  // A window position (origin top-left, y down) as a screen position (origin bottom-left).
  Vec2 FromWindowPixels(float x, float y) const {
    return {x, static_cast<float>(screenHeight_) - y};
  }

  // Frame protocol: the UI system calls this at the input stage of each frame.
  // Applies the queued events to the polled state; they become this frame's events.
  void BeginFrame();

  // Polling, valid for the current frame.
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  // Touches in the order they went down; ended ones stay for the frame they ended in.
  const Touch& GetTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
  const std::vector<Touch>& Touches() const { return touches_; }
  // Touches that are down (not ended or cancelled this frame).
  int ActiveTouchCount() const;
  bool GetKey(Key key) const;      // held now
  bool GetKeyDown(Key key) const;  // went down this frame
  bool GetKeyUp(Key key) const;    // went up this frame
  // The wheel movement summed over this frame.
  Vec2 ScrollDelta() const { return scrollDelta_; }
  // Text typed this frame, UTF-8.
  const std::string& InputString() const { return inputString_; }
  // This frame's raw events, in injection order (the event system routes from these).
  const std::vector<InputEvent>& FrameEvents() const { return frameEvents_; }
  // The last known position of a pointer (also after it went up); (0, 0) when never seen.
  Vec2 PointerPosition(int id) const;

 private:
  Touch* FindTouch(int id);

  std::vector<InputEvent> queue_;
  std::vector<InputEvent> frameEvents_;
  std::vector<Touch> touches_;
  std::vector<std::pair<int, Vec2>> lastPositions_;
  std::vector<bool> held_ = std::vector<bool>(static_cast<std::size_t>(Key::Count), false);
  std::vector<bool> down_ = std::vector<bool>(static_cast<std::size_t>(Key::Count), false);
  std::vector<bool> up_ = std::vector<bool>(static_cast<std::size_t>(Key::Count), false);
  Vec2 scrollDelta_;
  std::string inputString_;
  int screenWidth_ = 1080;
  int screenHeight_ = 1920;
};

}  // namespace tintaro
