#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "security/tokens.hpp"
#include "store/accounts.hpp"

namespace quoril {

// The one check of an access token, shared by the HTTP API and the socket upgrade.
class Authenticator {
 public:
  Authenticator(const TokenService& tokens, AccountStore& accounts)
      : tokens_(tokens), accounts_(accounts) {}

  // The claims of a token that is genuine, unexpired, of an existing account and of that
  // account's current token generation (a password change revokes older tokens); else nothing.
  std::optional<TokenClaims> authenticate(std::string_view token, std::int64_t now) const;
  // The same check of an Authorization header's "Bearer <token>"; anything else is no token.
  std::optional<TokenClaims> authenticate_bearer(std::string_view authorization,
                                                 std::int64_t now) const;

 private:
  const TokenService& tokens_;
  AccountStore& accounts_;
};

}  // namespace quoril
