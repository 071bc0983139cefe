#include "social/game_progress.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_save_data.h"
#include "economy/currency_manager.h"

namespace tintaro {
namespace {

// The player's own pictures stay on the device they were made on: their level files are not on
// the account, and another device's picture of the same id is another picture, which must not
// take this one's fills (nor hand its own to a picture made here later).
class LocalLevels {
 public:
  explicit LocalLevels(GameManager& game) {
    for (const CategoryData& category : game.Categories())
      for (const auto& level : category.levels)
        (category.playerMade ? own_ : shared_).insert(level->Id());
  }
  bool IsOwn(const std::string& id) const { return own_.contains(id); }
  // Whether progress of `id` from another device may be taken here.
  bool Takes(const std::string& id) const {
    if (own_.contains(id)) return false;
    return shared_.contains(id) || !id.starts_with(kPlayerLevelIdPrefix);
  }

 private:
  std::unordered_set<std::string> own_, shared_;
};

}  // namespace

SyncDocument CaptureGameProgress(GameManager& game, CurrencyManager& currencies) {
  SyncDocument document;
  const LocalLevels local(game);
  for (const std::string& id : game.PlayedLevelIds()) {
    if (local.IsOwn(id)) continue;
    const LevelSaveData& record = game.GetLevelSaveData(id);
    SyncLevel& level = document.levels[id];
    level.coloredRegions = record.coloredRegions.Ids();
    level.completed = record.isCompleted;
    document.myWorks.push_back(id);
  }
  for (const std::string& id : game.UnlockedLevels().Ids())
    if (!id.empty() && !local.IsOwn(id)) document.levels[id].unlocked = true;
  for (const auto& [id, level] : document.levels)
    if (int used = game.HintsUsed(id); used > 0) document.levels[id].hintsUsed = used;
  const CurrencyLedger& ledger = currencies.Ledger();
  for (const auto& [currency, counters] : ledger.counters)
    document.currencies[currency][ledger.deviceId] = {counters.earned, counters.spent};
  document.awards = ledger.awards;
  return document;
}

void ApplyGameProgress(const SyncDocument& remote, GameManager& game, CurrencyManager& currencies) {
  if (currencies.Ledger().rebuilt) {
    // The device's totals were lost with its ledger. An account holding progress may count them
    // under the lost id, so the device counts only what its balance holds beyond the account's (a
    // lower balance may be other devices' later earnings, which stay theirs); an account without
    // progress knows nothing of this device, whose balances are then its own.
    const bool accountKnown = !remote.currencies.empty() || !remote.awards.empty();
    std::map<std::string, std::int64_t> own;
    for (const CurrencyInfo& info : currencies.currencyInfos) {
      const std::int64_t local = currencies.GetAmount(info.id);
      own[info.id] = accountKnown ? std::max<std::int64_t>(
                                        0, local - remote.Balance(info.id, info.startingAmount))
                                  : local - info.startingAmount;
    }
    currencies.RebuildLedgerTotals(own);
  }
  // Merged with what the game holds now, so that a change made while the document travelled
  // (a spend, a fill) is neither lost nor counted twice.
  const SyncDocument merged = MergeProgress(CaptureGameProgress(game, currencies), remote);
  const LocalLevels local(game);
  auto apply = [&](const std::string& id, const SyncLevel& level) {
    if (!local.Takes(id)) return;
    const int hints =
        static_cast<int>(std::min<std::int64_t>(level.hintsUsed, std::numeric_limits<int>::max()));
    // A level completed on any device was paid there (recorded as an award, or in that device's
    // totals if it was completed before its progress was kept on the account).
    game.MergeLevelProgress(id, level.coloredRegions, level.completed, level.unlocked,
                            level.completed || merged.awards.contains(id), hints);
  };
  // My Works order first, so that levels new here are listed in the account's order.
  for (const std::string& id : merged.myWorks)
    if (auto level = merged.levels.find(id); level != merged.levels.end()) apply(id, level->second);
  for (const auto& [id, level] : merged.levels)
    apply(id, level);
  for (const auto& [level, paid] : merged.awards)
    if (local.Takes(level))
      for (const auto& [currency, amount] : paid)
        currencies.AdoptAward(level, currency, amount);
  for (const CurrencyInfo& info : currencies.currencyInfos)
    currencies.ApplySynced(info.id, merged.Balance(info.id, info.startingAmount));
}

}  // namespace tintaro
