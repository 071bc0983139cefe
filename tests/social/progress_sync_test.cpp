// Merging two devices' progress documents: nothing done is lost and no coins are minted.
#include "social/progress_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace tintaro {
namespace {

// The balance both devices start from. A test expects this plus what was earned minus what was
// spent, floored at 0.
constexpr std::int64_t kStart = 100;

// Builds a document with one level and nothing but its regions. The regions keep the order they
// are given in, which the list order test depends on.
SyncDocument Colored(const std::string& level, std::vector<int> regions) {
  SyncDocument document;
  document.levels[level].coloredRegions = std::move(regions);
  return document;
}

// The document with its lists in sorted order: what it holds, whatever the order.
SyncDocument Sorted(SyncDocument document) {
  // The document is taken by value, so the sorting touches a copy and the caller's own list order
  // stays available for exact comparisons.
  for (auto& [id, level] : document.levels)
    std::sort(level.coloredRegions.begin(), level.coloredRegions.end());
  std::sort(document.myWorks.begin(), document.myWorks.end());
  return document;
}

TEST(ProgressSync, MergeCasesKeepAllWorkAndNeverMintCoins) {
  // Each case fills two blank documents, one per device, and gives a check on the merged result.
  // The loop below runs that check for both argument orders, so a check must not depend on which
  // device came first.
  struct Case {
    const char* what;
    std::function<void(SyncDocument&)> deviceA, deviceB;
    std::function<void(const SyncDocument&)> check;
  } cases[] = {
      {"two devices colour different regions of one level",
       [](SyncDocument& d) {
         d = Colored("rose", {1, 2});
       },
       [](SyncDocument& d) {
         d = Colored("rose", {2, 7});
       },
       [](const SyncDocument& m) {
         const std::vector<int>& regions = m.levels.at("rose").coloredRegions;
         // The set ignores order, because the two merge orders list the regions differently. It
         // would also hide a region listed twice, so the size is checked as well: {1, 2} and {2,
         // 7} must give 3 entries, not 4.
         EXPECT_EQ(std::set<int>(regions.begin(), regions.end()), (std::set<int>{1, 2, 7}));
         EXPECT_EQ(regions.size(), 3u);
       }},
      {"completed and unlocked stay true, hints used is the larger report",
       [](SyncDocument& d) {
         d.levels["rose"].completed = true;
         d.levels["rose"].hintsUsed = 2;
       },
       [](SyncDocument& d) {
         d.levels["rose"].unlocked = true;
         d.levels["rose"].hintsUsed = 3;
       },
       [](const SyncDocument& m) {
         EXPECT_TRUE(m.levels.at("rose").completed);
         EXPECT_TRUE(m.levels.at("rose").unlocked);
         EXPECT_EQ(m.levels.at("rose").hintsUsed, 3);
       }},
      {"both devices spend offline: both spends count",
       [](SyncDocument& d) {
         // The devices book under their own names, "a" and "b", so neither total replaces the
         // other in the merge: 100 + 50 - 30 - 40 = 80.
         d.Earn("coins", "a", 50);
         d.Spend("coins", "a", 30);
       },
       [](SyncDocument& d) { d.Spend("coins", "b", 40); },
       [](const SyncDocument& m) { EXPECT_EQ(m.Balance("coins", kStart), kStart + 50 - 70); }},
      {"spending more than was ever earned shows 0 and keeps the debt",
       [](SyncDocument& d) { d.Spend("coins", "a", 90); },
       [](SyncDocument& d) { d.Spend("coins", "b", 90); },
       [](const SyncDocument& m) {
         // The raw sum is 100 - 90 - 90 = -80, shown as 0. The totals must keep the debt: with 50
         // more earned the sum is -30 and still shows 0, whereas a merge that stored the floored
         // balance would now show 50.
         EXPECT_EQ(m.Balance("coins", kStart), 0);
         SyncDocument later = m;
         later.Earn("coins", "a", 50);  // pays off 50 of the 80 owed: still nothing to spend
         EXPECT_EQ(later.Balance("coins", kStart), 0);
       }},
      {"a level completed on both devices pays each of its awards once",
       [](SyncDocument& d) {
         d.levels["rose"].completed = true;
         d.PayAward("rose", "coins", 20);
         d.PayAward("rose", "hints", 1);
       },
       [](SyncDocument& d) {
         d.levels["rose"].completed = true;
         d.PayAward("rose", "coins", 20);  // this device gives no hint for a completion
       },
       [](const SyncDocument& m) {
         // Both devices recorded the same 20 coins for the same level, so the merge gives 120 and
         // not 140. The hint was recorded by one device only and must still survive, which makes 3
         // + 1.
         EXPECT_EQ(m.Balance("coins", kStart), kStart + 20);
         EXPECT_EQ(m.Balance("hints", 3), 3 + 1);
       }},
      {"currencies are counted apart", [](SyncDocument& d) { d.Earn("hints", "a", 3); },
       [](SyncDocument& d) { d.Spend("coins", "b", 10); },
       [](const SyncDocument& m) {
         // The two devices touch different currencies, so the spend of 10 coins must leave the 3
         // hints whole.
         EXPECT_EQ(m.Balance("hints", 0), 3);
         EXPECT_EQ(m.Balance("coins", kStart), kStart - 10);
       }},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since all cases share the same expectation lines.
    SCOPED_TRACE(c.what);
    SyncDocument a, b;
    c.deviceA(a);
    c.deviceB(b);
    SyncDocument ab = MergeProgress(a, b);
    c.check(ab);
    c.check(MergeProgress(b, a));
    // Merging again changes nothing; merging with an older copy of either side changes nothing
    // but the order of the lists (the copy's order comes first).
    EXPECT_EQ(MergeProgress(ab, ab), ab);
    // Only the contents are compared here, as the lists may come out in another order.
    EXPECT_EQ(Sorted(MergeProgress(ab, a)), Sorted(ab));
    EXPECT_EQ(Sorted(MergeProgress(b, a)), Sorted(ab));
    // `ab` already contains everything from `b`. If the merge added totals instead of matching
    // them by device, the earnings and spends of `b` would count twice here.
    EXPECT_EQ(MergeProgress(b, ab).Balance("coins", kStart), ab.Balance("coins", kStart));
  }
}

TEST(ProgressSync, ADeviceThatSyncedBeforeIsNotCountedTwice) {
  SyncDocument phone;
  phone.Earn("coins", "phone", 40);
  // Merging into a blank document stands for the phone's first upload, so the server now holds 40
  // earned under "phone".
  SyncDocument server = MergeProgress(SyncDocument{}, phone);
  // The phone goes on offline; its newer totals replace, not add to, the ones it uploaded.
  phone.Earn("coins", "phone", 10);
  // The phone's own totals are now 50 earned and 5 spent. The merge must take those as they are,
  // giving 100 + 50 - 5 = 145; adding the server's older 40 on top would give 185.
  phone.Spend("coins", "phone", 5);
  SyncDocument merged = MergeProgress(phone, server);
  EXPECT_EQ(merged.Balance("coins", kStart), kStart + 45);
}

TEST(ProgressSync, ListsKeepTheAccountsOrderThenThisDevicesOtherEntries) {
  SyncDocument local = Colored("rose", {5, 1, 3}), remote = Colored("rose", {3, 9});
  local.myWorks = {"b", "a", "d"};
  remote.myWorks = {"a", "c", "b"};
  // The second argument is the account's document and its order wins. Its "a", "c", "b" come
  // first, then "d", the one local work it lacks. The regions work alike: 3 and 9 from the
  // account, then 5 and 1 in local order, with the shared 3 not repeated.
  const SyncDocument merged = MergeProgress(local, remote);
  EXPECT_EQ(merged.myWorks, (std::vector<std::string>{"a", "c", "b", "d"}));
  EXPECT_EQ(merged.levels.at("rose").coloredRegions, (std::vector<int>{3, 9, 5, 1}));
  // A device with nothing new in another order finds the account's document as it is, so two
  // devices never reorder it back and forth.
  SyncDocument reordered = Colored("rose", {9, 3});
  reordered.myWorks = {"c", "b", "a"};
  // Compared without Sorted, because the order itself is the point: the result must equal the
  // account's document exactly.
  EXPECT_EQ(MergeProgress(reordered, remote), remote);
}

TEST(ProgressSync, DocumentsSurviveTheirJsonForm) {
  // The regions are deliberately not ascending, so the comparison at the end also proves that list
  // order survives the round trip.
  SyncDocument document = Colored("rose", {3, 1});
  document.levels["rose"].completed = true;
  document.levels["tulip"].unlocked = true;
  document.levels["tulip"].hintsUsed = 4;
  document.PayAward("rose", "coins", 25);
  document.myWorks = {"rose", "tulip"};
  document.Earn("coins", "a", 7);
  document.Spend("hints", "b", 2);
  std::string error;
  std::optional<SyncDocument> back = SyncDocument::FromJson(document.ToJson(), &error);
  // Stops the test on failure, since the next line dereferences the optional, and prints the
  // parser's reason.
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, document);
}

