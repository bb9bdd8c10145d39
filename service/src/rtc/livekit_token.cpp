#include "rtc/livekit_token.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace quoril {
namespace {

std::string base64url(const std::string& raw) {
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.pop_back();  // the terminating zero
  return out;
}

std::string hmac_sha256(const std::string& key, const std::string& data) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()),
                                data.size());
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
  sodium_memzero(&state, sizeof state);
  return mac;
}

}  // namespace

std::string livekit_access_token(const std::string& api_key, const std::string& api_secret,
                                 const RoomGrant& grant, std::int64_t now,
                                 std::chrono::seconds ttl) {
  const nlohmann::json header{{"alg", "HS256"}, {"typ", "JWT"}};
  const nlohmann::json claims{{"iss", api_key},
                              {"sub", grant.identity},
                              {"name", grant.name},
                              {"nbf", now},
                              {"exp", now + ttl.count()},
                              {"video",
                               {{"room", grant.room},
                                {"roomJoin", true},
                                {"canPublish", true},
                                {"canSubscribe", true},
                                {"canPublishData", true}}}};
  auto signing_input = base64url(header.dump()) + "." + base64url(claims.dump());
  return signing_input + "." + base64url(hmac_sha256(api_secret, signing_input));
}

}  // namespace quoril
