/*
 * Drives a switch, a button, a slider, an input field, event triggers and a complete phone-shaped
 * screen with simulated pointers and keys. Each test builds its objects on the fixture's canvas,
 * attaches callbacks that fill local lists or counters, sends input, and compares these and the
 * controls' state with expected values. Input is queued and takes effect when a frame is stepped,
 * so the order of input, step and check matters. Expected positions are worked out from the sizes
 * given when the objects are built.
 */
#include <gtest/gtest.h>

#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

using testing::UISceneTest;

// Half of the 1080x1920 screen, where a canvas unit is one pixel, so offsets in units can be added
// to it directly. The phone screen test changes the screen size and takes its points from world
// rects instead.
constexpr Vec2 kCentre{540, 960};

class Controls : public UISceneTest {
 protected:
  // A 200x80 switch track in the screen centre with a 80x80 handle.
  ToggleSwitch& MakeSwitch() {
    RectTransform& track = Box("switch", nullptr, {0, 0}, {200, 80});
    auto& sw = track.Object().AddComponent<ToggleSwitch>();
    // Anchored to the middle of the track's left edge and centred 40 units in, the 80-unit handle
    // starts flush with the left end. It can travel 200 - 80 = 120 units.
    RectTransform& handle =
        Rect("handle", &track.Object(), {0, 0.5f}, {0, 0.5f}, {40, 0}, {80, 80});
    handle.Object().AddComponent<Graphic>();
    sw.handle = &handle;
    sw.slideArea = &track;
    // Done before a test attaches its listener, because SetToggle reports even an unchanged value
    // and would add an entry to the list.
    sw.SetToggle(false, false);
    return sw;
  }
};

TEST_F(Controls, SwitchTapFlipsAndAnimatesAndAlwaysReportsTheValue) {
  ToggleSwitch& sw = MakeSwitch();
  std::vector<bool> values;
  sw.OnValueChanged += [&](bool on) { values.push_back(on); };
  sw.SetToggle(false, false);  // no change, still reported
  EXPECT_EQ(values, (std::vector<bool>{false}));
  EXPECT_FLOAT_EQ(sw.HandlePosition(), 0);

  Tap(kCentre + Vec2{-60, 0});  // on the handle
  EXPECT_TRUE(sw.IsOn());
  EXPECT_EQ(values, (std::vector<bool>{false, true}));
  EXPECT_TRUE(sw.IsAnimating());
  // Read straight after the tap, when the slide has begun but not ended; the next check compares
  // against it.
  float early = sw.HandlePosition();
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 1);
  StepSeconds(0.05);
  // Ease-out: the first part of the slide covers more than its share of the time.
  EXPECT_GT(sw.HandlePosition(), 0.25 + early / 2);
  StepSeconds(0.3);
  EXPECT_FALSE(sw.IsAnimating());
  EXPECT_FLOAT_EQ(sw.HandlePosition(), 1);
  EXPECT_NEAR(sw.handle->WorldRect().XMax(), 640, 1e-3);  // at the right end of the track

  // With false as the second argument the handle jumps: the position is 0 at once, with no frame
  // stepped in between.
  sw.SetToggle(false, false);
  EXPECT_FLOAT_EQ(sw.HandlePosition(), 0);
}

TEST_F(Controls, SwitchDragEndsOnTheSideTheHandleIsOn) {
  ToggleSwitch& sw = MakeSwitch();
  std::vector<bool> values;
  sw.OnValueChanged += [&](bool on) { values.push_back(on); };
  Vec2 handle = kCentre + Vec2{-60, 0};
  // The drag falls short of the middle, so the switch stays off, yet the release still reports
  // false.
  Drag(handle, handle + Vec2{45, 0}, 3);  // not past the middle of the travel (60)
  EXPECT_FALSE(sw.IsOn());
  EXPECT_EQ(values, (std::vector<bool>{false}));
  // Lets the handle slide back, since the next drag starts from its off position again.
  StepSeconds(0.5);
  Drag(handle, handle + Vec2{80, 0}, 4);
  EXPECT_TRUE(sw.IsOn());
  EXPECT_EQ(values, (std::vector<bool>{false, true}));
  StepSeconds(0.5);
  EXPECT_FLOAT_EQ(sw.HandlePosition(), 1);
}

