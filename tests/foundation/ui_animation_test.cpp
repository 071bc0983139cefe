/*
 * Checks the animation curves first, then UIAnimation on real scene objects, stepping the engine
 * by hand and reading the animated property after each step. Factories such as PositionX() attach
 * an animation to an object or reuse the live one of the same type; Play() starts it, the frame
 * update moves it, and at the end the finished callback runs and the animation is removed. An
 * animation added by hand with AddComponent() stays on its object after it ends. Steps are often
 * 0.25 s because such values add up without rounding, which lets many checks ask for exact
 * equality.
 */
#include "foundation/ui_animation.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;
using Type = UIAnimation::Type;
using Style = UIAnimation::Style;

class UIAnimationTest : public SceneTest {
 protected:
  RectTransform& NewRect(const std::string& name = "box") {
    return Create(name).AddComponent<RectTransform>();
  }
  // Steps with a step that floats represent exactly (a frame takes at most 1/3 s).
  void StepBy(double step, int frames = 1) { Step(frames, step); }
};

// Covers interpolation between keys, the values held outside the key range, key ordering and the
// empty curve.
TEST(AnimationCurve, EvaluatesHermiteSegmentsAndHoldsItsEnds) {
  AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(linear.Evaluate(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(linear.Evaluate(0.8f), 0.8f);
  // Flat tangents at both ends give smoothstep: 3s^2 - 2s^3.
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // At s = 0.25 this is 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125 = 0.15625.
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease.Evaluate(-3), 0);
  EXPECT_FLOAT_EQ(ease.Evaluate(7), 1);
  // An overshooting zoom curve passes through its middle key; segments scale tangents by their
  // length (key 0 leaves with slope 2 over a segment of 0.5: s=0.5 adds 0.125 * 0.5 * 2).
  AnimationCurve zoom({{0, 0, 0, 2}, {0.5f, 1.2f, 0, 0}, {1, 1, 0, 0}});
  EXPECT_FLOAT_EQ(zoom.Evaluate(0.5f), 1.2f);
  // Halfway through the first segment the value part gives 0.6 and the tangent part 0.125, so the
  // curve stands at 0.725.
  EXPECT_FLOAT_EQ(zoom.Evaluate(0.25f), 0.5f * 1.2f + 0.125f * 0.5f * 2);
  // Both tangents of the second segment are flat, so its middle is the plain average of 1.2 and 1.
  EXPECT_FLOAT_EQ(zoom.Evaluate(0.75f), 1.1f);
  // Keys are kept in time order; an infinite tangent steps.
  AnimationCurve steps;
  // The later key is added first, so the check on Keys()[0] fails if AddKey() merely appends.
  steps.AddKey({1, 5, 0, 0});
  // The infinite outgoing tangent holds the value 2 right up to the next key, where it jumps to 5.
  steps.AddKey({0, 2, 0, std::numeric_limits<float>::infinity()});
  ASSERT_EQ(steps.Keys().size(), 2u);
  EXPECT_EQ(steps.Keys()[0].time, 0);
  EXPECT_FLOAT_EQ(steps.Evaluate(0.99f), 2);
  EXPECT_FLOAT_EQ(steps.Evaluate(1), 5);
  // A curve without keys evaluates to 0 instead of reading a key that is not there.
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
}

TEST_F(UIAnimationTest, ZeroDurationWritesToAndFinishesInTheFirstFrame) {
  RectTransform& rect = NewRect();
  UIAnimation& animation = UIAnimation::PositionX(rect, 10, 250, 0);
  int finished = 0;
  // By the time the callback runs the animation is already marked destroyed, so a factory called
  // from inside it will not hand the same one back.
  animation.OnAnimationFinished += [&](SceneObject& object) {
    ++finished;
    EXPECT_EQ(&object, &rect.Object());
    EXPECT_TRUE(animation.isDestroyed);
  };
  animation.Play();
  EXPECT_EQ(rect.AnchoredPosition().x, 0);  // no startOnFirstFrame
  Step();
  EXPECT_EQ(rect.AnchoredPosition().x, 250);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(UIAnimation::GetAnimation(rect.Object(), Type::PositionX), nullptr);  // removed
  // More frames must not report the end a second time.
  Step(3);
  EXPECT_EQ(finished, 1);
}

// Float steps rarely add up to the duration, so the last frame has to write the target itself
// instead of an interpolated value. The checks on the position use exact equality for that reason.
TEST_F(UIAnimationTest, TheLastFrameLandsExactlyOnToWhateverTheStep) {
  struct Case {
    Style style;
    double step;
  };
  AnimationCurve overshoot({{0, 0, 0, 0}, {0.6f, 1.3f, 0, 0}, {1, 1, 0, 0}});
  const Case cases[] = {{Style::Linear, 0.3},  {Style::EaseIn, 0.7},     {Style::EaseOut, 1.0 / 60},
                        {Style::Custom, 0.11}, {Style::Linear, 1.0 / 7}, {Style::EaseOut, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "style " << static_cast<int>(c.style) << " step " << c.step);
    RectTransform& rect = NewRect();
    rect.SetAnchoredPosition({3, 9});
    // This overload takes no start value; Play() reads it from the rectangle, here 3.
    UIAnimation& animation = UIAnimation::PositionX(rect, -17.3f, 1.0f);
    animation.style = c.style;
    animation.animationCurve = overshoot;
    bool finished = false;
    animation.OnAnimationFinished += [&](SceneObject&) { finished = true; };
    animation.Play();
    EXPECT_FLOAT_EQ(animation.fromValue, 3);  // read from the property
    int frames = 0;
    // The frame limit keeps an animation that never finishes from hanging the test.
    while (!finished && frames < 1000) {
      StepBy(c.step);
      ++frames;
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(rect.AnchoredPosition().x, -17.3f);
    EXPECT_EQ(rect.AnchoredPosition().y, 9);  // the other component is kept
    // A step above 1/3 s is cut to 1/3 s. For a step of 5 that gives ceil(3) + 1 = 4 frames at
    // most; for 0.3 it is ceil(3.33) + 1 = 5.
    EXPECT_LE(frames, static_cast<int>(std::ceil(1 / std::min(c.step, 1.0 / 3))) + 1);
  }
}

TEST_F(UIAnimationTest, EasingStylesAtHalfTime) {
  struct Case {
    Style style;
    float expected;
  };
  // Ease-in is t cubed, 0.5^3 = 0.125, and ease-out is its mirror, 1 - 0.5^3 = 0.875. On a height
  // of 80 that makes 10 and 70, against 40 for linear.
  const Case cases[] = {{Style::Linear, 0.5f}, {Style::EaseIn, 0.125f}, {Style::EaseOut, 0.875f}};
  for (const Case& c : cases) {
    RectTransform& rect = NewRect();
    UIAnimation& animation = UIAnimation::Height(rect, 0, 80, 1);
    animation.style = c.style;
    animation.Play();
    StepBy(0.25, 2);
    EXPECT_FLOAT_EQ(rect.SizeDelta().y, 80 * c.expected) << static_cast<int>(c.style);
    // Animating the height must leave the width at its initial 100.
    EXPECT_FLOAT_EQ(rect.SizeDelta().x, 100);
  }
}

TEST_F(UIAnimationTest, CustomCurvesOvershootValuesButColoursAreClamped) {
  RectTransform& rect = NewRect();
  Image& image = rect.Object().AddComponent<Image>();
  // The middle key puts the curve at 1.5 exactly at half time, the moment checked below.
  AnimationCurve overshoot({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 1, 0, 0}});
  UIAnimation& scale = UIAnimation::ScaleX(rect, 0, 2, 1);
  scale.style = Style::Custom;
  scale.animationCurve = overshoot;
  UIAnimation& color = UIAnimation::Color(image, Color{0, 0, 0, 0}, Color{1, 0.5f, 0, 1}, 1);
  color.style = Style::Custom;
  color.animationCurve = overshoot;
  EXPECT_NE(&scale, &color);
  scale.Play();
  color.Play();
  StepBy(0.25, 2);
  // The scale follows the overshoot: 0 + 1.5 * 2 = 3, beyond its end value of 2.
  EXPECT_FLOAT_EQ(rect.LocalScale().x, 3);
  EXPECT_EQ(rect.LocalScale().y, 1);
  // Green shows what is clamped. Unclamped progress would give 1.5 * 0.5 = 0.75, a valid channel
  // value, so a result of 0.5 means the progress itself is held at 1.
  EXPECT_EQ(image.GetColor(), (Color{1, 0.5f, 0, 1}));
}

// Calling a factory again for the same type retargets the live animation, so references to it stay
// valid and its id, style and callbacks survive. Only another type gets a new component.
TEST_F(UIAnimationTest, FactoriesReuseTheLiveAnimationOfATypeAndKeepItsSettings) {
  RectTransform& rect = NewRect();
  UIAnimation& first = UIAnimation::PositionY(rect, 0, 100, 1);
  first.id = "move";
  first.style = Style::EaseIn;
  first.OnAnimationFinished += [](SceneObject&) {};
  first.Play();
  StepBy(0.25);
  // The overload without a start value also switches the reused animation to useCurrentFrom.
  UIAnimation& second = UIAnimation::PositionY(rect, 40, 0.5f);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.id, "move");
  EXPECT_EQ(second.style, Style::EaseIn);
  EXPECT_FALSE(second.OnAnimationFinished.Empty());
  EXPECT_TRUE(second.useCurrentFrom);
  EXPECT_EQ(second.elapsedTime, 0.25f);  // the run goes on towards the new end
  EXPECT_TRUE(second.IsPlaying());
  UIAnimation& other = UIAnimation::Width(rect, 0, 10, 1);
  EXPECT_NE(&other, &first);
  // Ids need not be unique on an object; sharing one is how animations are stopped and played as a
  // group.
  other.id = "move";
  EXPECT_EQ(UIAnimation::GetAnimationsById(rect.Object(), "move").size(), 2u);
  EXPECT_EQ(UIAnimation::GetAnimation(rect.Object(), Type::Width), &other);
  UIAnimation::StopAllById(rect.Object(), "move");
  EXPECT_FALSE(first.IsPlaying());
  UIAnimation::PlayAllById(rect.Object(), "move");
  EXPECT_TRUE(first.IsPlaying());
  EXPECT_TRUE(other.IsPlaying());
}

