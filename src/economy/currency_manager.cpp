/*
 * Changes currency balances and keeps a ledger of those changes beside them. Spends and gifts
 * check that the currency exists, count the amount in the ledger, change the balance, which calls
 * the listeners, and then log an analytics event. Awards are recorded per level instead of in the
 * totals, and a balance arriving from a merge leaves the ledger alone. At creation the balances
 * are loaded before the ledger, because a first ledger is derived from them.
 */
#include "economy/currency_manager.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "foundation/popup_manager.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/payload.h"
#include "platform/services.h"

namespace tintaro {
namespace {

// The limits are held in 64 bits so that Saturate compares before narrowing and kMaxAmount + 1
// does not overflow.
constexpr std::int64_t kMinAmount = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxAmount = std::numeric_limits<std::int32_t>::max();

// Balances are 32-bit; a sum that leaves the range stops at its end instead of wrapping around to
// a balance of the other sign.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp(value, kMinAmount, kMaxAmount));
}

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

// A decimal 32-bit integer with optional surrounding white space and one leading sign.
bool ParseInt32(std::string_view text, std::int32_t& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::int64_t magnitude = 0;
  for (char c : text) {
    magnitude = magnitude * 10 + (c - '0');
    // One above the maximum is let through because "-2147483648" has that magnitude; without a
    // minus sign it fails the range check below. Testing after each digit keeps long input from
    // overflowing the 64-bit value.
    if (magnitude > kMaxAmount + 1) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < kMinAmount || signedValue > kMaxAmount) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

void LogCurrencyEvent(AnalyticsLogger& logger, const char* event, const std::string& currencyId,
                      int amount) {
  logger.LogEvent(event, {{AnalyticsLogger::kValueParameter, amount},
                          {AnalyticsLogger::kVirtualCurrencyNameParameter, currencyId}});
}

}  // namespace

// Balances.

int CurrencyManager::GetAmount(const std::string& currencyId) {
  if (!CheckCurrencyExists(currencyId)) return 0;
  return *FindAmount(currencyId);
}

bool CurrencyManager::TrySpend(const std::string& currencyId, int amount) {
  if (!CheckCurrencyExists(currencyId)) return false;
  if (amount <= *FindAmount(currencyId)) {
    // Widened before the minus sign, since the lowest int cannot be negated in 32 bits.
    ledger_.Count(currencyId, -static_cast<std::int64_t>(amount));
    ChangeCurrency(currencyId, -static_cast<std::int64_t>(amount));
    LogCurrencyEvent(GetEngine().Services().Analytics(),
                     AnalyticsLogger::kSpendVirtualCurrencyEvent, currencyId, amount);
    return true;
  }
  const Settings& settings = GetCurrencyInfo(currencyId)->settings;
  if (!settings.showNotEnoughCurrencyPopup || !PopupManager::Exists()) return false;
  PopupManager::Instance()->Show(settings.notEnoughCurrencyPopupId, Payload{&settings});
  return false;
}

void CurrencyManager::Give(const std::string& currencyId, int amount) {
  if (!CheckCurrencyExists(currencyId)) return;
  ledger_.Count(currencyId, amount);
  ChangeCurrency(currencyId, amount);
  LogCurrencyEvent(GetEngine().Services().Analytics(), AnalyticsLogger::kEarnVirtualCurrencyEvent,
                   currencyId, amount);
}

bool CurrencyManager::PayAward(const std::string& levelId, const std::string& currencyId,
                               int amount) {
  if (!CheckCurrencyExists(currencyId)) return false;
  // Looked up only after the currency check, because operator[] creates the level's entry. Awards
  // adopted from other devices are in the same map, so they refuse a payment here too.
  auto& paid = ledger_.awards[levelId];
  if (paid.contains(currencyId)) {
    Log::Info("[CurrencyManager] The " + currencyId + " award of level " + levelId +
              " was paid already.");
    return false;
  }
  // Awards are counted apart from the device's totals: the merge pays each level once.
  paid[currencyId] = amount;
  // The award is already recorded when the listeners run, so one that asks for it again is
  // refused.
  ChangeCurrency(currencyId, amount);
  LogCurrencyEvent(GetEngine().Services().Analytics(), AnalyticsLogger::kEarnVirtualCurrencyEvent,
                   currencyId, amount);
  return true;
}

// Progress kept across devices.

int CurrencyManager::StartingAmount(const std::string& currencyId) const {
  const CurrencyInfo* info = GetCurrencyInfo(currencyId);
  return info ? info->startingAmount : 0;
}

// The ledger is not touched: a merged balance contains other devices' changes, and counting it
// would claim them as this device's own.
void CurrencyManager::ApplySynced(const std::string& currencyId, std::int64_t balance) {
  std::int32_t* current = FindAmount(currencyId);
  if (!current || !GetCurrencyInfo(currencyId)) return;
  const std::int32_t next = Saturate(balance);
  if (next == *current) return;
  *current = next;
  OnCurrencyChanged(currencyId);
}

// Records the award without changing the balance, which arrives through ApplySynced. An amount
// already recorded for this level and currency is kept, as emplace does not overwrite.
void CurrencyManager::AdoptAward(const std::string& levelId, const std::string& currencyId,
                                 std::int64_t amount) {
  ledger_.awards[levelId].emplace(currencyId, amount);
}

// The device id and the awards stay; only the totals are replaced. A delta of 0 leaves no entry,
// because Count ignores it.
void CurrencyManager::RebuildLedgerTotals(const std::map<std::string, std::int64_t>& own) {
  ledger_.counters.clear();
  for (const auto& [currency, delta] : own)
    ledger_.Count(currency, delta);
  ledger_.rebuilt = false;
}

void CurrencyManager::Give(const std::string& data) {
  std::vector<std::string_view> pieces;
  std::string_view rest = Trim(data);
  // Cuts at each semicolon and keeps empty pieces: "coins;5" gives two, "coins;5;" gives three and
  // is refused, and empty text gives one and is refused as well.
  for (std::size_t cut; (cut = rest.find(';')) != std::string_view::npos;) {
    pieces.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 1);
  }
  pieces.push_back(rest);
  if (pieces.size() != 2) {
    Log::Error("[CurrencyManager] Give(string data) : Data format incorrect: \"" + data +
               "\", should be \"id;amount\"");
    return;
  }
  std::int32_t amount = 0;
  if (!ParseInt32(pieces[1], amount)) {
    Log::Error("[CurrencyManager] Give(string data) : Amount must be an integer, given data: \"" +
               data + "\"");
    return;
  }
  Give(std::string(pieces[0]), amount);
}

