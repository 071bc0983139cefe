// Verification of the OpenID Connect identity tokens that sign-in providers issue (signed JWTs,
// RS256): the signature against the provider's configured public keys, then issuer, audience and
// the token's time window. Used by the account service's provider sign-in. Thread-safe once built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro::backend {

// One provider as the server's settings name it.
struct IdentityProviderSettings {
  std::string name;      // the provider's id in requests ("google", "facebook", "apple")
  std::string issuer;    // the "iss" its tokens carry
  std::string audience;  // our client id at the provider: one of the token's "aud" values
  // The provider's public keys: a JWKS document ({"keys": [...]}) or one or more PEM public keys.
  std::string keys;
  // The file the keys were read from, or empty. Providers rotate their keys, and whatever keeps
  // the file current (a job fetching the provider's JWKS) needs no restart of the server: a token
  // naming a key id the keys lack has the file read again, at most once per kKeyReloadSeconds.
  std::string keyFile;
};

// The key text of `path` (at most 256 KiB are read); none, with `error`, when it cannot be read.
std::optional<std::string> ReadIdentityKeyFile(const std::string& path, std::string* error);

// What a verified token says about the player.
struct IdentityClaims {
  std::string subject;  // "sub": the provider's stable id of the player
  std::string name;     // "name", empty when absent
  std::string email;    // "email", empty when absent
};

// Public RSA keys of at least 2048 bits read from a JWKS document or PEM text, with their key ids
// ("kid"; empty for PEM keys). None (and `error`) when the text holds no usable key.
struct IdentityKey;
using IdentityKeys = std::vector<std::shared_ptr<const IdentityKey>>;
std::optional<IdentityKeys> ParseIdentityKeys(std::string_view text, std::string* error);

// base64url without padding (padding is accepted); none on any other character. `maxOutput`
// bounds what a hostile input can cost.
std::optional<std::string> DecodeBase64Url(std::string_view text, std::size_t maxOutput);
std::string EncodeBase64Url(std::string_view bytes);

class IdentityVerifier {
 public:
  // Longest token accepted; real ones are 1-2 KB.
  static constexpr std::size_t kMaxTokenBytes = 8 * 1024;
  // The least time between two reads of a provider's key file, in token-clock seconds: a flood
  // of tokens with made-up key ids costs one read a minute.
  static constexpr std::int64_t kKeyReloadSeconds = 60;

  // Providers whose keys cannot be read are left out, with a report in `problems`.
  IdentityVerifier(const std::vector<IdentityProviderSettings>& providers,
                   std::int64_t leewaySeconds);
  ~IdentityVerifier();

  bool HasProvider(const std::string& name) const { return providers_.count(name) != 0; }
  const std::vector<std::string>& Problems() const { return problems_; }

  // The claims of `token` when it is a valid token of `provider` at `now` (seconds since the
  // epoch); none otherwise, with the reason in `reason` (for the server log; never the token).
  std::optional<IdentityClaims> Verify(const std::string& provider, std::string_view token,
                                       std::int64_t now, std::string* reason) const;

 private:
  struct Provider {
    IdentityProviderSettings settings;
    // Replaced whole by a reload; a verification in flight keeps the set it started with.
    std::shared_ptr<const IdentityKeys> keys;
    std::optional<std::int64_t> lastRead;
  };
  std::shared_ptr<const IdentityKeys> KeysOf(const Provider& provider) const;
  // Reads the provider's key file again when it is due; true when new keys were taken.
  bool ReloadKeys(Provider& provider, std::int64_t now) const;

  // Verification runs on the server's threads at once; the mutex guards the providers' keys.
  mutable std::mutex keysMutex_;
  mutable std::map<std::string, Provider> providers_;
  std::vector<std::string> problems_;
  std::int64_t leeway_;
};

}  // namespace tintaro::backend
