#include "economy/coin_flight.h"

#include "economy/currency_text.h"
#include "platform/ui/text.h"

namespace tintaro {

Vec2 TransferPosition(const RectTransform& from, const RectTransform& to) {
  // Under the screen-overlay canvas world space is screen space, so the pivot's world point is
  // already the screen point.
  const Vec2 screen = from.WorldPosition();
  const Vec2 local = to.ScreenToLocal(screen);
  return local - to.GetRect().Center();
}

void PlaceCoinOver(RectTransform& coin, const RectTransform& source, RectTransform& container) {
  if (coin.ParentRect() != &container) coin.SetParent(&container, false);
  coin.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  coin.SetPivot({0.5f, 0.5f});
  coin.SetLocalRotation(0);
  const Vec3 scale = source.LocalScale();
  coin.SetLocalScale(scale);
  // The source's world size, as local units of the container with the source's own scale on top.
  const Rect world = source.WorldRect();
  const std::array<Vec2, 4> box = container.WorldCorners();
  const float containerScaleX = (box[3].x - box[0].x) / std::max(container.Size().x, 1e-6f);
  const float containerScaleY = (box[1].y - box[0].y) / std::max(container.Size().y, 1e-6f);
  const float sx = containerScaleX * (scale.x == 0 ? 1 : scale.x);
  const float sy = containerScaleY * (scale.y == 0 ? 1 : scale.y);
  coin.SetSizeDelta({world.width / (sx == 0 ? 1 : sx), world.height / (sy == 0 ? 1 : sy)});
  // The coin's centre over the source's centre.
  const Vec2 centre = world.Center();
  coin.SetAnchoredPosition(container.ScreenToLocal(centre) - container.GetRect().Center());
}

CurrencyText* FlightCounter(Text* coinsText) {
  return coinsText ? coinsText->Object().GetComponent<CurrencyText>() : nullptr;
}

}  // namespace tintaro
