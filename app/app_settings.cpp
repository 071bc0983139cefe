/*
 * Builds the settings by taking the built-in defaults first and laying over them what each JSON
 * file in the assets folder provides. A shared reader logs a file that is missing or is not a JSON
 * object and hands back nothing, which skips that file's block and leaves its defaults standing.
 * The files do not depend on one another, so a damaged one costs its own settings and no others.
 * Text lookups work on the filled map afterwards.
 */
#include "app_settings.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"

namespace tintaro::app {
namespace {

// The root object of an asset file, or nothing (logged) when it is missing or not an object.
std::optional<JsonValue> ReadAsset(const std::filesystem::path& assets, const char* name) {
  const std::filesystem::path path = assets / name;
  std::optional<std::string> text = files::ReadFile(path);
  if (!text) {
    Log::Warning("[App] Settings file " + path.string() + " is missing; using defaults.");
    return std::nullopt;
  }
  std::string error;
  std::optional<JsonValue> root = JsonValue::Parse(*text, &error);
  if (!root || !root->IsObject()) {
    // A document that parses but has, say, an array at its root leaves the error text empty, so
    // the message names that case itself.
    Log::Error("[App] Settings file " + path.string() + " cannot be read (" +
               (error.empty() ? "not a JSON object" : error) + "); using defaults.");
    return std::nullopt;
  }
  return root;
}

// Stands in when currencies.json is missing or holds no entry with an id, so both ids are known
// from the start, each with a zero balance.
std::vector<CurrencyInfo> DefaultCurrencies() {
  return {{"coins", 0, {}}, {"hints", 0, {}}};
}

}  // namespace

std::string AppSettings::Text(const std::string& key) const {
  auto found = texts.find(key);
  return found == texts.end() ? key : found->second;
}

AppSettings AppSettings::Load(const std::filesystem::path& assets) {
  AppSettings settings;
  settings.currencies = DefaultCurrencies();
  if (auto root = ReadAsset(assets, "currencies.json")) {
    // Collected apart from the defaults because the file's list replaces them whole: a file naming
    // only coins leaves no hints entry.
    std::vector<CurrencyInfo> currencies;
    for (const JsonValue& item : (*root)["currencies"].Items()) {
      CurrencyInfo info;
      info.id = item["id"].AsString();
      if (info.id.empty()) continue;
      info.startingAmount = static_cast<int>(item["startingAmount"].AsInt());
      const JsonValue& notEnough = item["notEnough"];
      CurrencySettings& s = info.settings;
      s.showNotEnoughCurrencyPopup = notEnough["showPopup"].AsBool();
      s.notEnoughCurrencyPopupId = notEnough["popupId"].AsString();
      s.popupTitleText = notEnough["title"].AsString();
      s.popupMessageText = notEnough["message"].AsString();
      s.popupHasRewardAdButton = notEnough["rewardButton"].AsBool();
      s.rewardButtonText = notEnough["rewardButtonText"].AsString();
      // Unlike the fields above, the amount is written only when the file has it, so the default
      // in CurrencySettings survives a missing key.
      if (notEnough.Has("rewardAmount"))
        s.rewardAmount = static_cast<int>(notEnough["rewardAmount"].AsInt());
      currencies.push_back(std::move(info));
    }
    if (!currencies.empty()) settings.currencies = std::move(currencies);
    if (root->Has("awardHints")) settings.awardHints = (*root)["awardHints"].AsBool();
  }
  if (auto root = ReadAsset(assets, "sounds.json")) {
    for (const JsonValue& item : (*root)["sounds"].Items()) {
      SoundEntry entry;
      entry.id = item["id"].AsString();
      entry.file = item["file"].AsString();
      // Clip paths stay inside the assets folder.
      if (entry.id.empty() || entry.file.empty() || entry.file.find("..") != std::string::npos ||
          entry.file.front() == '/')
        continue;
      entry.music = item["type"].AsString() == "music";
      entry.loop = item["loop"].AsBool();
      // Full volume when the key is absent; a volume of 0 in the file is kept as it is.
      entry.volume = item.Has("volume") ? static_cast<float>(item["volume"].AsDouble()) : 1.0f;
      settings.sounds.push_back(std::move(entry));
    }
  }
  if (auto root = ReadAsset(assets, "save.json")) {
    if (root->Has("saveInterval"))
      settings.saveInterval = static_cast<float>((*root)["saveInterval"].AsDouble());
    if (root->Has("enableEncryption"))
      settings.enableEncryption = (*root)["enableEncryption"].AsBool();
  }
  if (auto root = ReadAsset(assets, "backend.json")) {
    // The type test keeps the default when serverUrl is given as null or a number, while an empty
    // string is still a string and replaces it.
    if (root->Has("serverUrl") && (*root)["serverUrl"].IsString())
      settings.backendUrl = (*root)["serverUrl"].AsString();
    if (root->Has("titleId") && (*root)["titleId"].IsString())
      settings.backendTitleId = (*root)["titleId"].AsString();
    if (root->Has("anonymousLogin")) settings.anonymousLogin = (*root)["anonymousLogin"].AsBool();
  }
  if (auto root = ReadAsset(assets, "network.json")) {
    if (root->Has("probeUrl") && (*root)["probeUrl"].IsString())
      settings.networkProbeUrl = (*root)["probeUrl"].AsString();
    if (root->Has("latencyHost") && (*root)["latencyHost"].IsString())
      settings.networkLatencyHost = (*root)["latencyHost"].AsString();
    // A negative pause counts as none: -3 in the file gives 0.
    if (root->Has("pauseBetweenChecks"))
      settings.networkPauseBetweenChecks = std::max(0.0, (*root)["pauseBetweenChecks"].AsDouble());
  }
  if (auto root = ReadAsset(assets, "social.json")) {
    // Each pair ties a JSON key to the member it fills; the pointers lead into the local settings
    // object and are used only within this loop.
    for (auto [key, field] :
         {std::pair{"storeHost", &settings.storeHost}, std::pair{"packageId", &settings.packageId},
          std::pair{"promoImage", &settings.promoImage},
          std::pair{"facebookUrl", &settings.facebookUrl},
          std::pair{"leaderboardStatistic", &settings.leaderboardStatistic}})
      if ((*root)[key].IsString()) *field = (*root)[key].AsString();
    if ((*root)["leaderboardTop"].IsNumber())
      settings.leaderboardTop = static_cast<int>((*root)["leaderboardTop"].AsInt());
    if ((*root)["loadingSeconds"].IsNumber())
      settings.loadingSeconds = static_cast<float>((*root)["loadingSeconds"].AsDouble());
    if ((*root)["loadingMinimumSeconds"].IsNumber())
      settings.loadingMinimumSeconds =
          static_cast<float>((*root)["loadingMinimumSeconds"].AsDouble());
  }
  if (auto root = ReadAsset(assets, "texts.json")) {
    // Non-string values are passed over, so looking up such a key later gives the key itself.
    for (const auto& [key, value] : root->Members())
      if (value.IsString()) settings.texts[key] = value.AsString();
  }
  return settings;
}

}  // namespace tintaro::app
