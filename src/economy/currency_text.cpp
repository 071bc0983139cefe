/*
 * Writes a balance into a text element, by a per-frame count or directly while coins are in
 * flight. Each change of the watched currency picks one of the two by whether units are still in
 * the air. A count starts from the number read back out of the text, so it continues from whatever
 * the label shows.
 */
#include "economy/currency_text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "economy/currency_manager.h"
#include "platform/ui/text.h"

namespace tintaro {
namespace {

constexpr std::int64_t kSteps = 30;

// The shown text as a decimal 32-bit integer (surrounding white space and a leading sign allowed).
bool ParseShown(std::string_view text, std::int64_t& value) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  // std::from_chars accepts a minus but no plus, so a plus is removed first; "+-5" keeps its plus
  // and is refused.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

}  // namespace

void CurrencyText::Start() {
  uiText = GetComponent<Text>();
  UpdateAmountText();
  if (CurrencyManager* currencies = CurrencyManager::Instance()) {
    Ref<CurrencyText> self(this);
    // The callback tests its Ref on each call, so a change raised after this component has gone is
    // ignored.
    currencies->OnCurrencyChanged += [self](const std::string& id) {
      if (self) self->OnCurrencyChanged(id);
    };
  }
}

void CurrencyText::OnCurrencyChanged(const std::string& id) {
  if (id != currencyId) return;
  if (unitsInFlight_ > 0)
    ShowFlightValue();
  else
    UpdateAmountText();
}

// Flights.
void CurrencyText::BeginFlight(std::int64_t units) {
  if (units <= 0) return;
  // A flight may begin before Start has found the text.
  if (!uiText) uiText = GetComponent<Text>();
  unitsInFlight_ += units;
  ShowFlightValue();
}

void CurrencyText::LandCoin(std::int64_t units) {
  if (unitsInFlight_ <= 0) return;
  // Limited to what is still in flight, so the count cannot fall below 0, and a negative argument
  // lands nothing.
  unitsInFlight_ -= std::min(std::max<std::int64_t>(units, 0), unitsInFlight_);
  ShowFlightValue();
}

void CurrencyText::ShowFlightValue() {
  // A count towards an older balance would fight the coins.
  StopAllRoutines();
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies) return;
  const std::int64_t balance = currencies->GetAmount(currencyId);
  // With a balance of 150 and 30 units in flight this shows 120; landing 10 makes it 130.
  ShowNumber(balance - unitsInFlight_);
}

void CurrencyText::UpdateAmountText() {
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies) return;
  StartRoutine(AnimateTextChange(currencies->GetAmount(currencyId)));
}

Routine CurrencyText::AnimateTextChange(std::int64_t target) {
  if (!uiText) co_return;
  std::int64_t current = 0;
  // Text that is not a number, such as a worded zeroString, counts from 0.
  if (!ParseShown(uiText->GetText(), current)) {
    current = 0;
    uiText->SetText("0");
  }
  const std::int64_t diff = target - current;
  // From 0 to 100 the step is 3, and the 34th step would reach 102 but is cut to 100. Differences
  // below 30 would divide to 0 and never finish, so they step by 1.
  std::int64_t step = diff / kSteps;
  if (diff != 0 && (diff < kSteps && diff > -kSteps)) step = diff > 0 ? 1 : -1;
  while (current != target) {
    current += step;
    if ((step > 0 && current >= target) || (step < 0 && current <= target)) current = target;
    ShowNumber(current);
    co_await NextFrame();
  }
  ShowNumber(target);
}

void CurrencyText::ShowNumber(std::int64_t number) {
  if (!uiText) return;
  if (number == 0 && displayZeroString)
    uiText->SetText(zeroString);
  else
    uiText->SetText(std::to_string(number));
}

}  // namespace tintaro