TEST_F(Controls, ButtonTintsWhilePressedAndIgnoresClicksWhenNotInteractable) {
  RectTransform& rt = Box("button", nullptr, {0, 0}, {100, 100});
  auto& b = rt.Object().AddComponent<Button>();
  b.targetGraphic = rt.Object().GetComponent<Graphic>();
  int clicks = 0;
  b.onClick += [&] { ++clicks; };
  Down(kCentre);
  // The press only reaches the button, and changes its tint, once a frame has run.
  Step();
  EXPECT_TRUE(b.IsPressed());
  EXPECT_EQ(b.targetGraphic->GetColor(), b.pressedColor);
  Up(kCentre);
  Step();
  EXPECT_EQ(b.targetGraphic->GetColor(), b.normalColor);
  EXPECT_EQ(clicks, 1);
  b.SetInteractable(false);
  // The disabled colour is applied by SetInteractable itself, without waiting for a frame.
  EXPECT_EQ(b.targetGraphic->GetColor(), b.disabledColor);
  Tap(kCentre);
  // A direct Press is refused like a tap, so the count below covers both ways of clicking.
  b.Press();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, SliderFollowsThePointerAndPlacesFillAndHandle) {
  RectTransform& rt = Box("slider", nullptr, {0, 0}, {400, 40});
  auto& slider = rt.Object().AddComponent<Slider>();
  RectTransform& fill = Rect("fill", &rt.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  RectTransform& handle = Rect("handle", &rt.Object(), {0, 0}, {0, 1}, {0, 0}, {20, 0});
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  slider.minValue = 0;
  slider.maxValue = 10;
  slider.wholeNumbers = true;
  std::vector<float> values;
  slider.onValueChanged += [&](float v) { values.push_back(v); };
  // The slider spans x 340 to 740, so the drag runs from a quarter to three quarters of it: 2.5 to
  // 7.5 on the 0 to 10 scale. Whole numbers round these halves up, to 3 and 8.
  Drag(kCentre + Vec2{-100, 0}, kCentre + Vec2{100, 0}, 4);
  EXPECT_FLOAT_EQ(slider.Value(), 8);  // 300 of 400 units
  EXPECT_FLOAT_EQ(values.front(), 3);
  // Fill and handle follow the rounded value, not the pointer: 8 of 10 is 320 of the 400 units,
  // while the pointer stopped at 300.
  EXPECT_NEAR(fill.WorldRect().XMax(), 340 + 320, 1e-3);
  EXPECT_NEAR(handle.WorldPosition().x, 340 + 320, 1e-3);
  // Out of range, so it is clamped to the maximum, and the clamped value is what listeners get.
  slider.SetValue(42);
  EXPECT_FLOAT_EQ(slider.Value(), 10);
  slider.SetValueWithoutNotify(1);
  // Still the 10 from SetValue: the silent change to 1 added nothing to the list.
  EXPECT_FLOAT_EQ(values.back(), 10);
}

TEST_F(Controls, InputFieldTakesTextAndEditingKeysWhileFocused) {
  auto font = MakeFixedTestFont();
  RectTransform& rt = Box("field", nullptr, {0, 0}, {400, 60});
  auto& field = rt.Object().AddComponent<InputField>();
  RectTransform& textRt = Rect("text", &rt.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto& text = textRt.Object().AddComponent<Text>();
  text.SetFont(font);
  // Keeps the label out of hit testing, so a press over it lands on the field's own box.
  text.raycastTarget = false;
  field.textComponent = &text;
  std::vector<std::string> ends;
  field.onEndEdit += [&](const std::string& s) { ends.push_back(s); };

  ui.Input().TextInput("ignored");  // not focused yet
  Step();
  EXPECT_EQ(field.GetText(), "");
  Tap(kCentre);
  EXPECT_TRUE(field.IsFocused());
  // All these inputs are handled in order within one frame. Backspace leaves "héll", Home and the
  // typed character make ">héll", then End and Left put the caret before the last l, which Delete
  // removes.
  ui.Input().TextInput("héllo");
  ui.Input().KeyPress(Key::Backspace);
  ui.Input().KeyPress(Key::Home);
  ui.Input().TextInput(">");
  ui.Input().KeyPress(Key::End);
  ui.Input().KeyPress(Key::Left);
  ui.Input().KeyPress(Key::Delete);
  Step();
  EXPECT_EQ(field.GetText(), ">hél");
  EXPECT_EQ(text.GetText(), ">hél");
  // The caret counts characters, not bytes: "é" takes two bytes in UTF-8, so a byte offset would
  // be 5.
  EXPECT_EQ(field.CaretPosition(), 4);
  ui.Input().KeyPress(Key::Return);
  Step();
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{">hél"}));
  // A press elsewhere also ends editing; a character limit and a password mask apply.
  Tap(kCentre);
  // Four characters are already there, so only "12" of the typed "12345" fits.
  field.characterLimit = 6;
  field.contentType = InputField::ContentType::Password;
  ui.Input().TextInput("12345");
  Step();
  EXPECT_EQ(field.GetText(), ">hél12");
  // The mask applies only to the displayed text, one star per character; GetText still returns the
  // real one.
  EXPECT_EQ(text.GetText(), "******");
  Tap({10, 10});
  Step();
  EXPECT_FALSE(field.IsFocused());
}

