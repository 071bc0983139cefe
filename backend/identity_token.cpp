/*
 * Checks OpenID Connect identity tokens against a provider's RSA public keys and returns the
 * subject, name and email they carry. ParseIdentityKeys turns PEM or JWKS text into a list of
 * keys, which IdentityVerifier keeps for each provider. Verify splits the token, decodes its three
 * parts, checks the signature and only then judges the claims. When a token names an unknown key
 * id, ReloadKeys may read the key file again. The key lists are immutable and swapped as a whole
 * under keysMutex_, so threads can verify while another reloads.
 */
#include "identity_token.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace tintaro::backend {

using nlohmann::json;

// Owns its OpenSSL key. A copied object would free the same key twice, so keys are handed around
// as shared_ptr to one object.
struct IdentityKey {
  std::string kid;
  EVP_PKEY* key = nullptr;
  ~IdentityKey() { EVP_PKEY_free(key); }
};

namespace {

constexpr int kMinKeyBits = 2048;
// Keys beyond this count are left unread; they do not make the text invalid.
constexpr std::size_t kMaxKeys = 32;
constexpr std::size_t kMaxKeysText = 256 * 1024;
constexpr std::size_t kMaxClaim = 512;

int Base64UrlValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::shared_ptr<const IdentityKey> KeepKey(EVP_PKEY* key, std::string kid, std::string* error) {
  auto kept = std::make_shared<IdentityKey>();
  // Ownership passes before the checks, so a refused key is freed when kept goes out of scope and
  // callers need not free it.
  kept->key = key;
  kept->kid = std::move(kid);
  if (!EVP_PKEY_is_a(key, "RSA")) {
    *error = "a key is not an RSA key";
    return nullptr;
  }
  if (EVP_PKEY_get_bits(key) < kMinKeyBits) {
    *error = "an RSA key is shorter than 2048 bits";
    return nullptr;
  }
  return kept;
}

// An RSA public key from a JWK's modulus and exponent.
std::shared_ptr<const IdentityKey> KeyFromJwk(const json& jwk, std::string* error) {
  if (!jwk.is_object() || jwk.value("kty", "") != "RSA") {
    *error = "a key is not an RSA key";
    return nullptr;
  }
  // "use" and "alg" are optional in a JWK, so they are checked only when present.
  if (jwk.contains("use") && jwk["use"] != "sig") {
    *error = "a key is not a signing key";
    return nullptr;
  }
  if (jwk.contains("alg") && jwk["alg"] != "RS256") {
    *error = "a key is not for RS256";
    return nullptr;
  }
  std::optional<std::string> n = DecodeBase64Url(jwk.value("n", ""), 1024);
  std::optional<std::string> e = DecodeBase64Url(jwk.value("e", ""), 16);
  if (!n || !e || n->empty() || e->empty()) {
    *error = "a key's modulus or exponent is not base64url";
    return nullptr;
  }
  auto bytes = [](const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  BIGNUM* modulus = BN_bin2bn(bytes(*n), static_cast<int>(n->size()), nullptr);
  BIGNUM* exponent = BN_bin2bn(bytes(*e), static_cast<int>(e->size()), nullptr);
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  // Each step runs only if those before it worked. key starts as null, so an early failure leaves
  // it null, and the body handles a failure of the last step; the one test of key below covers
  // both.
  if (modulus && exponent && build && context &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, modulus) &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, exponent) &&
      (params = OSSL_PARAM_BLD_to_param(build)) && EVP_PKEY_fromdata_init(context) == 1 &&
      EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
    key = nullptr;
  // Reached on success and failure alike: these functions accept null, and a finished key does not
  // depend on the parameters freed here.
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  BN_free(modulus);
  BN_free(exponent);
  if (!key) {
    *error = "a key could not be read";
    return nullptr;
  }
  std::string kid =
      jwk.contains("kid") && jwk["kid"].is_string() ? jwk["kid"].get<std::string>() : std::string();
  return KeepKey(key, std::move(kid), error);
}

bool VerifySignature(EVP_PKEY* key, std::string_view signedPart, const std::string& signature) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return false;
  // Only 1 means a match: EVP_DigestVerify gives 0 for a wrong signature and may give a negative
  // value for other errors, which a plain truth test would accept.
  bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(
                context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1;
  EVP_MD_CTX_free(context);
  return ok;
}

// A JSON object from one base64url part of a token; none when either layer is malformed.
std::optional<json> DecodePart(std::string_view part) {
  std::optional<std::string> text = DecodeBase64Url(part, IdentityVerifier::kMaxTokenBytes);
  if (!text) return std::nullopt;
  json value = json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// A missing claim counts as success and leaves *out unchanged; a claim that is not a string or is
// over 512 bytes fails. A caller that needs the claim must test for empty text itself, as Verify
// does for "sub".
bool ShortString(const json& claims, const char* name, std::string* out) {
  auto found = claims.find(name);
  if (found == claims.end()) return true;
  if (!found->is_string() || found->get_ref<const std::string&>().size() > kMaxClaim) return false;
  *out = found->get<std::string>();
  return true;
}

}  // namespace

std::optional<std::string> DecodeBase64Url(std::string_view text, std::size_t maxOutput) {
  while (!text.empty() && text.back() == '=')
    text.remove_suffix(1);
  // One character left over from groups of four holds 6 bits, too few for a byte. The size test
  // ignores a partial group, so it only stops clearly oversized text before allocating: for 7
  // characters it counts 3 bytes where 5 come out. The exact test follows the loop.
  if (text.size() % 4 == 1 || text.size() / 4 * 3 > maxOutput) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = Base64UrlValue(c);
    if (value < 0) return std::nullopt;
    // Only the lowest `bits` bits still matter; older ones shift out at the top. "TQ" gives 19 and
    // 16, so buffer is 19 * 64 + 16 = 1232 with 12 bits; 1232 >> 4 is 77, 'M', and the 4 bits left
    // over are dropped.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  if (out.size() > maxOutput) return std::nullopt;
  return out;
}

std::string EncodeBase64Url(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3f]);
    }
  }
  // Fills the last bits up to six with zeros and adds no '=': for 'M' (77) the loop writes 'T',
  // and the 2 bits left give 'Q'.
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3f]);
  return out;
}

