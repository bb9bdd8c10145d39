/*
 * Checks access tokens in two steps. TokenService verifies the token itself. The account must then
 * still exist and carry the same token generation as the claims. authenticate_bearer only strips
 * the scheme prefix and delegates to authenticate.
 */
#include "auth/authenticator.hpp"

namespace quoril {

std::optional<TokenClaims> Authenticator::authenticate(std::string_view token,
                                                       std::int64_t now) const {
  auto claims = tokens_.verify(token, now);
  if (!claims) {
    return std::nullopt;
  }
  auto user = accounts_.user_by_id(claims->uid);
  // A deleted account or a bumped generation turns an otherwise valid token away.
  if (!user || user->token_generation != claims->generation) {
    return std::nullopt;
  }
  return claims;
}

std::optional<TokenClaims> Authenticator::authenticate_bearer(std::string_view authorization,
                                                              std::int64_t now) const {
  constexpr std::string_view kBearer = "Bearer ";
  // The prefix match is exact and case-sensitive, space included, so "bearer abc" or a bare token
  // counts as no token.
  if (authorization.substr(0, kBearer.size()) != kBearer) {
    return std::nullopt;
  }
  return authenticate(authorization.substr(kBearer.size()), now);
}

}  // namespace quoril
