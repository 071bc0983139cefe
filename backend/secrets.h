// Password hashing (argon2id) and the random secrets of the backend: session tokens and player
// ids. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintaro::backend {

enum class HashCost {
  // argon2id at m = 19 MiB, t = 2, p = 1: the floor for a deployed server.
  Production,
  // The library's minimum, about 0.05 ms: only for test runs, never for real accounts.
  LightForTestsOnly,
};

class PasswordHasher {
 public:
  explicit PasswordHasher(HashCost cost);

  // The encoded argon2id string (algorithm, cost, salt and hash), or empty when out of memory.
  std::string Hash(std::string_view password) const;
  // Constant-time check of `password` against an encoded hash.
  bool Verify(const std::string& encoded, std::string_view password) const;
  // Runs a verification against a hash of no account, so an unknown email costs the same time.
  void VerifyDummy(std::string_view password) const;
  // How many verifications ran; lets tests show that throttled attempts never reach the hasher.
  std::uint64_t Verifications() const { return verifications_.load(); }

 private:
  unsigned long long opsLimit_;
  std::size_t memLimit_;
  std::string dummy_;
  mutable std::atomic<std::uint64_t> verifications_{0};
};

// `bytes` random bytes as lower-case hex.
std::string RandomHex(std::size_t bytes);
// SHA-256 of `data`, lower-case hex.
std::string Sha256Hex(std::string_view data);
// Whether `text` is `bytes` bytes of hex (either case).
bool IsHex(std::string_view text, std::size_t minBytes, std::size_t maxBytes);

}  // namespace tintaro::backend