// Save section.

JsonValue CurrencyManager::Save() {
  JsonValue amounts = JsonValue::MakeObject();
  for (const auto& [id, amount] : currencyAmounts)
    amounts.Set(id, JsonValue(static_cast<int>(amount)));
  JsonValue section = JsonValue::MakeObject();
  section.Set("amounts", std::move(amounts));
  return section;
}

// The order matters: old balances are cleared before the section is read, and LoadLedger comes
// last because it uses the loaded balances and loadedSavedAmounts_.
void CurrencyManager::Awake() {
  SaveableManager<CurrencyManager>::Awake();
  currencyAmounts.clear();
  InitSave();
  LoadLedger();
}

void CurrencyManager::OnDestroy() {
  // The balances' last save writes the ledger with them, in one transaction; then it leaves too.
  SaveableManager<CurrencyManager>::OnDestroy();
  // Undoes the Register made in LoadLedger, since ledger_ is a member and ends with this object.
  if (SaveManager::Exists()) SaveManager::Instance()->Forget(ledger_);
}

// Ends in one of three states: the saved ledger, a rebuilt one whose totals wait for the next
// merge, or a first one whose totals come from the saved balances. The last two get a new device
// id.
void CurrencyManager::LoadLedger() {
  SaveManager* saveManager = SaveManager::Exists() ? SaveManager::Instance() : nullptr;
  std::optional<JsonValue> node;
  bool existed = false;
  if (saveManager) {
    saveManager->Register(ledger_);
    // Tells a section that is present but unusable from one that was never saved; both fail the
    // load below but need different totals.
    existed = saveManager->HasSaveData(ledger_.SaveId());
    node = saveManager->LoadSave(ledger_);
  }
  if (node && ledger_.Load(*node)) return;
  ledger_.counters.clear();
  ledger_.awards.clear();
  ledger_.deviceId = CurrencyLedger::NewDeviceId();
  // A damaged ledger: its totals may be on the account under the id it lost, so taking the
  // balances as this device's totals again would count them twice.
  ledger_.rebuilt = existed;
  if (existed) {
    Log::Warning(
        "[CurrencyManager] The currency ledger was damaged; this device's totals are "
        "set from its balances at the next merge with the account.");
    return;
  }
  // Balances saved before the ledger existed are this device's own: they become its totals, so
  // that merging keeps them.
  if (!loadedSavedAmounts_) return;
  // Only the difference from the starting amount is counted: with a start of 100, a saved 120
  // becomes 20 earned and a saved 70 becomes 30 spent. Without saved balances this is not reached,
  // so starting amounts do not count as earned.
  for (const auto& [id, amount] : currencyAmounts)
    ledger_.Count(id, static_cast<std::int64_t>(amount) - StartingAmount(id));
}

