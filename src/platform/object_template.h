// Object templates as data: a small JSON description of scene objects (rect transforms and a list
// of components with their settings) that the content host serves, for example the Discover
// screen. A template never carries code; the content layer builds it with a registry of known
// component kinds. This header parses and checks the document; building lives in src/content.
// Any thread.
//
// Format (version 1):
//   {"format": 1,
//    "root": {"name": "DiscoverScreen",            // object name, at most 128 bytes
//             "active": true,                      // optional, default true
//             "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//                      "position": [0, 0], "size": [0, 0]},   // every member optional
//             "components": [{"type": "Image", "color": "#20242AFF"}, ...],
//             "children": [ <objects of the same shape> ]}}
// Each component is an object with a "type" and that kind's settings; which kinds exist is the
// builder's registry (src/content/template_builder.h lists them). Limits: 16 MiB, 32 levels,
// 4096 objects, 16 components per object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/mesh.h"

namespace tintaro {

struct TemplateComponent {
  std::string type;
  JsonValue settings;  // the whole component object, "type" included
};

struct TemplateNode {
  std::string name;
  bool active = true;
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{100, 100};
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
};

struct ObjectTemplate {
  static constexpr int kFormat = 1;
  static constexpr int kMaxDepth = 32;
  static constexpr int kMaxObjects = 4096;
  static constexpr int kMaxComponents = 16;
  static constexpr std::size_t kMaxNameBytes = 128;
  static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

  TemplateNode root;

  // Every component type used, each once, in document order.
  std::vector<std::string> ComponentTypes() const;

  // Refuses a malformed document (not JSON, another format, a missing root, a bad member, past a
  // limit), with the reason and where in `error`.
  static std::optional<ObjectTemplate> Parse(std::string_view text, std::string* error = nullptr);
};

}  // namespace tintaro