std::optional<IdentityKeys> ParseIdentityKeys(std::string_view text, std::string* error) {
  if (text.size() > kMaxKeysText) {
    *error = "the key text is larger than 256 KiB";
    return std::nullopt;
  }
  IdentityKeys keys;
  if (text.find("-----BEGIN") != std::string_view::npos) {
    // The BIO reads text in place without a copy, and the size test above keeps the cast to int in
    // range.
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (!bio) {
      *error = "out of memory";
      return std::nullopt;
    }
    while (keys.size() < kMaxKeys) {
      EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
      if (!key) break;
      // No key id is read from PEM, so it is empty and Verify may try such a key for any token.
      std::shared_ptr<const IdentityKey> kept = KeepKey(key, "", error);
      if (!kept) {
        BIO_free(bio);
        return std::nullopt;
      }
      keys.push_back(std::move(kept));
    }
    BIO_free(bio);
  } else {
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("keys") ||
        !document["keys"].is_array()) {
      *error = "the keys are neither PEM public keys nor a JWKS document";
      return std::nullopt;
    }
    for (const json& jwk : document["keys"]) {
      if (keys.size() == kMaxKeys) break;
      std::shared_ptr<const IdentityKey> kept = KeyFromJwk(jwk, error);
      // One unusable key, such as an elliptic curve one, refuses the whole document instead of
      // being skipped.
      if (!kept) return std::nullopt;
      keys.push_back(std::move(kept));
    }
  }
  if (keys.empty()) {
    *error = "no public key found";
    return std::nullopt;
  }
  return keys;
}

