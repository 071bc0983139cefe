// The task panels' pictures by name, loaded from the built-in resources under "Sprites/" and kept
// for the whole run, misses too. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/mesh.h"

namespace tintaro {

class Resources;

class SpriteManager {
 public:
  explicit SpriteManager(Resources* resources) : resources_(resources) {}

  // The picture "Sprites/<name>", or null (an empty picture) when there is none.
  std::shared_ptr<Sprite> GetSprite(const std::string& name);

 private:
  Resources* resources_;
  std::map<std::string, std::shared_ptr<Sprite>> m_sprites;
};

}  // namespace tintaro
