// The progress document kept on the player's account, and the merge of two of them. The document
// is its own versioned JSON, apart from the local save files. Every part merges so that no work
// is lost and no coins are minted: merging is commutative for everything but the My Works order,
// associative and idempotent, so devices may merge in any order, any number of times.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tintaro {

struct SyncLevel {
  // A region once coloured stays coloured. In fill order (the replay's), each id once.
  std::vector<int> coloredRegions;
  bool completed = false;  // kept once true
  bool unlocked = false;   // kept once true
  // The most any one device reports; hints themselves are paid from the hint currency's counters.
  std::int64_t hintsUsed = 0;
  friend bool operator==(const SyncLevel&, const SyncLevel&) = default;
};

// One device's lifetime totals of one currency. They only grow, so the larger of two reports of
// the same device is the newer one.
struct DeviceCounters {
  std::int64_t earned = 0;
  std::int64_t spent = 0;
  friend bool operator==(const DeviceCounters&, const DeviceCounters&) = default;
};

struct SyncDocument {
  static constexpr int kVersion = 1;

  std::map<std::string, SyncLevel> levels;
  // Completion awards, paid once over all devices: level id -> currency -> amount.
  std::map<std::string, std::map<std::string, std::int64_t>> awards;
  std::vector<std::string> myWorks;  // level ids, first shown first
  // currency -> device id -> counters
  std::map<std::string, std::map<std::string, DeviceCounters>> currencies;

  // {"version": 1, "levels": {...}, "awards": {...}, "myWorks": [...], "currencies": {...}}
  std::string ToJson() const;
  // None (with the reason) when the text is not a document of a version this build reads. An
  // empty object, the server's answer for an account without progress, is an empty document.
  static std::optional<SyncDocument> FromJson(const std::string& text, std::string* error);

  // Counts `amount` earned or spent by `device`.
  void Earn(const std::string& currency, const std::string& device, std::int64_t amount);
  void Spend(const std::string& currency, const std::string& device, std::int64_t amount);
  // Records a level's award in one currency; false when some device was paid it already.
  bool PayAward(const std::string& levelId, const std::string& currency, std::int64_t amount);

  // starting + every device's earnings + awards - every device's spending. Devices that spent the
  // same coins offline are all counted, so the sum can fall below zero: the balance shown is then
  // 0 and the debt stays in the counters, paid off by later earnings rather than forgiven.
  std::int64_t Balance(const std::string& currency, std::int64_t starting) const;

  friend bool operator==(const SyncDocument&, const SyncDocument&) = default;
};

// The merge of `local` and `remote`. Lists (coloured regions, My Works) keep the remote's order,
// then the local's other entries in theirs: nothing is dropped, and a device whose list holds
// nothing new finds the merge equal to the remote, so it has nothing to upload (a local-first
// order would have two devices reorder the account's list back and forth).
SyncDocument MergeProgress(const SyncDocument& local, const SyncDocument& remote);

}  // namespace tintaro