TEST_F(Controls, EventTriggerHandlesOnlyItsRegisteredTypes) {
  RectTransform& outer = Box("outer", nullptr, {0, 0}, {300, 300});
  auto& outerTrigger = outer.Object().AddComponent<EventTrigger>();
  RectTransform& inner = Box("inner", &outer.Object(), {0, 0}, {100, 100});
  auto& innerTrigger = inner.Object().AddComponent<EventTrigger>();
  // One list for both triggers, so it shows the order of events as well as which object handled
  // them.
  std::vector<std::string> seen;
  // The inner trigger handles the press, so the outer one's handler for the same event must stay
  // silent.
  innerTrigger.Add(EventTrigger::EventType::PointerDown,
                   [&](PointerEventData&) { seen.push_back("inner down"); });
  outerTrigger.Add(EventTrigger::EventType::PointerDown,
                   [&](PointerEventData&) { seen.push_back("outer down"); });
  outerTrigger.Add(EventTrigger::EventType::PointerUp,
                   [&](PointerEventData&) { seen.push_back("outer up"); });
  outerTrigger.Add(EventTrigger::EventType::PointerClick, [&](PointerEventData& e) {
    seen.push_back("outer click " + std::to_string(e.clickCount));
  });
  Tap(kCentre);
  // The inner object took the press, so the release goes to it (and it has no up handler); the
  // click bubbles to the first handler of clicks.
  EXPECT_EQ(seen, (std::vector<std::string>{"inner down", "outer click 1"}));
  EXPECT_TRUE(outerTrigger.Has(EventTrigger::EventType::PointerUp));
  EXPECT_FALSE(innerTrigger.Has(EventTrigger::EventType::Drag));
}

