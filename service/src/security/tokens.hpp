#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

struct TokenClaims {
  std::int64_t uid = 0;
  std::int64_t generation = 0;    // the account's token generation when signed in
  std::int64_t signed_in_at = 0;  // Unix seconds of the sign-in the token descends from
  std::int64_t issued_at = 0;     // Unix seconds
  std::int64_t expires_at = 0;    // Unix seconds
};

// Access tokens signed with HMAC-SHA256. Times are passed in so the rules are testable with
// any clock. A reissued token does not revoke the old one, which stays valid until its own
// expiry, so concurrent requests still carrying it keep working; revoking every token of an
// account is done by raising the account's generation (see Authenticator). Reissues keep the
// original sign-in time and never reach past `session_lifetime` after it: a stolen token
// cannot be kept alive forever by refreshing it.
class TokenService {
 public:
  TokenService(std::string secret, std::chrono::seconds ttl, std::chrono::seconds refresh_window,
               std::chrono::seconds session_lifetime);

  std::string issue(std::int64_t uid, std::int64_t generation, std::int64_t signed_in_at,
                    std::int64_t now) const;
  // A fresh sign-in.
  std::string sign_in(std::int64_t uid, std::int64_t generation, std::int64_t now) const {
    return issue(uid, generation, now, now);
  }
  std::optional<TokenClaims> verify(std::string_view token, std::int64_t now) const;
  // True in the last part of the token's life, unless its session cannot be extended further.
  bool needs_refresh(const TokenClaims& claims, std::int64_t now) const;
  std::string refresh(const TokenClaims& claims, std::int64_t now) const {
    return issue(claims.uid, claims.generation, claims.signed_in_at, now);
  }
  // Seconds a token issued now, for a session begun at `signed_in_at`, stays valid.
  std::int64_t expires_in(std::int64_t signed_in_at, std::int64_t now) const {
    return std::min(ttl_.count(), session_end(signed_in_at) - now);
  }

 private:
  std::string_view signing_key() const;
  std::int64_t session_end(std::int64_t signed_in_at) const {
    return signed_in_at + session_lifetime_.count();
  }

  std::string secret_;
  std::chrono::seconds ttl_;
  std::chrono::seconds refresh_window_;
  std::chrono::seconds session_lifetime_;
};

}  // namespace quoril
