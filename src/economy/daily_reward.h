// The daily reward: 300 coins once per calendar day (the player's local date), the last paid date
// kept in the save section "daily_reward". A date at or before the last paid one never pays, so
// setting the clock back cannot pay a day twice. Scene singleton; main thread only.
#pragma once

#include <string>

#include "foundation/save_manager.h"
#include "platform/ui.h"

namespace tintaro {

class DailyReward : public SaveableManager<DailyReward> {
 public:
  static constexpr int kRewardCoins = 300;

  // The local date now, "YYYY-MM-DD", from the engine's clock.
  std::string Today() const;
  // "" before the first payment.
  const std::string& LastPaidDate() const { return lastPaidDate_; }
  bool CanClaim() const;
  // Pays the day's coins, flies them from `button` and saves at once, so a crash cannot keep the
  // coins without the date or the date without the coins. False when today was paid already.
  bool Claim(RectTransform* button);

  // Save section.
  std::string SaveId() const override { return "daily_reward"; }
  // {"last_paid_date":"2026-12-30"}
  JsonValue Save() override;

 protected:
  void Awake() override;
  void LoadSaveData(bool exists, const JsonValue& saveData) override;

 private:
  std::string lastPaidDate_;
};

}  // namespace tintaro