void CurrencyManager::LoadSaveData(bool exists, const JsonValue& saveData) {
  // LoadLedger reads this later to decide whether the balances came from a save or are just the
  // starting values.
  loadedSavedAmounts_ = exists;
  if (!exists) {
    SetStartingValues();
    return;
  }
  // Only the saved balances are taken: a configured currency the section does not list stays
  // absent, and ids no longer configured are dropped.
  for (const auto& [id, value] : saveData["amounts"].Members()) {
    if (!GetCurrencyInfo(id)) continue;
    std::int32_t amount = Saturate(value.AsInt());
    // No operation makes a balance negative, so a negative one is a damaged or edited file.
    if (amount < 0) {
      Log::Warning("[CurrencyManager] The saved balance of " + id + " is negative (" +
                   std::to_string(amount) + "); it starts at 0.");
      amount = 0;
    }
    // Set directly instead of through ChangeCurrency, so loading raises no OnCurrencyChanged.
    SetAmount(id, amount);
  }
}

// Internals.

void CurrencyManager::ChangeCurrency(const std::string& currencyId, std::int64_t amount) {
  // Changes the balance and tells the listeners; the ledger and analytics are left to the callers.
  // The sum is made in 64 bits, so 2147483647 plus 10 stays at 2147483647.
  std::int32_t* balance = FindAmount(currencyId);
  if (!balance) return;
  *balance = Saturate(*balance + amount);
  OnCurrencyChanged(currencyId);
}

void CurrencyManager::SetStartingValues() {
  for (const CurrencyInfo& info : currencyInfos)
    SetAmount(info.id, info.startingAmount);
}

const CurrencyInfo* CurrencyManager::GetCurrencyInfo(const std::string& currencyId) const {
  for (const CurrencyInfo& info : currencyInfos)
    if (info.id == currencyId) return &info;
  return nullptr;
}

// True only for a currency that is both configured and has a balance entry. Callers rely on this
// when they dereference FindAmount and GetCurrencyInfo without a null test.
bool CurrencyManager::CheckCurrencyExists(const std::string& currencyId) const {
  const bool present = std::any_of(currencyAmounts.begin(), currencyAmounts.end(),
                                   [&](const auto& entry) { return entry.first == currencyId; });
  if (GetCurrencyInfo(currencyId) && present) return true;
  Log::Error("[CurrencyManager] TrySpend : The given currencyId \"" + currencyId +
             "\" does not exist");
  return false;
}

// The pointer leads into the vector, so it must not be kept across a SetAmount that adds a
// currency.
std::int32_t* CurrencyManager::FindAmount(const std::string& currencyId) {
  for (auto& [id, amount] : currencyAmounts)
    if (id == currencyId) return &amount;
  return nullptr;
}

// Overwrites an existing entry so that each id appears once; a new id goes to the end, which keeps
// the save order.
void CurrencyManager::SetAmount(const std::string& currencyId, std::int32_t amount) {
  if (std::int32_t* existing = FindAmount(currencyId)) {
    *existing = amount;
    return;
  }
  currencyAmounts.emplace_back(currencyId, amount);
}

}  // namespace tintaro
