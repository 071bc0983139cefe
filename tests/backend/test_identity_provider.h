// A sign-in provider for tests: an RSA key of its own that signs OpenID Connect identity tokens,
// and its public half as a JWKS document or PEM, for the backend's provider settings.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "identity_token.h"

namespace tintaro::testing {

class TestIdentityProvider {
 public:
  static constexpr const char* kIssuer = "https://id.test.invalid";
  static constexpr const char* kAudience = "tintaro-test-client";

  // `kid`: the key id the tokens and the JWKS carry.
  explicit TestIdentityProvider(std::string kid = "test-key");
  ~TestIdentityProvider();

  std::string Jwks() const;
  std::string Pem() const;
  // The backend setting of provider `name` with this provider's issuer, audience and JWKS.
  backend::IdentityProviderSettings Settings(const std::string& name) const;

  // Claims of a valid token for `subject` at `now`, valid for an hour.
  static nlohmann::json Claims(const std::string& subject, std::int64_t now);
  // A signed JWT of `claims` (RS256 with this key); `header` members replace the default ones.
  std::string Sign(const nlohmann::json& claims, const nlohmann::json& header = {}) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
  std::string kid_;
};

}  // namespace tintaro::testing
