#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// JSON Web Tokens signed with HMAC-SHA256 (HS256), and the two pieces they are made of, which
// the service's own session tokens use as well.

// Base64url without padding, as tokens carry it.
std::string base64url_encode(std::string_view raw);
// Nothing when `text` is not base64url without padding.
std::optional<std::string> base64url_decode(std::string_view text);

// The 32-byte HMAC-SHA256 of `data` under `key` (of any length).
std::string hmac_sha256(std::string_view key, std::string_view data);
// Whether `mac` is that HMAC, compared in constant time.
bool hmac_sha256_matches(std::string_view key, std::string_view data, std::string_view mac);

// header.claims.signature, each base64url, with the header {"alg":"HS256","typ":"JWT"}.
std::string hs256_jwt(const nlohmann::json& claims, std::string_view secret);

}  // namespace quoril
