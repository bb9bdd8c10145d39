/*
 * Base64url and HMAC-SHA256 helpers over libsodium, and an HS256 token builder that joins them:
 * hs256_jwt serialises a fixed header and the claims as JSON, base64url-encodes each, and signs
 * the dotted pair with hmac_sha256. The decoder and the constant-time comparison serve the
 * verifying side, and TokenService builds its own tokens from the same pieces.
 */
#include "security/jwt.hpp"

#include <sodium.h>

namespace quoril {

std::string base64url_encode(std::string_view raw) {
  // sodium_base64_ENCODED_LEN counts the zero that sodium_bin2base64 writes at the end, so the
  // string starts one byte longer than the text: 3 bytes give 4 characters plus the zero.
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.pop_back();  // the terminating zero
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // Decoded data is never longer than its base64 text, so text.size() bytes are enough; len then
  // tells how many were written.
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()),
                                data.size());
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
  // Wipes the state so the key-derived HMAC pads do not linger on the stack.
  sodium_memzero(&state, sizeof state);
  return mac;
}

bool hmac_sha256_matches(std::string_view key, std::string_view data, std::string_view mac) {
  auto expected = hmac_sha256(key, data);
  // The size check comes first because sodium_memcmp compares equal lengths only, and a mac of the
  // wrong size cannot match anyway.
  return mac.size() == expected.size() &&
         sodium_memcmp(mac.data(), expected.data(), expected.size()) == 0;
}

std::string hs256_jwt(const nlohmann::json& claims, std::string_view secret) {
  const nlohmann::json header{{"alg", "HS256"}, {"typ", "JWT"}};
  auto signing_input = base64url_encode(header.dump()) + "." + base64url_encode(claims.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

}  // namespace quoril