TEST_F(UIAnimationTest, ReverseAndRepeatLoopForeverWithoutFinishing) {
  RectTransform& rect = NewRect();
  UIAnimation& reverse = UIAnimation::RotationZ(rect, 0, 90, 1);
  reverse.loopType = UIAnimation::LoopType::Reverse;
  int finished = 0;
  reverse.OnAnimationFinished += [&](SceneObject&) { ++finished; };
  reverse.Play();
  std::vector<float> ends;
  for (int run = 0; run < 4; ++run) {
    StepBy(0.25, 4);
    ends.push_back(rect.LocalRotation());
  }
  // Each run of four quarter-second steps ends exactly on a turning point, and the next run goes
  // back from there.
  EXPECT_EQ(ends, (std::vector<float>{90, 0, 90, 0}));
  StepBy(0.25, 2);
  // The fifth run goes from 0 to 90 again and is halfway.
  EXPECT_EQ(rect.LocalRotation(), 45);

  RectTransform& other = NewRect("other");
  UIAnimation& repeat = UIAnimation::ScaleY(other, 1, 3, 1);
  repeat.loopType = UIAnimation::LoopType::Repeat;
  repeat.OnAnimationFinished += [&](SceneObject&) { ++finished; };
  repeat.Play();
  StepBy(0.25, 4);
  EXPECT_EQ(other.LocalScale().y, 3);
  StepBy(0.25, 2);
  // Halfway between 1 and 3; had the loop gone on from the end value, the scale would not be 2.
  EXPECT_EQ(other.LocalScale().y, 2);  // started again from `from`
  StepBy(0.25, 22);
  // Both callbacks share this counter. By now the repeating animation has had 28 steps, seven full
  // runs, and none of them counts as an end.
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(repeat.IsPlaying());
  EXPECT_TRUE(reverse.IsPlaying());
}

