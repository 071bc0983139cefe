// The app's look and the small helpers its scenes are built with: colours, the type scale, fonts,
// drawn icons and shapes, and functions that add a rect, an image, a text or a button to an object.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/mesh.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tintaro {
class Engine;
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
enum class Icon { Coin, Hint, Back, Settings, Share, Save, Lock, Done, Library, MyWorks, Close };

struct Look {
  std::shared_ptr<Font> regular;
  std::shared_ptr<Font> bold;
  // A white rounded rectangle, sliced so that it keeps its corners at any size.
  std::shared_ptr<Sprite> rounded;
  std::shared_ptr<Sprite> pill;  // fully rounded ends
  std::shared_ptr<Sprite> circle;
  std::shared_ptr<Sprite> Icon(app::Icon icon) const;

  // Draws every shape once; the fonts come from the system font look-up.
  static std::shared_ptr<const Look> Make(std::shared_ptr<Font> regular);

  std::shared_ptr<Sprite> icons[11];
};

// Drawing of one icon at `size` pixels (also used by tests and the icon sheet).
PixelBuffer DrawIcon(Icon icon, int size);

// Building blocks. Positions and sizes are canvas units; anchors and pivots as in RectTransform.
SceneObject& AddRect(Engine& engine, SceneObject& parent, const std::string& name);
SceneObject& AddStretched(Engine& engine, SceneObject& parent, const std::string& name);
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

}  // namespace tintaro::app
