/*
 * Reads, writes, updates and merges a player's progress: levels, award payments, works and
 * currency counters. No balance is stored; Balance derives it from a starting amount, the counters
 * and the awards. Earn and Spend raise running totals held per device, which lets MergeProgress
 * take the larger of two copies without counting anything twice. FromJson returns a whole document
 * or refuses it, so a damaged part does not reach a merge.
 */
#include "social/progress_sync.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace tintaro {
namespace {

using nlohmann::json;

// Sums saturate: counters come from other devices and must not overflow into a large balance.
std::int64_t Add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Overflow needs both operands to have the same sign, so the sign of b tells which limit was
  // passed: the maximum plus 1 stays the maximum.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  return sum;
}

bool NonNegative(const json& node, const char* key, std::int64_t* out) {
  auto found = node.find(key);
  if (found == node.end()) return true;  // absent members keep their defaults
  // An unsigned number too large for 64 signed bits converts to a negative one and is refused here
  // as well.
  if (!found->is_number_integer() || found->get<std::int64_t>() < 0) return false;
  *out = found->get<std::int64_t>();
  return true;
}

bool Flag(const json& node, const char* key, bool* out) {
  auto found = node.find(key);
  if (found == node.end()) return true;
  if (!found->is_boolean()) return false;
  *out = found->get<bool>();
  return true;
}

bool ReadLevel(const json& node, SyncLevel* level) {
  if (!node.is_object()) return false;
  if (auto colored = node.find("colored"); colored != node.end()) {
    if (!colored->is_array()) return false;
    std::unordered_set<int> seen;
    for (const json& id : *colored) {
      // The range is checked in 64 bits before narrowing; otherwise 4294967297 could turn into
      // region 1.
      if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
          id.get<std::int64_t>() > std::numeric_limits<int>::max())
        return false;
      // Repeated ids are dropped and the first position is kept: 3, 5, 3 is read as 3, 5.
      if (seen.insert(id.get<int>()).second) level->coloredRegions.push_back(id.get<int>());
    }
  }
  return Flag(node, "completed", &level->completed) && Flag(node, "unlocked", &level->unlocked) &&
         NonNegative(node, "hintsUsed", &level->hintsUsed);
}

