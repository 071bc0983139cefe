/*
 * Turns a parsed object template into a tree of scene objects. TemplateComponents maps a kind's
 * name to a builder function, and its constructor registers the built-in kinds. BuildTemplate
 * first makes sure all kinds are known; BuildNode then creates objects from the root down and adds
 * their components from the leaves up. A builder that refuses its settings ends the build, and the
 * partial tree is destroyed. The layout components defined here keep working afterwards, checking
 * their parent's rectangle in every frame.
 */
#include "content/template_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// Takes an array of exactly two numbers. On failure `out` keeps its value, so a caller's default
// survives.
bool ReadPair(const JsonValue& value, Vec2& out) {
  if (!value.IsArray() || value.Size() != 2 || !value[0].IsNumber() || !value[1].IsNumber())
    return false;
  out = {static_cast<float>(value[0].AsDouble()), static_cast<float>(value[1].AsDouble())};
  return true;
}

// A number member within [low, high], or `fallback` when absent; false when present and bad.
bool ReadNumber(const JsonValue& settings, std::string_view name, double low, double high,
                double& out, std::string& error) {
  // The fallback is whatever the caller has put in `out`, which this early return leaves alone.
  // Both bounds are allowed values.
  if (!settings.Has(name)) return true;
  const JsonValue& value = settings[name];
  if (!value.IsNumber() || value.AsDouble() < low || value.AsDouble() > high) {
    error = "\"" + std::string(name) + "\" must be a number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return false;
  }
  out = value.AsDouble();
  return true;
}

// A missing color counts as success and keeps the caller's default in `out`; a malformed one is an
// error, not a fallback.
bool ReadColor(const JsonValue& settings, Color& out, std::string& error) {
  if (!settings.Has("color")) return true;
  if (!ParseTemplateColor(settings["color"].AsString(), out)) {
    error = "\"color\" must be \"#RRGGBB\" or \"#RRGGBBAA\"";
    return false;
  }
  return true;
}

bool ReadAlignment(std::string_view text, TextAnchor& out) {
  // The middle row goes by the short names "left", "center" and "right". The comparison is exact,
  // so "Center" is not found.
  static const std::pair<std::string_view, TextAnchor> kNames[] = {
      {"upperLeft", TextAnchor::UpperLeft},   {"upperCenter", TextAnchor::UpperCenter},
      {"upperRight", TextAnchor::UpperRight}, {"left", TextAnchor::MiddleLeft},
      {"center", TextAnchor::MiddleCenter},   {"right", TextAnchor::MiddleRight},
      {"lowerLeft", TextAnchor::LowerLeft},   {"lowerCenter", TextAnchor::LowerCenter},
      {"lowerRight", TextAnchor::LowerRight}};
  for (const auto& [name, anchor] : kNames)
    if (name == text) {
      out = anchor;
      return true;
    }
  return false;
}

// One placement of a rect transform.
struct RectPlacement {
  Vec2 anchorMin, anchorMax, pivot, position, size;

  static RectPlacement Of(const RectTransform& rect) {
    return {rect.AnchorMin(), rect.AnchorMax(), rect.Pivot(), rect.AnchoredPosition(),
            rect.SizeDelta()};
  }
  void ApplyTo(RectTransform& rect) const {
    // All five values are written together, so nothing of the placement used before is left over
    // after a switch.
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
  }
};

// Places its object from its parent's rectangle when it starts and in every frame after, so that
// it follows window resizes.
class ParentRectLayout : public Component {
 protected:
  void Start() override { Follow(); }
  void Update() override { Follow(); }
  virtual void Place(RectTransform& rect, const RectTransform& parent) = 0;

 private:
  // Looks both rectangles up on each call, so nothing goes stale if the object gets another
  // parent. An object without a parent, or whose parent has no RectTransform, keeps its placement.
  void Follow() {
    RectTransform* rect = Object().GetComponent<RectTransform>();
    RectTransform* parent =
        Object().Parent() ? Object().Parent()->GetComponent<RectTransform>() : nullptr;
    if (rect && parent) Place(*rect, *parent);
  }
};

