// The one builder kit every screen, panel and popup of the app is built with: the look (colours,
// type scale, fonts, drawn icons and shapes), anchored rects, texts, buttons, cards, icons,
// counters and the popup card. Builder files in app/screens/ take a `Kit` and build in the app's
// look from the start. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mesh.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tintaro {
class Canvas;
class Engine;
class FadeGroup;
class Popup;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

// Colours: a light background, white cards, one accent.
namespace theme {
inline constexpr Color kBackground{0.965f, 0.957f, 0.980f, 1};
inline constexpr Color kCard{1, 1, 1, 1};
inline constexpr Color kAccent{183 / 255.f, 59 / 255.f, 173 / 255.f, 1};
inline constexpr Color kAccentSoft{0.965f, 0.878f, 0.957f, 1};
inline constexpr Color kInk{0.196f, 0.176f, 0.259f, 1};
inline constexpr Color kInkSoft{0.478f, 0.455f, 0.545f, 1};
inline constexpr Color kLine{0.890f, 0.875f, 0.918f, 1};
inline constexpr Color kGold{0.980f, 0.741f, 0.180f, 1};
inline constexpr Color kShade{0.11f, 0.08f, 0.16f, 0.55f};

// Type scale, canvas units on the 1080 x 1920 reference.
inline constexpr int kCaption = 34;
inline constexpr int kBody = 42;
inline constexpr int kButton = 46;
inline constexpr int kTitle = 60;
inline constexpr int kDisplay = 96;
}  // namespace theme

// The drawn icons, white on transparent so an image's colour tints them (the coin keeps its gold).
enum class Icon {
  Coin,
  Hint,
  Back,
  Settings,
  Share,
  Save,
  Lock,
  Done,
  Library,
  MyWorks,
  Close,
  NoSignal,
  Trophy,
  BrokenPicture,
};
inline constexpr int kIconCount = static_cast<int>(Icon::BrokenPicture) + 1;

struct Look {
  std::shared_ptr<Font> regular;
  std::shared_ptr<Font> bold;
  // A white rounded rectangle, sliced so that it keeps its corners at any size.
  std::shared_ptr<Sprite> rounded;
  std::shared_ptr<Sprite> pill;  // fully rounded ends
  std::shared_ptr<Sprite> circle;
  // Clear on the left to opaque on the right: the fade at the edge a row scrolls past.
  std::shared_ptr<Sprite> fadeRight;
  std::shared_ptr<Sprite> Icon(app::Icon icon) const;

  // Draws every shape once; the fonts come from the system font look-up.
  static std::shared_ptr<const Look> Make(std::shared_ptr<Font> regular);

  std::shared_ptr<Sprite> icons[kIconCount];
};

// Drawing of one icon at `size` pixels (also used by tests and the icon sheet).
PixelBuffer DrawIcon(Icon icon, int size);

struct AppSettings;

// What a builder works with: the engine it builds in, the look, and the texts (none: a text shows
// its key, as in tests that do not load the assets).
struct Kit {
  Engine& engine;
  std::shared_ptr<const Look> look;
  const AppSettings* texts = nullptr;

  // The text of `key`.
  std::string Text(const std::string& key) const;
};

// The canvas every layer of the app uses: the 1080 x 1920 reference, matched half by width and
// half by height.
inline constexpr Vec2 kReferenceResolution{1080, 1920};
Canvas& MakeCanvas(SceneObject& object, int sortingOrder);

// Building blocks. Positions and sizes are canvas units; anchors and pivots as in RectTransform.
SceneObject& AddRect(Engine& engine, SceneObject& parent, const std::string& name);
// An object filling its parent, `inset` units in from every edge.
SceneObject& AddStretched(Engine& engine, SceneObject& parent, const std::string& name,
                          float inset = 0);
enum class Edge { Top, Bottom, Left, Right };
// A strip along one edge of the parent, `thickness` units deep, spanning the other direction.
SceneObject& AddBand(Engine& engine, SceneObject& parent, const std::string& name, Edge edge,
                     float thickness);
