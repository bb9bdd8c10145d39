#pragma once

#include "auth/password_check.hpp"
#include "auth/sms_codes.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"

namespace quoril {

// What the signed-in user's password, mobile number and e-mail changes work with.
struct AccountSecurityServices {
  AccountStore& accounts;
  PasswordCheck password_check;
  const TokenService& tokens;
  SmsCodes& sms_codes;
  SmsCodes& email_codes;
  Hub& hub;
};

void register_account_security_api(Router& router, const AccountSecurityServices& services);

}  // namespace quoril