// Places its object as the template says while its parent is taller than wide, and by its
// "landscape" placement while the parent is wider than tall.
class AspectLayout : public ParentRectLayout {
 public:
  RectPlacement portrait, landscape;

 protected:
  void Place(RectTransform& rect, const RectTransform& parent) override {
    const Vec2 size = parent.Size();
    // A square parent counts as portrait: 1920 x 1080 gives 1, while 1080 x 1920 and 1080 x 1080
    // give 0.
    const int wide = size.x > size.y ? 1 : 0;
    // The placement is written only when the orientation changes, so adjustments made by other
    // code in between are not overwritten every frame.
    if (wide == applied_) return;
    applied_ = wide;
    (wide ? landscape : portrait).ApplyTo(rect);
  }

 private:
  // Neither 0 nor 1, so the first call always applies a placement.
  int applied_ = -1;
};

// Keeps its object (anchored at its parent's top edge) as tall as the parent, but never shorter
// than `height`: a vertical scroll view above it then scrolls what a short window leaves out.
class MinimumHeight : public ParentRectLayout {
 public:
  float height = 0;

 protected:
  void Place(RectTransform& rect, const RectTransform& parent) override {
    // With a height of 1200, a parent 800 tall gives 1200 and a parent 1500 tall gives 1500. The
    // width is left alone, and an unchanged height is not written again.
    const float wanted = std::max(parent.Size().y, height);
    const Vec2 size = rect.SizeDelta();
    if (size.y != wanted) rect.SetSizeDelta({size.x, wanted});
  }
};

// A placement in the template's "rect" shape; members left out keep `out`'s values.
bool ReadPlacement(const JsonValue& value, RectPlacement& out, std::string& error) {
  if (!value.IsObject()) {
    error = "\"landscape\" must be a rect";
    return false;
  }
  const std::pair<const char*, Vec2*> members[] = {{"anchorMin", &out.anchorMin},
                                                   {"anchorMax", &out.anchorMax},
                                                   {"pivot", &out.pivot},
                                                   {"position", &out.position},
                                                   {"size", &out.size}};
  // Values go straight into `out`, so after a failure the members read earlier have already
  // changed. The caller therefore passes a local copy and drops it on failure. Each number may be
  // as large as 1e6 in either direction.
  for (const auto& [name, target] : members) {
    if (!value.Has(name)) continue;
    Vec2 v;
    if (!ReadPair(value[name], v) || !std::isfinite(v.x) || !std::isfinite(v.y) ||
        std::abs(v.x) > 1e6f || std::abs(v.y) > 1e6f) {
      error = "\"landscape\": \"" + std::string(name) + "\" must be two numbers";
      return false;
    }
    *target = v;
  }
  return true;
}

// The group is already on the object when its settings are read. A refusal here leaves it half
// configured, which is fine only because BuildTemplate then destroys the whole tree.
bool ReadLayoutGroup(HorizontalOrVerticalLayoutGroup& group, const JsonValue& settings,
                     std::string& error) {
  double spacing = 0;
  if (!ReadNumber(settings, "spacing", 0, 10000, spacing, error)) return false;
  group.spacing = static_cast<float>(spacing);
  if (settings.Has("padding")) {
    const JsonValue& p = settings["padding"];
    if (!p.IsArray() || p.Size() != 4) {
      error = "\"padding\" must be [left, right, top, bottom]";
      return false;
    }
    group.padding = {static_cast<float>(p[0].AsDouble()), static_cast<float>(p[1].AsDouble()),
                     static_cast<float>(p[2].AsDouble()), static_cast<float>(p[3].AsDouble())};
  }
  group.childControlWidth = settings["controlWidth"].AsBool();
  group.childControlHeight = settings["controlHeight"].AsBool();
  return true;
}

