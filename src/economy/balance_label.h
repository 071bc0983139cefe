// Shared by the plain balance labels (hint and coins buttons): shows a currency's balance in a
// text and follows every change. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class Text;

namespace balance_label {

// Sets `text` to the balance of `currencyId` in plain decimal (nothing when either is missing).
void Show(Text* text, const std::string& currencyId);
// Repeats Show on every change of any currency for as long as `owner` lives. The listener is never
// removed; once the owner is gone it does nothing.
void Follow(Component& owner, Text* const& text, const std::string& currencyId);

}  // namespace balance_label
}  // namespace tintaro
