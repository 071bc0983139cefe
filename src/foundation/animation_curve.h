// An authored easing curve: keyframes with in and out tangents, evaluated piecewise as cubic
// Hermite segments the way an animation editor draws them. Used by tweens with the Custom style,
// screen transitions and the popup zoom. Plain value type; any thread.
#pragma once

#include <vector>

namespace tintaro {

struct Keyframe {
  float time = 0;
  float value = 0;
  // Slopes (value per unit of time) entering and leaving the key; an infinite slope makes the
  // segment a step that holds the left key's value.
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time; of keys with the same time the last one is kept.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat at both ends (smooth start and stop).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  // Adds a key in time order; returns its index.
  int AddKey(Keyframe key);
  const std::vector<Keyframe>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

  // The curve's value at `time`; before the first key the first value, after the last key the
  // last value; 0 for a curve without keys.
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace tintaro
