// Builds scene objects from an object template (platform/object_template.h) with a registry of the
// component kinds a template may use: the UI kinds below plus those the game registers (the
// Discover screen, featured levels). A template is data only; a type the registry does not know,
// or settings a kind refuses, fail the whole build with the reason and leave nothing behind.
// Main thread only.
//
// Built-in kinds and their settings (all optional):
//   "Image"            color "#RRGGBB" or "#RRGGBBAA", sprite (a name the look knows), raycast,
//                      preserveAspect (a picture shown in it keeps its proportions)
//   "Text"             text, font ("regular"/"bold"), size, color, align ("left"/"center"/"right",
//                      with "upper"/"lower" for the top and bottom rows: "upperLeft" ...)
//   "Button"           (an Image on the same object receives the clicks)
//   "ScrollRect"       horizontal, vertical; the content is the child named by "content"
//   "Mask"             showGraphic
//   "HorizontalLayout", "VerticalLayout"  spacing, padding [left, right, top, bottom],
//                      controlWidth, controlHeight
//   "GridLayout"       cellSize [w, h], spacing [x, y], columns (a fixed column count)
//   "FadeGroup"        alpha
//   "AspectLayout"     landscape (a rect, as in the object's "rect"): the object's placement
//                      while its parent is wider than tall; its own "rect" holds otherwise
//   "MinimumHeight"    height: for an object anchored at its parent's top edge, as tall as the
//                      parent but never shorter (a vertical "ScrollRect" above scrolls the rest)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/object_template.h"

namespace tintaro {

class Engine;
class Font;
class SceneObject;
struct Sprite;

class TemplateComponents {
 public:
  // Adds the kind to `object` from its settings; false with a reason in `error` refuses it.
  using Builder =
      std::function<bool(SceneObject& object, const JsonValue& settings, std::string& error)>;

  // With the built-in kinds. Not copied: the built-ins refer to this registry's look.
  TemplateComponents();
  TemplateComponents(const TemplateComponents&) = delete;
  TemplateComponents& operator=(const TemplateComponents&) = delete;

  // Adds or replaces a kind.
  void Register(std::string type, Builder builder);
  bool Has(std::string_view type) const;
  const Builder* Find(std::string_view type) const;

  // The look's fonts and sprites by name ("regular", "bold"; "rounded", "pill", "circle"); null
  // when unknown (a Text then uses the default font, an Image no sprite).
  std::function<std::shared_ptr<Font>(std::string_view)> fonts;
  std::function<std::shared_ptr<Sprite>(std::string_view)> sprites;

 private:
  std::map<std::string, Builder, std::less<>> builders_;
};

// Builds the template under `parent` (null: a root) and returns its root object, or null with the
// reason in `error`. Objects are created in one build scope, so components are created before any
// creation step runs.
SceneObject* BuildTemplate(Engine& engine, const ObjectTemplate& objectTemplate,
                           SceneObject* parent, const TemplateComponents& components,
                           std::string* error = nullptr);

// "#RRGGBB" or "#RRGGBBAA"; false for anything else.
bool ParseTemplateColor(std::string_view text, Color& out);

}  // namespace tintaro
