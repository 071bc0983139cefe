// Shared pieces of the coin flights: placing a flying coin over a rectangle of another parent,
// and the hand-over between a flight and the balance counter it flies to. Main thread only.
#pragma once

#include "platform/ui.h"

namespace tintaro {

class CurrencyText;
class Text;

// The point of `from`'s pivot as an anchored position of a child of `to` whose anchors sit at
// the centre of `to`: the world point is brought into `to`'s local space and taken relative to
// the centre of `to`'s rectangle. Flying coins are anchored at their container's centre.
Vec2 TransferPosition(const RectTransform& from, const RectTransform& to);

// Puts a coin under `container` exactly over `source`: same world position, size and local
// scale. The coin's anchors and pivot move to the centre so that its anchored position and
// size delta are what the position and size tweens drive.
void PlaceCoinOver(RectTransform& coin, const RectTransform& source, RectTransform& container);

// The balance counter on the text a flight updates, if the text shows one. A flight tells it how
// many units are in the air, so the counter shows the balance less those units and lands on the
// real balance with the last coin (the balance itself changed before the flight started).
CurrencyText* FlightCounter(Text* coinsText);

}  // namespace tintaro
