/*
 * Declares the services that sign-in, registration and password reset share, and the function that
 * routes them.
 */
#pragma once

#include "auth/login_throttle.hpp"
#include "auth/sms_codes.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "security/keys.hpp"
#include "security/password.hpp"
#include "security/tokens.hpp"
#include "store/accounts.hpp"

namespace quoril {

// What sign-in, registration and password reset work with.
struct AuthServices {
  AccountStore& accounts;
  const ServiceKeys& keys;
  const PasswordHasher& passwords;
  const TokenService& tokens;
  SmsCodes& sms_codes;
  LoginThrottle& login_throttle;
  Hub& hub;
};

// Adds the login, register and forget routes. All three are public and costed as a password hash.
void register_auth_api(Router& router, const AuthServices& services);

}  // namespace quoril
