// What the currency manager keeps so that balances can be merged with the player's other devices:
// a random id of this installation, its lifetime earned and spent totals per currency, and the
// completion awards paid (here or, once merged, on another device). A save section of its own,
// "currency_ledger", so that the balances' section keeps its format. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/save_manager.h"

namespace tintaro {

// One currency's lifetime totals on this device; they only grow.
struct CurrencyCounters {
  std::int64_t earned = 0;
  std::int64_t spent = 0;
  friend bool operator==(const CurrencyCounters&, const CurrencyCounters&) = default;
};

class CurrencyLedger : public SaveableObject {
 public:
  // level id -> currency id -> amount
  using Awards = std::map<std::string, std::map<std::string, std::int64_t>>;

  std::string deviceId;
  std::map<std::string, CurrencyCounters> counters;
  Awards awards;
  // The section was damaged and made anew: a new id, and totals that count only what changed since.
  // The account may still hold this device's old totals under the lost id, so the first merge with
  // it sets the totals from the balances (CurrencyManager::RebuildLedgerTotals).
  bool rebuilt = false;

  // Counts a change of a balance by `delta` (a gain is earned, a loss spent).
  void Count(const std::string& currencyId, std::int64_t delta);
  // A new random id (32 hex digits).
  static std::string NewDeviceId();

  std::string SaveId() const override { return "currency_ledger"; }
  int SaveVersion() const override { return 1; }
  // {"version":1,"device_id":"..","counters":{"coins":{"earned":5,"spent":3}},
  //  "awards":{"L1":{"coins":20,"hints":1}}}, and "rebuilt":true while that is so
  JsonValue Save() override;
  // False (nothing taken) when the section has no device id.
  bool Load(const JsonValue& node);
};

}  // namespace tintaro
