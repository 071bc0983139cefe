/*
 * Looks in the cache first and otherwise loads the picture and makes one sprite of it, shared by
 * later callers.
 */
#include "tasks/sprite_manager.h"

#include <optional>

#include "platform/render.h"
#include "platform/resources.h"

namespace tintaro {

std::shared_ptr<Sprite> SpriteManager::GetSprite(const std::string& name) {
  auto it = m_sprites.find(name);
  if (it != m_sprites.end()) return it->second;
  std::shared_ptr<Sprite> sprite;
  if (resources_)
    if (std::optional<PixelBuffer> picture = resources_->LoadPicture("Sprites/" + name))
      sprite = Sprite::Whole(MakeTexture(*picture), name);
  // Stored even when null, so a missing picture costs one load attempt.
  m_sprites.emplace(name, sprite);
  return sprite;
}

}  // namespace tintaro
