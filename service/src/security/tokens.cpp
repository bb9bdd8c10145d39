/*
 * Issues and checks the service's access tokens. The payload is
 * uid:generation:signed_in:issued:expires:nonce, base64url-encoded and followed by a dot and the
 * base64url HMAC-SHA256 of the payload, keyed with the secret's first 32 bytes. verify checks the
 * MAC before parsing any field, then rejects a token past its own expiry or past its session's
 * end. issue caps each expiry at the session end, so refresh, which keeps signed_in_at, cannot
 * stretch a session beyond session_lifetime.
 */
#include "security/tokens.hpp"

#include <sodium.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "security/jwt.hpp"
#include "security/random.hpp"

namespace quoril {
namespace {

std::optional<std::int64_t> take_number(std::string_view& text) {
  // Reads one decimal field up to the next colon or the end of text. text advances only when the
  // whole field parses, so "12x:3" fails.
  auto colon = text.find(':');
  auto part = text.substr(0, colon);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size()) {
    return std::nullopt;
  }
  // After the last field there is no colon and text becomes empty; a further take_number would
  // then fail on the empty part.
  text = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  return value;
}

}  // namespace

TokenService::TokenService(std::string secret, std::chrono::seconds ttl,
                           std::chrono::seconds refresh_window,
                           std::chrono::seconds session_lifetime)
    : secret_(std::move(secret)),
      ttl_(ttl),
      refresh_window_(refresh_window),
      session_lifetime_(session_lifetime) {
  if (secret_.size() < crypto_auth_hmacsha256_KEYBYTES) {
    throw std::invalid_argument("token secret too short");
  }
}

std::string_view TokenService::signing_key() const {
  // Tokens have always been signed under the secret's first 32 bytes: a longer stored secret
  // must keep verifying the tokens already handed out.
  return std::string_view(secret_).substr(0, crypto_auth_hmacsha256_KEYBYTES);
}

std::string TokenService::issue(std::int64_t uid, std::int64_t generation,
                                std::int64_t signed_in_at, std::int64_t now) const {
  // With ttl 3600 and a lifetime of 86400, signed in at 1000 and now 85000: min(3600, 87400 −
  // 85000) = 2400, so the token expires at 87400, the session end.
  auto expires = now + expires_in(signed_in_at, now);
  // The nonce makes two tokens issued in the same second distinct.
  auto payload = std::to_string(uid) + ":" + std::to_string(generation) + ":" +
                 std::to_string(signed_in_at) + ":" + std::to_string(now) + ":" +
                 std::to_string(expires) + ":" + random_hex(8);
  return base64url_encode(payload) + "." + base64url_encode(hmac_sha256(signing_key(), payload));
}

std::optional<TokenClaims> TokenService::verify(std::string_view token, std::int64_t now) const {
  auto dot = token.find('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  auto payload = base64url_decode(token.substr(0, dot));
  auto mac = base64url_decode(token.substr(dot + 1));
  // The MAC covers the decoded payload and is checked before parsing, so no field of an unsigned
  // payload is read. Any text after the fifth field, such as the nonce, is not parsed.
  if (!payload || !mac || !hmac_sha256_matches(signing_key(), *payload, *mac)) {
    return std::nullopt;
  }
  std::string_view rest = *payload;
  auto uid = take_number(rest);
  auto generation = take_number(rest);
  auto signed_in = take_number(rest);
  auto issued = take_number(rest);
  auto expires = take_number(rest);
  // Both limits are exclusive: at now == expires the token is already refused.
  if (!uid || !generation || !signed_in || !issued || !expires || *uid <= 0 || now >= *expires ||
      now >= session_end(*signed_in)) {
    return std::nullopt;
  }
  return TokenClaims{*uid, *generation, *signed_in, *issued, *expires};
}

bool TokenService::needs_refresh(const TokenClaims& claims, std::int64_t now) const {
  // With a 300-second window and expires_at 5000, now 4750 leaves 250, so a refresh is due. It is
  // not due when expires_at already equals the session end, since a reissue could not last longer.
  return claims.expires_at - now <= refresh_window_.count() &&
         claims.expires_at < session_end(claims.signed_in_at);
}

}  // namespace quoril
