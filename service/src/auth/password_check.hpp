#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "auth/login_throttle.hpp"
#include "security/keys.hpp"
#include "security/password.hpp"
#include "security/tokens.hpp"
#include "store/accounts.hpp"

namespace quoril {

// Refuses with 429 while sign-in of `mobile` from `address` is held back by failed attempts.
void refuse_if_locked(LoginThrottle& throttle, const std::string& mobile,
                      const std::string& address, std::int64_t now);

// What checking a signed-in user's current password needs.
struct PasswordCheck {
  const ServiceKeys& keys;
  const PasswordHasher& passwords;
  LoginThrottle& throttle;
};

// Confirms a change with the account's current password, as the client sent it encrypted,
// from `address`. It goes through the sign-in throttle of the account's number: a stolen
// session cannot be used to guess the password faster than signing in would. A wrong password
// answers 400 and counts as a failed sign-in.
void check_current_password(const PasswordCheck& check, const User& user,
                            const std::string& encrypted, const std::string& address,
                            std::int64_t now);

// The reply that hands a client a fresh sign-in.
nlohmann::json token_reply(const TokenService& tokens, const User& user, std::int64_t now);

}  // namespace quoril
