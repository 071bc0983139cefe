/*
 * Makes an RSA key pair in memory, signs identity tokens with it as RS256 JWTs and publishes its
 * public half as JWKS or PEM. The constructor makes the key and the other methods read that same
 * key, so a token verifies against the documents of the instance that signed it and not against
 * those of another. Settings goes to the backend, while Claims gives a token body that a test can
 * change before Sign. Sign checks no claim, so an expired or misaddressed token is signed like a
 * good one.
 */
#include "test_identity_provider.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace tintaro::testing {

// Owns the OpenSSL key. The pointer may still be null when the constructor throws, which
// EVP_PKEY_free accepts.
struct TestIdentityProvider::Key {
  EVP_PKEY* key = nullptr;
  ~Key() { EVP_PKEY_free(key); }
};

namespace {

// Gives one part of the public key as a JWK needs it: unsigned big-endian bytes without leading
// zeros, in base64url. The usual exponent 65537 is the bytes 01 00 01 and becomes "AQAB". OpenSSL
// allocates the number because the pointer starts null, so it is freed here.
std::string BigNumber(EVP_PKEY* key, const char* name) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1) throw std::runtime_error("no key part");
  std::string bytes(static_cast<std::size_t>(BN_num_bytes(number)), '\0');
  BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(number);
  return backend::EncodeBase64Url(bytes);
}

}  // namespace

TestIdentityProvider::TestIdentityProvider(std::string kid)
    : key_(std::make_unique<Key>()), kid_(std::move(kid)) {
  key_->key = EVP_RSA_gen(2048);
  if (!key_->key) throw std::runtime_error("cannot make an RSA key");
}

// Defaulted here because unique_ptr can delete a Key only where the type is complete, and the
// header merely declares it.
TestIdentityProvider::~TestIdentityProvider() = default;

std::string TestIdentityProvider::Jwks() const {
  nlohmann::json jwk = {{"kty", "RSA"},
                        {"use", "sig"},
                        {"alg", "RS256"},
                        {"kid", kid_},
                        {"n", BigNumber(key_->key, OSSL_PKEY_PARAM_RSA_N)},
                        {"e", BigNumber(key_->key, OSSL_PKEY_PARAM_RSA_E)}};
  return nlohmann::json{{"keys", nlohmann::json::array({jwk})}}.dump();
}

std::string TestIdentityProvider::Pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key_->key);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // `data` points into the BIO's own buffer, so the text must be copied before BIO_free.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

backend::IdentityProviderSettings TestIdentityProvider::Settings(const std::string& name) const {
  return {name, kIssuer, kAudience, Jwks(), {}};
}

nlohmann::json TestIdentityProvider::Claims(const std::string& subject, std::int64_t now) {
  return {{"iss", kIssuer},
          {"aud", kAudience},
          {"sub", subject},
          {"iat", now},
          {"exp", now + 3600},
          {"name", "Ann Lee"},
          {"email", "ann.lee@example.com"}};
}

std::string TestIdentityProvider::Sign(const nlohmann::json& claims,
                                       const nlohmann::json& header) const {
  nlohmann::json head = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", kid_}};
  // The default header is a null json, on which update would throw. Given members replace single
  // entries: {"kid": "x"} changes the key id and keeps alg and typ. The signature is RSA with
  // SHA-256 whatever alg says.
  if (header.is_object()) head.update(header);
  std::string signedPart =
      backend::EncodeBase64Url(head.dump()) + "." + backend::EncodeBase64Url(claims.dump());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string signature;
  // The call with a null buffer only reports the largest signature size, 256 bytes for this key.
  // The second call signs and sets the true length, to which the string is then cut.
  if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->key) == 1 &&
      EVP_DigestSign(context, nullptr, &length,
                     reinterpret_cast<const unsigned char*>(signedPart.data()),
                     signedPart.size()) == 1) {
    signature.resize(length);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size());
    signature.resize(length);
  }
  EVP_MD_CTX_free(context);
  return signedPart + "." + backend::EncodeBase64Url(signature);
}

}  // namespace tintaro::testing