TEST(ProgressSync, DamagedOrNewerDocumentsAreRefusedWithAReason) {
  // Each text breaks one rule: a list at the top, no version, an unknown version, a negative
  // region, a number for a flag, a negative total, text for an amount, a number where an object
  // belongs, a number among the works, and a text cut short.
  const char* refused[] = {
      "[1, 2]",
      "{\"levels\": {}}",
      "{\"version\": 2}",
      "{\"version\": 1, \"levels\": {\"rose\": {\"colored\": [-1]}}}",
      "{\"version\": 1, \"levels\": {\"rose\": {\"completed\": 1}}}",
      "{\"version\": 1, \"currencies\": {\"coins\": {\"a\": {\"earned\": -5}}}}",
      "{\"version\": 1, \"awards\": {\"rose\": {\"coins\": \"5\"}}}",
      "{\"version\": 1, \"awards\": {\"rose\": 5}}",
      "{\"version\": 1, \"myWorks\": [3]}",
      "{\"version\": 1, \"levels\": ",
  };
  for (const char* text : refused) {
    // A fresh string for each text, so a reason left by an earlier refusal cannot satisfy the
    // check for this one.
    std::string error;
    EXPECT_FALSE(SyncDocument::FromJson(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // The server's answer for an account with no progress yet.
  std::string error;
  // An object with no members at all is accepted without a version, although the list above shows
  // that content without a version is refused. It must read as a blank document.
  std::optional<SyncDocument> empty = SyncDocument::FromJson("{}", &error);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, SyncDocument{});
}

}  // namespace
}  // namespace tintaro