// Searches direct children only and returns the first match, so of two children with the same name
// the later one is not reached.
SceneObject* FindChild(SceneObject& object, std::string_view name) {
  for (std::size_t i = 0; i < object.ChildCount(); ++i)
    if (object.Child(i).Name() == name) return &object.Child(i);
  return nullptr;
}

// The Image and Text builders keep a reference to the registry and read its `sprites` and `fonts`
// when a template is built. These can therefore be set after construction, but the registry has to
// stay at the same address for as long as its builders are used.
void RegisterBuiltIns(TemplateComponents& registry) {
  registry.Register("Image",
                    [&registry](SceneObject& object, const JsonValue& s, std::string& error) {
                      Color color = Color::White();
                      if (!ReadColor(s, color, error)) return false;
                      Image& image = object.AddComponent<Image>();
                      image.SetColor(color);
                      // A sprite name that finds nothing is not an error: the image stays a plain
                      // one in its color. The sliced type is set only together with a sprite.
                      if (s.Has("sprite") && registry.sprites) {
                        if (auto sprite = registry.sprites(s["sprite"].AsString())) {
                          image.SetSprite(sprite);
                          image.SetType(Image::Type::Sliced);
                        }
                      }
                      if (s.Has("raycast")) image.raycastTarget = s["raycast"].AsBool();
                      if (s.Has("preserveAspect"))
                        image.SetPreserveAspect(s["preserveAspect"].AsBool());
                      return true;
                    });
  registry.Register(
      "Text", [&registry](SceneObject& object, const JsonValue& s, std::string& error) {
        Color color = Color::Black();
        // These defaults hold for settings left out: black, size 36, centered. All checks come
        // before the Text component is added.
        double size = 36;
        TextAnchor alignment = TextAnchor::MiddleCenter;
        if (!ReadColor(s, color, error) || !ReadNumber(s, "size", 1, 400, size, error))
          return false;
        if (s.Has("align") && !ReadAlignment(s["align"].AsString(), alignment)) {
          error = "unknown \"align\" '" + s["align"].AsString() + "'";
          return false;
        }
        // The limit counts bytes, so a text in UTF-8 with characters outside ASCII reaches it with
        // fewer than 4096 characters.
        if (s["text"].AsString().size() > 4096) {
          error = "\"text\" is longer than 4096 bytes";
          return false;
        }
        Text& text = object.AddComponent<Text>();
        if (registry.fonts)
          if (auto font = registry.fonts(s.Has("font") ? s["font"].AsString() : "regular"))
            text.SetFont(font);
        text.SetText(s["text"].AsString());
        // The cast drops the fraction: a size of 18.9 becomes 18. The lower bound of 1 keeps the
        // result from becoming 0.
        text.SetFontSize(static_cast<int>(size));
        text.SetColor(color);
        text.SetAlignment(alignment);
        text.raycastTarget = false;
        return true;
      });
  registry.Register("Button", [](SceneObject& object, const JsonValue&, std::string&) {
    object.AddComponent<Button>();
    return true;
  });
  registry.Register("Mask", [](SceneObject& object, const JsonValue& s, std::string&) {
    // The mask's own graphic is shown unless the template says otherwise.
    object.AddComponent<Mask>().showMaskGraphic =
        !s.Has("showGraphic") || s["showGraphic"].AsBool();
    return true;
  });
  registry.Register("ScrollRect", [](SceneObject& object, const JsonValue& s, std::string& error) {
    ScrollRect& scroll = object.AddComponent<ScrollRect>();
    // Both directions scroll by default; a template turns one off with false.
    scroll.horizontal = !s.Has("horizontal") || s["horizontal"].AsBool();
    scroll.vertical = !s.Has("vertical") || s["vertical"].AsBool();
    const std::string name = s.Has("content") ? s["content"].AsString() : "content";
    // Children are built before their parent's components, so the content exists by now.
    SceneObject* content = FindChild(object, name);
    if (!content) {
      error = "no child named '" + name + "' for the scroll view's content";
      return false;
    }
    // BuildNode gives each object a RectTransform before its components are added, so a child
    // built from the template has one here.
    scroll.content = content->GetComponent<RectTransform>();
    return true;
  });
  registry.Register(
      "HorizontalLayout", [](SceneObject& object, const JsonValue& s, std::string& error) {
        return ReadLayoutGroup(object.AddComponent<HorizontalLayoutGroup>(), s, error);
      });
  registry.Register("VerticalLayout",
                    [](SceneObject& object, const JsonValue& s, std::string& error) {
                      return ReadLayoutGroup(object.AddComponent<VerticalLayoutGroup>(), s, error);
                    });
  registry.Register("GridLayout", [](SceneObject& object, const JsonValue& s, std::string& error) {
    GridLayoutGroup& grid = object.AddComponent<GridLayoutGroup>();
    if ((s.Has("cellSize") && !ReadPair(s["cellSize"], grid.cellSize)) ||
        (s.Has("spacing") && !ReadPair(s["spacing"], grid.spacing))) {
      error = "\"cellSize\" and \"spacing\" must be two numbers";
      return false;
    }
    // 0 lies outside the accepted range of 1 to 100 and so stands for "not given", which leaves
    // the grid's constraint as it was. A value of 3 fixes the grid at three columns.
    double columns = 0;
    if (!ReadNumber(s, "columns", 1, 100, columns, error)) return false;
    if (columns > 0) {
      grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
      grid.constraintCount = static_cast<int>(columns);
    }
    return true;
  });
  registry.Register("AspectLayout",
                    [](SceneObject& object, const JsonValue& s, std::string& error) {
                      RectTransform& rect = object.GetOrAddComponent<RectTransform>();
                      // BuildNode has already applied the template's rect, so this reads the
                      // portrait placement back from the object. The landscape one starts as a
                      // copy of it and needs to name only what differs: {"size": [800, 400]}
                      // changes the size and keeps anchors, pivot and position.
                      RectPlacement portrait = RectPlacement::Of(rect), landscape = portrait;
                      if (!ReadPlacement(s["landscape"], landscape, error)) return false;
                      AspectLayout& layout = object.AddComponent<AspectLayout>();
                      layout.portrait = portrait;
                      layout.landscape = landscape;
                      return true;
                    });
  registry.Register("MinimumHeight",
                    [](SceneObject& object, const JsonValue& s, std::string& error) {
                      // Without "height" the minimum is 0, and the object simply takes its
                      // parent's height.
                      double height = 0;
                      if (!ReadNumber(s, "height", 0, 100000, height, error)) return false;
                      object.GetOrAddComponent<RectTransform>();
                      object.AddComponent<MinimumHeight>().height = static_cast<float>(height);
                      return true;
                    });
  // The alpha defaults to 1, and a value outside 0 to 1 is refused, not clamped.
  registry.Register("FadeGroup", [](SceneObject& object, const JsonValue& s, std::string& error) {
    double alpha = 1;
    if (!ReadNumber(s, "alpha", 0, 1, alpha, error)) return false;
    object.AddComponent<FadeGroup>().SetAlpha(static_cast<float>(alpha));
    return true;
  });
}