IdentityVerifier::IdentityVerifier(const std::vector<IdentityProviderSettings>& providers,
                                   std::int64_t leewaySeconds)
    : leeway_(leewaySeconds) {
  for (const IdentityProviderSettings& settings : providers) {
    std::string error;
    std::optional<IdentityKeys> keys = ParseIdentityKeys(settings.keys, &error);
    if (!keys || settings.name.empty() || settings.issuer.empty() || settings.audience.empty()) {
      // A bad provider is noted in problems_ and left out; the others still work.
      problems_.push_back("identity provider '" + settings.name +
                          "': " + (keys ? "needs a name, an issuer and an audience" : error));
      continue;
    }
    providers_[settings.name] =
        Provider{settings, std::make_shared<const IdentityKeys>(std::move(*keys)), std::nullopt};
  }
}

IdentityVerifier::~IdentityVerifier() = default;

std::optional<std::string> ReadIdentityKeyFile(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot open " + path;
    return std::nullopt;
  }
  // One byte more than the parser takes, so that a larger file is refused, not cut.
  std::string keys(kMaxKeysText + 1, '\0');
  file.read(keys.data(), static_cast<std::streamsize>(keys.size()));
  keys.resize(static_cast<std::size_t>(file.gcount()));
  return keys;
}

// Copies the pointer under the lock and lets the caller use the list without it. A reload swaps
// the provider's pointer, and the old list lives until its last user is done.
std::shared_ptr<const IdentityKeys> IdentityVerifier::KeysOf(const Provider& provider) const {
  std::lock_guard<std::mutex> lock(keysMutex_);
  return provider.keys;
}

bool IdentityVerifier::ReloadKeys(Provider& provider, std::int64_t now) const {
  if (provider.settings.keyFile.empty()) return false;
  {
    std::lock_guard<std::mutex> lock(keysMutex_);
    // Within kKeyReloadSeconds of the last attempt nothing is read, so a run of unknown key ids
    // costs one file read. If the clock went back, now is below lastRead and a read is allowed;
    // otherwise reloading would stay blocked until the clock caught up.
    if (provider.lastRead && now - *provider.lastRead < kKeyReloadSeconds &&
        now >= *provider.lastRead)
      return false;
    // Noted before the read, so a failed attempt counts too and a second thread arriving now does
    // not read the file as well. The lock ends here, so KeysOf need not wait for the disk.
    provider.lastRead = now;
  }
  std::string error;
  std::optional<std::string> text = ReadIdentityKeyFile(provider.settings.keyFile, &error);
  std::optional<IdentityKeys> keys = text ? ParseIdentityKeys(*text, &error) : std::nullopt;
  if (!keys) {
    Log::Warning("[Backend] identity provider '" + provider.settings.name +
                 "': its key file was not taken again (" + error + "); the old keys stay");
    return false;
  }
  Log::Info("[Backend] identity provider '" + provider.settings.name + "': read " +
            std::to_string(keys->size()) + " key(s) again from " + provider.settings.keyFile);
  std::lock_guard<std::mutex> lock(keysMutex_);
  provider.keys = std::make_shared<const IdentityKeys>(std::move(*keys));
  return true;
}

