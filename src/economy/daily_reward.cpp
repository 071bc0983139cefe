/*
 * Pays a fixed number of coins once per local calendar day. A claim stores the date, gives the
 * coins, starts the coin flight if there is a coin manager, and saves. The date is the only state
 * kept, and one that fails the format check on loading counts as never paid.
 */
#include "economy/daily_reward.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "economy/coin_manager2.h"
#include "economy/currency_manager.h"
#include "platform/log.h"

namespace tintaro {
namespace {

// "YYYY-MM-DD" of a stored date, or "" for anything else (a damaged or edited section).
std::string CheckedDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Exactly three conversions must succeed; a fourth means text follows the day, as in
  // "2024-1-011".
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return "";
  if (m < 1 || m > 12 || d < 1 || d > 31) return "";
  return text;
}

}  // namespace

std::string DailyReward::Today() const {
  const std::time_t now = std::chrono::system_clock::to_time_t(GetEngine().NowUtc());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

// ISO dates compare as text.
bool DailyReward::CanClaim() const {
  // An empty date sorts before any other, so a first claim passes; a stored date later than today
  // refuses.
  return Today() > lastPaidDate_;
}

bool DailyReward::Claim(RectTransform* button) {
  if (!CanClaim()) return false;
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies) return false;
  // Set only once the manager is known to exist, and before Give, so listeners already see the day
  // as claimed.
  lastPaidDate_ = Today();
  currencies->Give("coins", kRewardCoins);
  // Read after the grant; subtracting the reward gives the counter its starting number.
  const int balance = currencies->GetAmount("coins");
  if (CoinManager2* coins = CoinManager2::Instance())
    coins->AnimateCoins(kRewardCoins, balance - kRewardCoins, button, 0, 0);
  if (SaveManager::Exists()) SaveManager::Instance()->Save();
  Log::Info("[DailyReward] Paid " + std::to_string(kRewardCoins) + " coins for " + lastPaidDate_ +
            ".");
  return true;
}

JsonValue DailyReward::Save() {
  JsonValue section = JsonValue::MakeObject();
  section.Set("last_paid_date", JsonValue(lastPaidDate_));
  return section;
}

void DailyReward::Awake() {
  SaveableManager<DailyReward>::Awake();
  InitSave();
}

void DailyReward::LoadSaveData(bool exists, const JsonValue& saveData) {
  lastPaidDate_ = exists ? CheckedDate(saveData["last_paid_date"].AsString()) : "";
}

}  // namespace tintaro
