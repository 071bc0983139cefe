// The app's authored settings, read from the assets folder: the currencies, the sound table, the
// save settings and the texts the scenes show. A missing or damaged file is logged and its
// built-in defaults apply, so the game still starts. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "economy/currency_manager.h"

namespace tintaro::app {

struct SoundEntry {
  std::string id;
  std::string file;  // relative to the assets folder
  bool music = false;
  bool loop = false;
  float volume = 1;
};

struct AppSettings {
  std::vector<CurrencyInfo> currencies;
  std::vector<SoundEntry> sounds;
  float saveInterval = 30;
  bool enableEncryption = true;
  bool awardHints = true;
  std::map<std::string, std::string> texts;
  // The game backend (backend.json): where tintaro-backend listens, the title id it is asked for,
  // and whether a player without an email login is signed in silently with the device secret.
  std::string backendUrl = "http://127.0.0.1:8640";
  std::string backendTitleId = "tintaro";
  bool anonymousLogin = false;
  // The connectivity monitors (network.json): the page probed for the no-connection indicator and
  // the server whose latency is logged; empty: the content host when the content comes over
  // http(s) (its catalogue, its host), else not watched.
  std::string networkProbeUrl;
  std::string networkLatencyHost;
  double networkPauseBetweenChecks = 2;
  // Sharing and the shell (social.json): the store page is <storeHost>/store/apps/details?id=
  // <packageId>; the promotional picture's address is http(s), or relative to the content (its
  // folder or its host); the social profile page; the splash's leaderboard; the loading overlay.
  std::string storeHost = "https://play.google.com";
  std::string packageId = "com.tintaro.colorbynumber";
  std::string promoImage = "promo/share.jpg";
  std::string facebookUrl = "https://www.facebook.com/tintarogame";
  std::string leaderboardStatistic = "HightScore";
  int leaderboardTop = 10;
  float loadingSeconds = 15;
  float loadingMinimumSeconds = 1.5f;  // once the pictures are ready

  // The text of `key`, or the key itself when the texts do not have it.
  std::string Text(const std::string& key) const;

  // Reads currencies.json, sounds.json, save.json, texts.json, backend.json, network.json and
  // social.json of `assets`.
  static AppSettings Load(const std::filesystem::path& assets);
};

}  // namespace tintaro::app