// Children first, so that a kind may refer to its object's children (the scroll view's content).
bool BuildNode(Engine& engine, const TemplateNode& node, SceneObject* parent,
               const TemplateComponents& registry, SceneObject*& out, std::string& error) {
  SceneObject& object = engine.CreateObject(node.name, parent);
  // Set before anything can fail, so that BuildTemplate gets hold of the root even when the build
  // stops halfway.
  out = &object;
  RectTransform& rect = object.GetOrAddComponent<RectTransform>();
  rect.SetAnchors(node.anchorMin, node.anchorMax);
  rect.SetPivot(node.pivot);
  rect.SetAnchoredPosition(node.position);
  rect.SetSizeDelta(node.size);
  for (const TemplateNode& child : node.children) {
    // Not used further: a child hangs below `object`, so destroying the root takes it along when
    // the build fails.
    SceneObject* built = nullptr;
    if (!BuildNode(engine, child, &object, registry, built, error)) return false;
  }
  for (const TemplateComponent& component : node.components) {
    std::string why;
    // Find's result is used without a null check. That relies on BuildTemplate having looked up
    // all kinds beforehand, so BuildNode must not be called without that check.
    if (!(*registry.Find(component.type))(object, component.settings, why)) {
      // The message names the node that failed and passes up through the parents unchanged, for
      // example: list: component 'ScrollRect': no child named 'content' for the scroll view's
      // content.
      error = node.name + ": component '" + component.type + "': " + why;
      return false;
    }
  }
  // Comes last, so an object that starts inactive is still built in full, with its children and
  // components.
  object.SetActive(node.active);
  return true;
}

}  // namespace

