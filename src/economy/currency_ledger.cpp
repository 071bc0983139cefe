/*
 * Keeps running totals of what each currency gained and lost, plus the awards paid, and turns them
 * into a save section and back. Gains and losses go to separate totals that stop at the 64-bit
 * maximum instead of wrapping. Loading replaces the whole state and reads negative stored numbers
 * as 0.
 */
#include "economy/currency_ledger.h"

#include <limits>
#include <random>

namespace tintaro {
namespace {

// Count passes a positive `b`, so a sum can only overflow upwards and the maximum is the end to
// stop at.
std::int64_t AddSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

std::int64_t NonNegative(const JsonValue& value) {
  return value.AsInt() < 0 ? 0 : value.AsInt();
}

}  // namespace

void CurrencyLedger::Count(const std::string& currencyId, std::int64_t delta) {
  if (delta == 0) return;
  CurrencyCounters& totals = counters[currencyId];
  // A delta of -3 adds 3 to spent. The lowest 64-bit value has no positive counterpart, so it is
  // counted as the maximum instead of being negated.
  if (delta > 0)
    totals.earned = AddSaturated(totals.earned, delta);
  else
    totals.spent = AddSaturated(totals.spent, delta == std::numeric_limits<std::int64_t>::min()
                                                  ? std::numeric_limits<std::int64_t>::max()
                                                  : -delta);
}

std::string CurrencyLedger::NewDeviceId() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Eight random words give four hex digits each, taken from their low 16 bits: 8 * 4 = 32.
  for (int i = 0; i < 8; ++i) {
    const unsigned word = random();
    for (int shift = 0; shift < 16; shift += 4)
      id += kHex[(word >> shift) & 0xF];
  }
  return id;
}

JsonValue CurrencyLedger::Save() {
  JsonValue totals = JsonValue::MakeObject();
  for (const auto& [id, counted] : counters)
    totals.Set(id, JsonValue::MakeObject({{"earned", JsonValue(counted.earned)},
                                          {"spent", JsonValue(counted.spent)}}));
  JsonValue paid = JsonValue::MakeObject();
  for (const auto& [level, amounts] : awards) {
    JsonValue each = JsonValue::MakeObject();
    for (const auto& [currency, amount] : amounts)
      each.Set(currency, JsonValue(amount));
    paid.Set(level, std::move(each));
  }
  JsonValue section = JsonValue::MakeObject({{"version", JsonValue(SaveVersion())},
                                             {"device_id", JsonValue(deviceId)},
                                             {"counters", std::move(totals)},
                                             {"awards", std::move(paid)}});
  if (rebuilt) section.Set("rebuilt", JsonValue(true));
  return section;
}

bool CurrencyLedger::Load(const JsonValue& node) {
  // Checked before any member is touched, so a refused section leaves the ledger as it was.
  if (node["device_id"].AsString().empty()) return false;
  deviceId = node["device_id"].AsString();
  counters.clear();
  for (const auto& [id, counted] : node["counters"].Members())
    counters[id] = {NonNegative(counted["earned"]), NonNegative(counted["spent"])};
  awards.clear();
  for (const auto& [level, amounts] : node["awards"].Members())
    for (const auto& [currency, amount] : amounts.Members())
      awards[level][currency] = NonNegative(amount);
  rebuilt = node["rebuilt"].AsBool();
  return true;
}

}  // namespace tintaro
