#include "economy/balance_label.h"

#include "economy/currency_manager.h"
#include "platform/ui/text.h"

namespace tintaro::balance_label {

void Show(Text* text, const std::string& currencyId) {
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!text || !currencies) return;
  text->SetText(std::to_string(currencies->GetAmount(currencyId)));
}

void Follow(Component& owner, Text* const& text, const std::string& currencyId) {
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies) return;
  Ref<Component> self(&owner);
  // `text` is the owner's authored field; it is read when a change arrives.
  currencies->OnCurrencyChanged += [self, &text, currencyId](const std::string&) {
    if (self) Show(text, currencyId);
  };
}

}  // namespace tintaro::balance_label
