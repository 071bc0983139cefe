// Turns pointer events on a viewport into taps, hold-and-drags, pans and pinches, moves and scales
// its content, keeps the content covering the viewport and animates to a target position and
// zoom. Knows nothing about pictures. Works on an overlay canvas, where screen pixels are world
// positions. On desktop the mouse wheel zooms about the pointer and the right button drags the
// content, beside the touch gestures. Main thread only.
#pragma once

#include <vector>

#include "platform/callback.h"
#include "platform/ui.h"

namespace tintaro {

class PictureScrollArea : public UIBehaviour {
 public:
  enum class State { None = 0, Click = 1, Drag = 2, Pinch = 3, Move = 4 };
  struct Pointer {
    int id = 0;
    Vec2 position;  // screen, latest known
  };

  // Settings.
  RectTransform* content = nullptr;
  float minZoom = 1;
  float maxZoom = 2;
  float zoomScale = 0.01f;     // zoom change per screen pixel of change in finger distance
  float delayTillDrag = 1;     // seconds; 0 disables hold-and-drag
  float wheelZoomStep = 1.1f;  // desktop: zoom factor per wheel notch

  // Gesture state.
  State state = State::None;
  std::vector<Pointer> pointers;  // in press order, at most two
  Vec2 moveOffset;
  float lastPinchDist = 0;
  float timeTillDrag = 0;
  bool hasFirstDragHappened = false;

  // Zoom animation: x, y, zoom.
  bool isAnimating = false;
  Vec3 fromValues, toValues;
  float animTimer = 0, animDuration = 0;

  // Notifications.
  CallbackList<void(Vec2)> OnClick;  // screen position of a tap
  CallbackList<void(Vec2)> OnZoom;   // content scale (x, y)
  CallbackList<void(Vec2)> OnMove;   // content local position after a pan step
  CallbackList<void(Vec2)> OnDragStart;
  CallbackList<void(Vec2)> OnDragged;
  CallbackList<void()> OnDragEnd;

  bool PowerUpMode = false;  // the next press on an idle area is a tap at once
  bool DisableTouch = false;

  float CurrentZoom() const;
  void SetCurrentZoom(float zoom);
  float MinZoom() const { return minZoom; }
  void SetMinZoom(float zoom) { minZoom = zoom; }
  float MaxZoom() const { return maxZoom; }
  void SetMaxZoom(float zoom) { maxZoom = zoom; }
  RectTransform* Content() const { return content; }

  // Animates the content to anchored position (x, y) and zoom `scale` over 0.5 s.
  void ZoomTo(float x, float y, float scale);
  // Stops any animation; scale 1 at anchored position (0, 0).
  void ResetObj();

  // Pointer handlers (attached to the object's event trigger when first activated).
  void OnPointerDown(PointerEventData& e);
  void OnPointerUp(PointerEventData& e);
  void OnBeginDrag(PointerEventData& e);
  void OnDrag(PointerEventData& e);
  // Desktop: the wheel zooms about the pointer within [minZoom, maxZoom].
  void OnScroll(PointerEventData& e);

 protected:
  void Start() override;
  void Update() override;

 private:
  bool IgnoresInput() const;
  Pointer* FindPointer(int id);
  float PinchDistance() const;
  void UpdateMove();
  void UpdatePinch();
  void KeepInScrollArea();
  void ResertStartingValues();
  void HandlePointerUp(int pointerId, Vec2 position);
  // Scales the content to `zoom` (clamped like a pinch) keeping the content point under `focus`.
  void ZoomAbout(Vec2 focus, float zoom);

  bool handlersAttached_ = false;
  // The right mouse button drags the content on its own, outside the touch gestures.
  bool rightDragging_ = false;
  int rightDragPointer_ = 0;
  Vec2 rightDragOffset_;
};

}  // namespace tintaro