// Lets a caller store the reason and return none in one statement; the error pointer may be null.
std::optional<SyncDocument> Refuse(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::string SyncDocument::ToJson() const {
  // This node and the two like it start as explicit objects, so an empty section is written as {}.
  // A default json value would be null, which FromJson refuses.
  json levelsNode = json::object();
  for (const auto& [id, level] : levels)
    levelsNode[id] = {{"colored", level.coloredRegions},
                      {"completed", level.completed},
                      {"unlocked", level.unlocked},
                      {"hintsUsed", level.hintsUsed}};
  json awardsNode = json::object();
  for (const auto& [id, paid] : awards)
    awardsNode[id] = paid;
  json currenciesNode = json::object();
  for (const auto& [currency, devices] : currencies)
    for (const auto& [device, counters] : devices)
      currenciesNode[currency][device] = {{"earned", counters.earned}, {"spent", counters.spent}};
  return json{{"version", kVersion},
              {"levels", levelsNode},
              {"awards", awardsNode},
              {"myWorks", myWorks},
              {"currencies", currenciesNode}}
      .dump();
}

std::optional<SyncDocument> SyncDocument::FromJson(const std::string& text, std::string* error) {
  // With exceptions off, malformed text yields a discarded value, which fails the object check
  // below.
  json root = json::parse(text, nullptr, false);
  if (!root.is_object()) return Refuse(error, "the progress document is not a JSON object");
  SyncDocument document;
  // An empty object counts as a document without progress and needs no version; anything else must
  // carry one from 1 to kVersion.
  if (root.empty()) return document;
  auto version = root.find("version");
  if (version == root.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1)
    return Refuse(error, "the progress document has no version");
  // A newer build wrote it: merging would drop what this build does not know, so leave it be.
  if (version->get<std::int64_t>() > kVersion)
    return Refuse(error, "the progress document was written by a newer version of the game");
  if (auto node = root.find("levels"); node != root.end()) {
    if (!node->is_object()) return Refuse(error, "levels is not an object");
    for (const auto& [id, level] : node->items())
      if (!ReadLevel(level, &document.levels[id]))
        return Refuse(error, "level " + id + " is damaged");
  }
  if (auto node = root.find("awards"); node != root.end()) {
    if (!node->is_object()) return Refuse(error, "awards is not an object");
    for (const auto& [id, paid] : node->items()) {
      if (!paid.is_object()) return Refuse(error, "the award of " + id + " is damaged");
      // The indexing creates the entry even for an amount of 0, and PayAward will then treat that
      // currency as paid.
      for (const auto& [currency, amount] : paid.items())
        if (!NonNegative(paid, currency.c_str(), &document.awards[id][currency]))
          return Refuse(error, "the award of " + id + " is damaged");
    }
  }
  if (auto node = root.find("myWorks"); node != root.end()) {
    if (!node->is_array()) return Refuse(error, "myWorks is not a list");
    for (const json& id : *node) {
      if (!id.is_string()) return Refuse(error, "myWorks holds a non-text entry");
      std::string level = id.get<std::string>();
      if (std::find(document.myWorks.begin(), document.myWorks.end(), level) ==
          document.myWorks.end())
        document.myWorks.push_back(std::move(level));
    }
  }
  if (auto node = root.find("currencies"); node != root.end()) {
    if (!node->is_object()) return Refuse(error, "currencies is not an object");
    for (const auto& [currency, devices] : node->items()) {
      if (!devices.is_object())
        return Refuse(error, "the counters of " + currency + " are damaged");
      for (const auto& [device, counters] : devices.items()) {
        // The entry is created before its counters are checked, which does no harm as a refusal
        // discards the whole document.
        DeviceCounters& out = document.currencies[currency][device];
        if (!counters.is_object() || !NonNegative(counters, "earned", &out.earned) ||
            !NonNegative(counters, "spent", &out.spent))
          return Refuse(error, "the counters of " + currency + " are damaged");
      }
    }
  }
  return document;
}

void SyncDocument::Earn(const std::string& currency, const std::string& device,
                        std::int64_t amount) {
  // Ignoring zero and negative amounts keeps the counter from falling, which the merge by larger
  // value relies on.
  if (amount <= 0) return;
  DeviceCounters& counters = currencies[currency][device];
  counters.earned = Add(counters.earned, amount);
}

void SyncDocument::Spend(const std::string& currency, const std::string& device,
                         std::int64_t amount) {
  if (amount <= 0) return;
  DeviceCounters& counters = currencies[currency][device];
  counters.spent = Add(counters.spent, amount);
}

// Records a level's award once per currency and tells whether this call did it. The presence of
// the entry decides, not its amount: after a payment of 50, a second call returns false and the 50
// stays.
bool SyncDocument::PayAward(const std::string& levelId, const std::string& currency,
                            std::int64_t amount) {
  auto& paid = awards[levelId];
  if (paid.contains(currency)) return false;
  // A negative amount is recorded as 0, so it marks the award as paid without lowering the
  // balance.
  paid[currency] = std::max<std::int64_t>(amount, 0);
  return true;
}

// Adds up the starting amount, each device's earnings less its spending, and the awards. Starting
// at 100, with devices at 50 earned and 30 spent, and 20 earned and 0 spent, plus an award of 10,
// the result is 150.
std::int64_t SyncDocument::Balance(const std::string& currency, std::int64_t starting) const {
  std::int64_t balance = starting;
  if (auto found = currencies.find(currency); found != currencies.end())
    for (const auto& [device, counters] : found->second)
      balance = Add(Add(balance, counters.earned), -counters.spent);
  for (const auto& [level, paid] : awards)
    if (auto award = paid.find(currency); award != paid.end())
      balance = Add(balance, award->second);
  // The floor applies to the returned value, not the counters. If two devices each spent 80 of a
  // shared 100, the sum is -60 and 0 is returned; earning 50 more still gives 0.
  return std::max<std::int64_t>(balance, 0);
}

namespace {

// `first`, then the entries of `second` it does not hold.
template <typename T>
std::vector<T> Union(const std::vector<T>& first, const std::vector<T>& second) {
  std::vector<T> out = first;
  // Seeding the set with the first list also filters repeats within the second.
  std::unordered_set<T> seen(first.begin(), first.end());
  for (const T& entry : second)
    if (seen.insert(entry).second) out.push_back(entry);
  return out;
}

}  // namespace

// Starts from a copy of local and folds remote in, so entries held by one side survive and neither
// input changes. Merging the same remote again gives the same result.
SyncDocument MergeProgress(const SyncDocument& local, const SyncDocument& remote) {
  SyncDocument merged = local;
  for (const auto& [id, theirs] : remote.levels) {
    SyncLevel& level = merged.levels[id];
    // Remote order comes first: remote 1, 2 and local 2, 3 give 1, 2, 3. Swapping the sides can
    // change the order but not which regions are held.
    level.coloredRegions = Union(theirs.coloredRegions, level.coloredRegions);
    level.completed = level.completed || theirs.completed;
    level.unlocked = level.unlocked || theirs.unlocked;
    level.hintsUsed = std::max(level.hintsUsed, theirs.hintsUsed);
  }
  for (const auto& [id, theirs] : remote.awards)
    for (const auto& [currency, amount] : theirs) {
      // emplace leaves an existing payment alone and reports it through added; payments of 50 and
      // 40 then settle at 40.
      auto [it, added] = merged.awards[id].emplace(currency, amount);
      // Both devices paid the level: one payment stands, the smaller, so a merge never adds coins
      // (and the choice does not depend on which side is local).
      if (!added) it->second = std::min(it->second, amount);
    }
  merged.myWorks = Union(remote.myWorks, local.myWorks);
  for (const auto& [currency, devices] : remote.currencies)
    for (const auto& [device, theirs] : devices) {
      DeviceCounters& counters = merged.currencies[currency][device];
      // Both sides hold snapshots of the same device's running total, so 70 and 100 merge to 100,
      // not 170. Different devices keep separate entries, which Balance sums.
      counters.earned = std::max(counters.earned, theirs.earned);
      counters.spent = std::max(counters.spent, theirs.spent);
    }
  return merged;
}

}  // namespace tintaro
