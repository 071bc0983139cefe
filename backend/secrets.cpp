/*
 * Wraps libsodium for password hashing, random hex, SHA-256 and a hex format check. A
 * PasswordHasher fixes its argon2id cost on construction; Hash stores that cost and a fresh salt
 * in its output, and Verify reads both back from there. The constructor also prepares the dummy
 * hash that VerifyDummy checks against.
 */
#include "secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace tintaro::backend {
namespace {

void InitSodium() {
  // sodium_init is safe to call repeatedly and from several threads.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

PasswordHasher::PasswordHasher(HashCost cost) {
  InitSodium();
  if (cost == HashCost::Production) {
    opsLimit_ = 2;
    memLimit_ = 19u * 1024u * 1024u;
  } else {
    opsLimit_ = crypto_pwhash_OPSLIMIT_MIN;
    memLimit_ = crypto_pwhash_MEMLIMIT_MIN;
  }
  // Must come after the limits are set, since Hash reads them; checking the dummy then costs as
  // much as checking a real hash made here.
  dummy_ = Hash(RandomHex(16));
}

std::string PasswordHasher::Hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit_, memLimit_,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return out;
}

bool PasswordHasher::Verify(const std::string& encoded, std::string_view password) const {
  // Counted before the empty check, so a call with an empty hash counts too.
  ++verifications_;
  if (encoded.empty()) return false;
  return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::VerifyDummy(std::string_view password) const {
  Verify(dummy_, password);
}

std::string RandomHex(std::size_t bytes) {
  InitSodium();
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a terminating zero: 4 bytes need 9 characters, and pop_back leaves
  // 8.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  hex.pop_back();
  sodium_memzero(raw.data(), raw.size());
  return hex;
}

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool IsHex(std::string_view text, std::size_t minBytes, std::size_t maxBytes) {
  // With both limits at 16, only a text of 32 digits passes.
  if (text.size() % 2 != 0 || text.size() < minBytes * 2 || text.size() > maxBytes * 2)
    return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace tintaro::backend