// A phone-shaped screen: a header text, a two-state switch, a scrolling grid of buttons with
// images and labels, a bottom button; laid out, rendered as draw items and driven by input.
TEST_F(Controls, PhoneScreenOfButtonsTextsImagesGridAndSwitch) {
  auto font = MakeFixedTestFont();
  // The title and the cell labels never set a font of their own and depend on this one.
  ui.SetDefaultFont(font);
  // Half the size in pixels of the 1080x1920 canvas, so here one pixel is two canvas units. Layout
  // values below are in units, while world rects, taps and drags are in pixels.
  ui.SetScreenSize(540, 960);
  ui.SimulateNotch(40, 20);
  RectTransform& screen = Rect("screen", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  screen.Object().AddComponent<FadeGroup>();
  ApplySafeArea(screen);

  RectTransform& header =
      Rect("header", &screen.Object(), {0, 1}, {1, 1}, {0, 0}, {0, 160}, {0.5f, 1});
  auto& title = header.Object().AddComponent<Text>();
  title.SetText("Library");
  title.SetFontSize(64);
  title.SetAlignment(TextAnchor::MiddleCenter);
  ToggleSwitch& sw = MakeSwitch();
  sw.RectT().SetParent(&header, false);
  sw.RectT().SetAnchors({1, 0.5f}, {1, 0.5f});
  sw.RectT().SetAnchoredPosition({-120, 0});

  RectTransform& view = Rect("view", &screen.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  view.SetOffsetMax({0, -160});
  view.SetOffsetMin({0, 200});
  view.Object().AddComponent<Image>().SetColor({0.9f, 0.9f, 0.9f, 1});
  view.Object().AddComponent<Mask>();
  auto& scroll = view.Object().AddComponent<ScrollRect>();
  scroll.horizontal = false;
  // Anchors and pivot are at the top, so the content grows downwards when the fitter sets its
  // height.
  RectTransform& content =
      Rect("content", &view.Object(), {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  scroll.content = &content;
  auto& grid = content.Object().AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 3;
  grid.spacing = {20, 20};
  grid.padding = {30, 30, 30, 30};
  content.Object().AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  std::vector<int> clicked;
  for (int i = 0; i < 30; ++i) {
    // The 10x10 size is a placeholder that the grid replaces with its cell size.
    RectTransform& cell = Rect("cell" + std::to_string(i), &content.Object(), {0.5f, 0.5f},
                               {0.5f, 0.5f}, {0, 0}, {10, 10});
    cell.Object().AddComponent<Image>();
    // The index is captured by value; a reference to the loop variable would dangle by the time of
    // the click.
    cell.Object().AddComponent<Button>().onClick += [&clicked, i] { clicked.push_back(i); };
    RectTransform& label = Rect("label", &cell.Object(), {0, 0}, {1, 0}, {0, 30}, {0, 60});
    auto& t = label.Object().AddComponent<Text>();
    t.SetText(std::to_string(i + 1));
    t.raycastTarget = false;
  }
  // Centred 100 units above the safe area's bottom and 140 high, it covers 30 to 170, inside the
  // 200 units the view leaves free.
  RectTransform& bottom = Box("play", &screen.Object(), {0, 0}, {600, 140});
  bottom.SetAnchors({0.5f, 0}, {0.5f, 0});
  bottom.SetAnchoredPosition({0, 100});
  int played = 0;
  bottom.Object().AddComponent<Button>().onClick += [&] { ++played; };

  // Square cells that fill the width, (1080 - (2 * 20 + 60)) / 3 canvas units.
  float cell = (1080 - (2 * 20 + 60)) / 3.0f;
  grid.cellSize = {cell, cell};
  // Lays the grid out now, so the sizes can be checked before a frame has run.
  layout::ForceRebuildLayoutImmediate(content);
  // 30 cells in 3 columns make 10 rows, with 9 gaps of 20 and a padding of 30 at top and bottom.
  EXPECT_NEAR(content.Size().y, 10 * cell + 9 * 20 + 60, 0.1);
  // The third cell ends the first row, so its right edge is the 30-unit padding, 15 pixels, from
  // the screen's edge.
  EXPECT_NEAR(content.Object().Find("cell2")->GetComponent<RectTransform>()->WorldRect().XMax(),
              540 - 15, 0.01);
  Step();

  // Everything drawn lies inside the safe area, the grid inside its mask.
  std::vector<DrawItem> items;
  canvas->CollectDrawItems(items);
  // The cells alone give 60 items, an image and a label each; the title, switch, view and play
  // button add more.
  EXPECT_GT(items.size(), 60u);
  // A clipped item is judged by its clip rect, because most rows of the grid extend far below the
  // visible view.
  for (const DrawItem& item : items) {
    ::tintaro::Rect w = item.clipped ? item.clipRect : item.graphic->RectT().WorldRect();
    EXPECT_GE(w.YMin(), 20 - 1e-3) << item.graphic->Object().Name();
    EXPECT_LE(w.YMax(), 960 - 40 + 1e-3) << item.graphic->Object().Name();
    if (item.clipped) {
      // The mask begins below the 40-pixel notch and the header, whose 160 units are 80 pixels.
      EXPECT_NEAR(item.clipRect.YMax(), 960 - 40 - 80, 1e-3);
    }
  }
  // Tap a cell through its label, the play button and the switch.
  Tap(content.Object().Find("cell4")->GetComponent<RectTransform>()->WorldRect().Center());
  // The list holds indices, so the cell labelled 5 gives 4.
  EXPECT_EQ(clicked, (std::vector<int>{4}));
  Tap(bottom.WorldRect().Center());
  EXPECT_EQ(played, 1);
  Tap(sw.handle->WorldRect().Center());
  EXPECT_TRUE(sw.IsOn());
  // Scroll the grid up by a drag; no cell is clicked on the way.
  Vec2 start = view.WorldRect().Center();
  // 300 pixels are 600 canvas units. Part of the movement goes into starting the drag, so the
  // check on the content's position asks for more than 500 rather than the full 600.
  Drag(start, start + Vec2{0, 300}, 6);
  EXPECT_EQ(clicked.size(), 1u);
  EXPECT_GT(content.AnchoredPosition().y, 500);
  // The header text uses the default font's glyph atlas.
  EXPECT_EQ(title.MainTexture(), font->Atlas(64)->Texture());
  // "Library" has 7 characters, each drawn with 6 vertices.
  EXPECT_EQ(title.GetMesh().vertices.size(), 7u * 6);
}

}  // namespace
}  // namespace tintaro