// Stop() acts on a run in progress. During the delay there is none, so the pending start goes
// ahead.
TEST_F(UIAnimationTest, StopDuringTheStartDelayStillStartsTheRun) {
  RectTransform& rect = NewRect();
  UIAnimation& animation = UIAnimation::PositionX(rect, 0, 10, 1);
  animation.startDelay = 1;
  animation.startOnFirstFrame = true;
  // Moves the rectangle off the start value, so that the write made by startOnFirstFrame can be
  // seen.
  rect.SetAnchoredPosition({5, 0});
  animation.Play();
  EXPECT_EQ(rect.AnchoredPosition().x, 0);  // the start value at once
  EXPECT_FALSE(animation.IsPlaying());
  StepBy(0.25, 2);
  animation.Stop();
  StepBy(0.25, 2);  // the delay ends in this frame's routine stage
  EXPECT_TRUE(animation.IsPlaying());
  // The frame that ends the delay starts the run but does not advance it; the two steps after it
  // bring it to 0.5 s and x = 5.
  EXPECT_EQ(rect.AnchoredPosition().x, 0);
  StepBy(0.25, 2);
  EXPECT_EQ(rect.AnchoredPosition().x, 5);
  // Stop() halts a run where it is.
  animation.Stop();
  // 1.5 s would be more than enough to finish the run if it were still going.
  StepBy(0.25, 6);
  EXPECT_EQ(rect.AnchoredPosition().x, 5);
}