std::optional<IdentityClaims> IdentityVerifier::Verify(const std::string& providerName,
                                                       std::string_view token, std::int64_t now,
                                                       std::string* reason) const {
  auto refuse = [reason](const char* why) {
    *reason = why;
    return std::nullopt;
  };
  auto found = providers_.find(providerName);
  if (found == providers_.end()) return refuse("unknown provider");
  Provider& provider = found->second;
  if (token.size() > kMaxTokenBytes) return refuse("token too long");
  std::size_t first = token.find('.');
  // Without a first dot, second is npos as well, so one test covers both. Exactly two dots are
  // needed: in "aa.bbb.c" they are at 2 and 6, so the claims start at 3 and are 6 - 2 - 1 = 3
  // long.
  std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return refuse("not a signed JWT");
  std::optional<json> header = DecodePart(token.substr(0, first));
  std::optional<json> claims = DecodePart(token.substr(first + 1, second - first - 1));
  std::optional<std::string> signature = DecodeBase64Url(token.substr(second + 1), kMaxTokenBytes);
  if (!header || !claims || !signature) return refuse("malformed token");
  // Only RS256: a token never chooses a weaker check ("none", or HMAC with a public key).
  if (header->value("alg", "") != "RS256") return refuse("algorithm is not RS256");
  std::string kid = header->contains("kid") && (*header)["kid"].is_string()
                        ? (*header)["kid"].get<std::string>()
                        : std::string();
  // The signature covers the encoded text with its dot, not the decoded JSON, so it is checked on
  // the token as received.
  std::string_view signedPart = token.substr(0, second);
  auto verifiedBy = [&](const IdentityKeys& keys) {
    // A key id missing on either side rules no key out; the signature alone then decides.
    for (const auto& key : keys)
      if ((key->kid.empty() || kid.empty() || key->kid == kid) &&
          VerifySignature(key->key, signedPart, *signature))
        return true;
    return false;
  };
  std::shared_ptr<const IdentityKeys> keys = KeysOf(provider);
  bool verified = verifiedBy(*keys);
  // A key id the keys lack: the provider may have rotated its keys since they were read.
  if (!verified && !kid.empty() &&
      std::none_of(keys->begin(), keys->end(), [&](const auto& key) { return key->kid == kid; }) &&
      ReloadKeys(provider, now))
    verified = verifiedBy(*KeysOf(provider));
  if (!verified) return refuse("signature does not verify");

  // The claims, once the signature says the provider wrote them.
  if (claims->value("iss", "") != provider.settings.issuer) return refuse("wrong issuer");
  // "aud" may be one string or a list; in a list one matching entry is enough. A missing claim
  // becomes null and matches nothing.
  const json& audience = claims->contains("aud") ? (*claims)["aud"] : json();
  bool ours = audience.is_string() ? audience == provider.settings.audience : false;
  if (audience.is_array())
    for (const json& entry : audience)
      ours = ours || (entry.is_string() && entry == provider.settings.audience);
  if (!ours) return refuse("wrong audience");
  auto time = [&](const char* name) -> std::optional<std::int64_t> {
    if (!claims->contains(name) || !(*claims)[name].is_number()) return std::nullopt;
    // Clamped first: a hostile value out of the integer range must not reach the conversion.
    double value = std::clamp((*claims)[name].get<double>(), -1e15, 1e15);
    // The clamp also leaves room to add leeway_ below without overflow. A fraction is cut off.
    return static_cast<std::int64_t>(value);
  };
  std::optional<std::int64_t> expiry = time("exp");
  if (!expiry) return refuse("no expiry");
  // With a leeway of 60 and exp 1000, the token passes up to 1059 and is refused from 1060; an nbf
  // or iat of 1000 passes from 940 on.
  if (now >= *expiry + leeway_) return refuse("expired");
  if (std::optional<std::int64_t> notBefore = time("nbf"); notBefore && now + leeway_ < *notBefore)
    return refuse("not yet valid");
  if (std::optional<std::int64_t> issued = time("iat"); issued && now + leeway_ < *issued)
    return refuse("issued in the future");
  IdentityClaims result;
  if (!ShortString(*claims, "sub", &result.subject) || result.subject.empty())
    return refuse("no subject");
  // Both are optional; a missing one stays empty in the result.
  if (!ShortString(*claims, "name", &result.name) || !ShortString(*claims, "email", &result.email))
    return refuse("malformed name or email");
  return result;
}

}  // namespace tintaro::backend
