/*
 * Turns template JSON into a tree of nodes, checking it on the way. Parse tests the size, the
 * JSON, the format and the root's presence, then hands the root to a recursive reader that fills
 * nodes in place and stops at the first fault. The reader's message travels back up to Parse,
 * which returns either a whole tree or none.
 */
#include "platform/object_template.h"

#include <cmath>
#include <set>

namespace tintaro {

namespace {

// Holds the state of one Parse call: the first failure's message and the number of objects read so
// far in the whole tree, not per level.
struct Parser {
  std::string error;
  int objects = 0;

  // The false result lets a check record its reason and leave in one statement.
  bool Fail(const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return false;
  }

  bool ReadVec2(const JsonValue& value, const std::string& where, Vec2& out) {
    if (!value.IsArray() || value.Size() != 2 || !value[0].IsNumber() || !value[1].IsNumber())
      return Fail(where, "expected two numbers");
    const double x = value[0].AsDouble(), y = value[1].AsDouble();
    // Finite and within what a screen could use; anything else is a broken or hostile template.
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
      return Fail(where, "numbers out of range");
    // Written only after both numbers pass, so a refused pair leaves the target as it was.
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  }

  bool ReadNode(const JsonValue& value, const std::string& where, int depth, TemplateNode& node) {
    // The root is depth 1, so level 32 is accepted and 33 refused. Testing before any child is
    // read also bounds the recursion.
    if (depth > ObjectTemplate::kMaxDepth)
      return Fail(where, "deeper than " + std::to_string(ObjectTemplate::kMaxDepth) + " levels");
    // Counts this object before comparing, so the 4096th passes and the next one fails.
    if (++objects > ObjectTemplate::kMaxObjects)
      return Fail(where, "more than " + std::to_string(ObjectTemplate::kMaxObjects) + " objects");
    if (!value.IsObject()) return Fail(where, "an object must be a JSON object");
    const JsonValue& name = value["name"];
    if (!name.IsString() || name.AsString().empty() ||
        name.AsString().size() > ObjectTemplate::kMaxNameBytes)
      return Fail(where, "\"name\" must be a text of 1 to 128 bytes");
    node.name = name.AsString();
    // Errors from here on carry the node's own path, such as "root/DiscoverScreen/Title"; those
    // above use the parent's, since the name is not yet known to be valid.
    const std::string here = where + "/" + node.name;
    if (value.Has("active")) {
      if (!value["active"].IsBool()) return Fail(here, "\"active\" must be true or false");
      node.active = value["active"].AsBool();
    }
    if (value.Has("rect")) {
      const JsonValue& rect = value["rect"];
      if (!rect.IsObject()) return Fail(here, "\"rect\" must be an object");
      const std::pair<const char*, Vec2*> fields[] = {{"anchorMin", &node.anchorMin},
                                                      {"anchorMax", &node.anchorMax},
                                                      {"pivot", &node.pivot},
                                                      {"position", &node.position},
                                                      {"size", &node.size}};
      // Members left out keep the defaults of TemplateNode; one bad member refuses the whole
      // template.
      for (const auto& [key, out] : fields)
        if (rect.Has(key) && !ReadVec2(rect[key], here + " rect." + key, *out)) return false;
    }
    const JsonValue& components = value["components"];
    if (value.Has("components") && !components.IsArray())
      return Fail(here, "\"components\" must be a list");
    if (components.Size() > static_cast<std::size_t>(ObjectTemplate::kMaxComponents))
      return Fail(here,
                  "more than " + std::to_string(ObjectTemplate::kMaxComponents) + " components");
    for (const JsonValue& component : components.Items()) {
      if (!component.IsObject() || !component["type"].IsString() ||
          component["type"].AsString().empty())
        return Fail(here, "a component must be an object with a \"type\"");
      // The type is copied out for lookup, and the full component is kept unchecked for whoever
      // builds it.
      node.components.push_back({component["type"].AsString(), component});
    }
    const JsonValue& children = value["children"];
    if (value.Has("children") && !children.IsArray())
      return Fail(here, "\"children\" must be a list");
    for (const JsonValue& child : children.Items()) {
      // The child is added first and filled in place. The reference stays valid because the
      // recursive call grows only the child's own lists, not this one.
      node.children.emplace_back();
      if (!ReadNode(child, here, depth + 1, node.children.back())) return false;
    }
    return true;
  }
};

// Visits a node before its children. The set answers "seen already?" while the vector keeps
// first-use order: Image, Text, Image gives Image, Text.
void CollectTypes(const TemplateNode& node, std::set<std::string>& seen,
                  std::vector<std::string>& out) {
  for (const TemplateComponent& component : node.components)
    if (seen.insert(component.type).second) out.push_back(component.type);
  for (const TemplateNode& child : node.children)
    CollectTypes(child, seen, out);
}

}  // namespace

std::vector<std::string> ObjectTemplate::ComponentTypes() const {
  std::set<std::string> seen;
  std::vector<std::string> out;
  CollectTypes(root, seen, out);
  return out;
}

std::optional<ObjectTemplate> ObjectTemplate::Parse(std::string_view text, std::string* error) {
  // Tested before parsing, so an oversized document costs no JSON work.
  if (text.size() > kMaxBytes) {
    if (error) *error = "malformed template: more than " + std::to_string(kMaxBytes) + " bytes";
    return std::nullopt;
  }
  std::string jsonError;
  std::optional<JsonValue> document = JsonValue::Parse(text, &jsonError);
  auto fail = [&](const std::string& why) -> std::optional<ObjectTemplate> {
    if (error) *error = "malformed template: " + why;
    return std::nullopt;
  };
  if (!document) return fail(jsonError);
  if (!document->IsObject()) return fail("the document must be a JSON object");
  if ((*document)["format"].AsInt() != kFormat || !(*document)["format"].IsNumber())
    return fail("\"format\" must be " + std::to_string(kFormat));
  if (!document->Has("root")) return fail("no \"root\" object");
  ObjectTemplate result;
  Parser parser;
  if (!parser.ReadNode((*document)["root"], "root", 1, result.root)) return fail(parser.error);
  return result;
}

}  // namespace tintaro