// Play() checks for the component that its type drives and refuses with an error when it is
// absent. Each refusal names the object and the missing part, and the finished callback does not
// run for it.
TEST_F(UIAnimationTest, MissingPartsLogAnErrorAndNothingPlays) {
  SceneObject& bare = Create("bare");
  FadeGroup& group = Create("faded").AddComponent<FadeGroup>();
  struct Case {
    UIAnimation* animation;
    std::string error;
  };
  UIAnimation& alpha = UIAnimation::Alpha(group, 0, 1, 0.5f);
  // An animation placed on the object without the part it drives.
  UIAnimation& onBare = bare.AddComponent<UIAnimation>();
  onBare.type = Type::Alpha;
  UIAnimation& colorOnBare = bare.AddComponent<UIAnimation>();
  colorOnBare.type = Type::Color;
  UIAnimation& widthOnBare = bare.AddComponent<UIAnimation>();
  widthOnBare.type = Type::Width;
  UIAnimation& scaleOnBare = bare.AddComponent<UIAnimation>();
  scaleOnBare.type = Type::ScaleX;
  int finished = 0;
  for (UIAnimation* a : {&onBare, &colorOnBare, &widthOnBare, &scaleOnBare})
    a->OnAnimationFinished += [&](SceneObject&) { ++finished; };
  for (UIAnimation* a : {&onBare, &colorOnBare, &widthOnBare, &scaleOnBare})
    a->Play();
  // The messages come in the order of the Play() calls, and the scale animation adds none.
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "[UIAnimation] Cannot play Alpha animation on \"bare\": it has no fade group "
                "(FadeGroup).",
                "[UIAnimation] Cannot play Color animation on \"bare\": it has no graphic element "
                "(Graphic).",
                "[UIAnimation] Cannot play Width animation on \"bare\": it has no UI rectangle "
                "(RectTransform).",
            }));
  EXPECT_FALSE(onBare.IsPlaying());
  EXPECT_TRUE(scaleOnBare.IsPlaying());  // scale and rotation always pass
  Step(60);
  EXPECT_EQ(finished, 1);  // only the scale ran
  // A group that does have its FadeGroup plays normally; 0.25 s of 0.5 s is half opacity.
  alpha.Play();
  StepBy(0.25);
  EXPECT_FLOAT_EQ(group.Alpha(), 0.5f);
}