// An object anchored at `anchor` of its parent with `size`, its pivot at the same point.
SceneObject& AddAt(Engine& engine, SceneObject& parent, const std::string& name, Vec2 anchor,
                   Vec2 position, Vec2 size);
Image& AddImage(SceneObject& object, const std::shared_ptr<Sprite>& sprite, Color color);
Text& AddText(SceneObject& object, const std::string& text, const std::shared_ptr<Font>& font,
              int size, Color color, TextAnchor alignment = TextAnchor::MiddleCenter);
// A rounded, coloured button with a label (may be empty) and an optional icon left of it.
Button& AddButton(Engine& engine, const Look& look, SceneObject& parent, const std::string& name,
                  Vec2 anchor, Vec2 position, Vec2 size, const std::string& label, Color fill,
                  Color ink, std::function<void()> onClick,
                  const std::shared_ptr<Sprite>& icon = {});
// A button that plays the click sound.
Button& WithSound(Button& button);
inline constexpr const char* kClickSound = "button-click";

// A white rounded card.
SceneObject& AddCard(const Kit& kit, SceneObject& parent, const std::string& name, Vec2 anchor,
                     Vec2 position, Vec2 size);
// One of the drawn icons in its own object; it takes no pointer input.
Image& AddIcon(const Kit& kit, SceneObject& parent, const std::string& name, Icon icon, Vec2 anchor,
               Vec2 position, float size, Color color = Color::White());

// A balance pill: an icon and a number. The icon's rect is where coin flights land.
struct Counter {
  SceneObject* object = nullptr;
  RectTransform* icon = nullptr;
  Text* amount = nullptr;
};
Counter AddCounter(const Kit& kit, SceneObject& parent, const std::string& name, Icon icon,
                   Color iconColor, Vec2 anchor, Vec2 position, Vec2 size);

// Shows its object's image only while the content of `scroll` runs past the view's right edge,
// so a row that scrolls says so.
class ScrollFade : public Component {
 public:
  ScrollRect* scroll = nullptr;

 protected:
  void LateUpdate() override;
};

// Scales its object down (never up) so that `content`, centred in it, fits with `margin` to spare.
class FitToParent : public Component {
 public:
  RectTransform* content = nullptr;
  float margin = 40;

 protected:
  void LateUpdate() override;
};

// Moves a card's parts between its tall arrangement (as built) and a wide one while its object
// (the card's frame) is wider than tall, switching live as the window's shape changes.
class CardShape : public Component {
 public:
  // The wide cards' arrangement: two columns kColumnWidth wide, their centres kColumnOffset from
  // the middle, in a card of kWideCardSize that keeps a readable size on a short window.
  static constexpr Vec2 kWideCardSize{1700, 880};
  static constexpr float kColumnWidth = 780;
  static constexpr float kColumnOffset = 420;

  RectTransform* card = nullptr;
  Vec2 tallSize, wideSize;  // the card's size in each arrangement
  // `object`'s anchored position (and, when given, size) in the wide arrangement; its tall ones
  // are what it has now.
  void Add(SceneObject& object, Vec2 widePosition, Vec2 wideSize = {});

 protected:
  void LateUpdate() override;

 private:
  struct Part {
    RectTransform* rect;
    Vec2 tall, wide;          // anchored positions
    Vec2 tallSize, wideSize;  // sizes; zero: the part keeps its size
  };
  std::vector<Part> parts_;
  int applied_ = -1;
};

// Shows or hides a panel of the panels layer with a short fade (at once when `immediate`); a
// hidden panel takes no taps.
void FadePanel(FadeGroup& group, bool shown, bool immediate = false);

// The body of a popup: a full-screen shade and a card of `size` in the middle that zooms in, with
// a title along its top and a close button in its corner (every popup has a visible way out).
struct PopupCard {
  SceneObject* frame = nullptr;  // the card's parent, shrinking it to fit the window
  SceneObject* card = nullptr;
  Text* title = nullptr;
  Button* close = nullptr;
  // Canvas units below the card's top edge where the content starts.
  float contentTop = 0;
};
PopupCard AddPopupCard(const Kit& kit, Popup& popup, Vec2 size, const std::string& title);

}  // namespace tintaro::app
