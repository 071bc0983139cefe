// The one holder of the player's balances ("coins", "hints", ...): gives and spends by currency
// id, refuses a spend above the balance (optionally opening the currency's not-enough-currency
// popup), tells listeners after every change, logs earn and spend events to analytics and keeps
// the balances in the save section "currency_manager". Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "economy/currency_ledger.h"
#include "foundation/save_manager.h"
#include "platform/callback.h"

namespace tintaro {

// What a refused spend of one currency does; also read by the not-enough-currency popup (title,
// message, reward button) and by the coin flights (rewardAmount).
struct CurrencySettings {
  bool showNotEnoughCurrencyPopup = false;
  std::string notEnoughCurrencyPopupId;
  std::string popupTitleText;
  std::string popupMessageText;
  bool popupHasRewardAdButton = false;
  std::string rewardButtonText;
  int rewardAmount = 10;
};

// One configured currency.
struct CurrencyInfo {
  std::string id;  // compared by exact equality
  int startingAmount = 0;
  CurrencySettings settings;
};

class CurrencyManager : public SaveableManager<CurrencyManager> {
 public:
  using Settings = CurrencySettings;

  // Authored: the configured currencies, in order. Set before the manager's creation step; the
  // not-enough popup receives a pointer into this list, so it is not changed afterwards.
  std::vector<CurrencyInfo> currencyInfos;

  // Raised with the currency id after every change of a balance, before Give/TrySpend return.
  CallbackList<void(const std::string&)> OnCurrencyChanged;

  // Balances.
  // The balance, or 0 (with an error logged) when the currency does not exist.
  int GetAmount(const std::string& currencyId);
  // Takes `amount` when it is at most the balance. Otherwise nothing changes, false is returned
  // and, when the currency's settings ask for it and a popup manager exists, its
  // not-enough-currency popup opens with the input [const CurrencySettings*].
  bool TrySpend(const std::string& currencyId, int amount);
  // Adds `amount` (not checked for sign) to an existing currency.
  void Give(const std::string& currencyId, int amount);
  // The same from the text "id;amount" (surrounding white space allowed).
  void Give(const std::string& data);

  // A level's completion award in one currency: given once over all of the player's devices. False
  // (nothing given) when it was paid already, here or on another device, or the currency does not
  // exist.
  bool PayAward(const std::string& levelId, const std::string& currencyId, int amount);

  // Progress kept on the player's account. Every change of a balance is counted in this device's
  // lifetime totals (awards apart), kept with the device id in the section "currency_ledger".
  const CurrencyLedger& Ledger() const { return ledger_; }
  // The configured starting amount, or 0.
  int StartingAmount(const std::string& currencyId) const;
  // Takes a balance merged with the other devices' progress (an existing currency only), and
  // awards they paid, so that this device never pays them again. Raises OnCurrencyChanged when a
  // balance changes.
  void ApplySynced(const std::string& currencyId, std::int64_t balance);
  void AdoptAward(const std::string& levelId, const std::string& currencyId, std::int64_t amount);
  // Sets this device's totals of a rebuilt ledger (currency -> earned, or spent when negative) and
  // ends its rebuilt state.
  void RebuildLedgerTotals(const std::map<std::string, std::int64_t>& own);

  // Save section.
  std::string SaveId() const override { return "currency_manager"; }
  // {"amounts":{"coins":120,"hints":3}}
  JsonValue Save() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void LoadSaveData(bool exists, const JsonValue& saveData) override;

 private:
  // Balances in the order they were first set (which is the order they are saved in).
  using Amounts = std::vector<std::pair<std::string, std::int32_t>>;

  void ChangeCurrency(const std::string& currencyId, std::int64_t amount);
  void SetStartingValues();
  const CurrencyInfo* GetCurrencyInfo(const std::string& currencyId) const;
  bool CheckCurrencyExists(const std::string& currencyId) const;
  std::int32_t* FindAmount(const std::string& currencyId);
  void SetAmount(const std::string& currencyId, std::int32_t amount);

  void LoadLedger();

  Amounts currencyAmounts;
  bool loadedSavedAmounts_ = false;
  CurrencyLedger ledger_;
};

}  // namespace tintaro