TEST_F(UIAnimationTest, FinishedCallbackMayStartAFreshAnimationOfTheSameProperty) {
  RectTransform& rect = NewRect();
  UIAnimation& first = UIAnimation::PositionX(rect, 0, 10, 0.5f);
  UIAnimation* second = nullptr;
  first.OnAnimationFinished += [&](SceneObject&) {
    // The finished animation is already marked, so the factory creates a new component here
    // instead of reusing the one whose callback is running.
    second = &UIAnimation::PositionX(rect, 10, 0, 0.5f);
    second->Play();
  };
  first.Play();
  StepBy(0.25, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, &first);
  StepBy(0.25);
  // One step is half of the second run, from 10 down to 5. The new animation therefore did not
  // move in the frame that started it.
  EXPECT_EQ(rect.AnchoredPosition().x, 5);
}

TEST_F(UIAnimationTest, DestroyAllAnimationsRunsNoCallbacks) {
  RectTransform& rect = NewRect();
  int finished = 0;
  for (UIAnimation* a :
       {&UIAnimation::PositionX(rect, 0, 1, 0.5f), &UIAnimation::ScaleX(rect, 0, 1, 0.5f)}) {
    a->OnAnimationFinished += [&](SceneObject&) { ++finished; };
    a->Play();
  }
  UIAnimation::DestroyAllAnimations(rect.Object());
  // Marked ones are still seen by the group look-ups until the end of the frame.
  EXPECT_TRUE(UIAnimation::GetAnimation(rect.Object(), Type::ScaleX)->isDestroyed);
  // The factory passes over the marked animation although the look-up above still returns it.
  UIAnimation& fresh = UIAnimation::ScaleX(rect, 0, 1, 0.5f);
  EXPECT_FALSE(fresh.isDestroyed);
  Step(60);
  EXPECT_EQ(finished, 0);
}

// The given time covers both halves: 0.5 s to fade out and 0.5 s to fade in, with the text
// exchanged between them at zero opacity.
TEST_F(UIAnimationTest, SwapTextFadesOutSwapsAndFadesBackToFullOpacity) {
  Text& text = Create("label").AddComponent<Text>();
  text.SetText("old");
  text.SetColor({0.2f, 0.4f, 0.6f, 0.3f});
  UIAnimation::SwapText(text, "new", 1);
  StepBy(0.25);
  EXPECT_EQ(text.GetText(), "old");
  EXPECT_FLOAT_EQ(text.GetColor().a, 1 - 0.875f);  // ease-out from 1, not from 0.3
  StepBy(0.25);
  EXPECT_EQ(text.GetText(), "new");
  EXPECT_EQ(text.GetColor().a, 0);
  StepBy(0.25);
  EXPECT_FLOAT_EQ(text.GetColor().a, 0.875f);
  StepBy(0.25);
  // The fade ends at full opacity, not at the 0.3 the label began with; red, green and blue are
  // kept.
  EXPECT_EQ(text.GetColor(), (Color{0.2f, 0.4f, 0.6f, 1}));
  Step();
  EXPECT_EQ(UIAnimation::GetAnimation(text.Object(), Type::Color), nullptr);
}

TEST_F(UIAnimationTest, PlayOnStartAndTheTimeScale) {
  // Set up by hand instead of by a factory, and started by playOnStart without a call to Play().
  RectTransform& rect = NewRect();
  UIAnimation& animation = rect.Object().AddComponent<UIAnimation>();
  animation.type = Type::PositionY;
  animation.fromValue = 0;
  animation.toValue = 8;
  animation.duration = 1;
  animation.playOnStart = true;
  engine.SetTimeScale(0.5);
  StepBy(0.25);  // Start() plays, Update() advances 0.125 s of scaled time
  // 0.125 s of a 1 s run towards 8 is 1. Seven more frames bring the scaled time to exactly 1 s.
  EXPECT_EQ(rect.AnchoredPosition().y, 1);
  StepBy(0.25, 7);
  EXPECT_EQ(rect.AnchoredPosition().y, 8);
  EXPECT_FALSE(animation.IsPlaying());
  Step();
  EXPECT_NE(UIAnimation::GetAnimation(rect.Object(), Type::PositionY), nullptr);  // not a factory's
}

}  // namespace
}  // namespace tintaro
