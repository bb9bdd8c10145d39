#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

struct TokenClaims {
  std::int64_t uid = 0;
  std::int64_t issued_at = 0;   // Unix seconds
  std::int64_t expires_at = 0;  // Unix seconds
};

// Stateless access tokens signed with HMAC-SHA256. Times are passed in so the rules are
// testable with any clock. A reissued token does not revoke the old one, which stays valid
// until its own expiry; concurrent requests still carrying it keep working.
class TokenService {
 public:
  TokenService(std::string secret, std::chrono::seconds ttl, std::chrono::seconds refresh_window);

  std::string issue(std::int64_t uid, std::int64_t now) const;
  std::optional<TokenClaims> verify(std::string_view token, std::int64_t now) const;
  bool needs_refresh(const TokenClaims& claims, std::int64_t now) const;
  std::int64_t ttl_seconds() const { return ttl_.count(); }

 private:
  std::string sign(std::string_view payload) const;

  std::string secret_;
  std::chrono::seconds ttl_;
  std::chrono::seconds refresh_window_;
};

}  // namespace quoril