TemplateComponents::TemplateComponents() {
  RegisterBuiltIns(*this);
}

// Registering a name again replaces its builder, and that includes the built-in kinds.
void TemplateComponents::Register(std::string type, Builder builder) {
  builders_[std::move(type)] = std::move(builder);
}

bool TemplateComponents::Has(std::string_view type) const {
  return builders_.find(type) != builders_.end();
}

// The pointer leads into the registry's own table, so it must not be kept longer than the
// registry. Null means an unknown kind.
const TemplateComponents::Builder* TemplateComponents::Find(std::string_view type) const {
  auto found = builders_.find(type);
  return found == builders_.end() ? nullptr : &found->second;
}

SceneObject* BuildTemplate(Engine& engine, const ObjectTemplate& objectTemplate,
                           SceneObject* parent, const TemplateComponents& components,
                           std::string* error) {
  // Every kind is known before anything is built.
  for (const std::string& type : objectTemplate.ComponentTypes())
    if (!components.Has(type)) {
      if (error) *error = "unknown component '" + type + "'";
      return nullptr;
    }
  SceneObject* root = nullptr;
  std::string why;
  bool built = false;
  {
    // The inner braces set where this scope ends. The Destroy call for a failed build has to stay
    // inside them, while the scope is still open.
    Engine::BuildScope scope(engine);
    built = BuildNode(engine, objectTemplate.root, parent, components, root, why);
    // A refused kind takes the half-built tree with it, before any creation step has run.
    if (!built && root) engine.Destroy(*root);
  }
  if (!built) {
    // `error` may be null, and it is written only on failure; after a success it still holds what
    // the caller had in it.
    if (error) *error = why;
    return nullptr;
  }
  return root;
}

bool ParseTemplateColor(std::string_view text, Color& out) {
  // The length is tested first, so text[0] is not read from an empty string. Only 7 or 9
  // characters pass; the short form "#FFF" is refused.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  // Alpha starts at 255, so a color of six digits is opaque.
  unsigned channels[4] = {0, 0, 0, 255};
  // Each step reads the two digits after position i: for "#FF8000" i is 0, 2 and 4, which gives
  // 255, 128 and 0. In the second pair, 8 becomes 8 * 16 + 0 = 128. With nine characters i also
  // reaches 6 and fills the alpha.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    unsigned value = 0;
    for (char c : text.substr(i + 1, 2)) {
      value *= 16;
      if (c >= '0' && c <= '9')
        value += static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value += static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value += static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
    }
    channels[i / 2] = value;
  }
  // Written only once all digits have been read, so a refused text leaves `out` untouched.
  // Dividing by 255 maps 0 to 255 onto 0 to 1; 128 becomes about 0.502.
  out = {channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f};
  return true;
}

}  // namespace tintaro
