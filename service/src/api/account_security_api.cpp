#include "api/account_security_api.hpp"

#include "api/profile_fields.hpp"
#include "api_error.hpp"
#include "http/fields.hpp"

namespace quoril {
namespace {

constexpr const char* kBadCode = "验证码不正确或已过期";

// A new password revokes every token of the account and closes their sockets; the session that
// made the change gets a fresh token in the reply and stays signed in.
nlohmann::json password_update(const AccountSecurityServices& services, const ApiCall& call) {
  auto user = require_account(services.accounts, call.uid);
  auto encrypted = require_encrypted(call.body, "new_password");
  check_current_password(services.password_check, user,
                         require_encrypted(call.body, "old_password"), call.address, call.now);
  auto password = decrypt_new_password(services.password_check.keys, encrypted);
  services.accounts.set_password_hash(user.id, services.password_check.passwords.hash(password),
                                      call.now);
  services.hub.disconnect_user(user.id);
  return token_reply(services.tokens, require_account(services.accounts, user.id), call.now);
}

nlohmann::json mobile_update(const AccountSecurityServices& services, const ApiCall& call) {
  auto user = require_account(services.accounts, call.uid);
  auto mobile = require_mobile(call.body);
  auto code = require_string(call.body, "sms_code");
  check_current_password(services.password_check, user, require_encrypted(call.body, "password"),
                         call.address, call.now);
  if (mobile == user.mobile) {
    throw ApiError(400, "新手机号与当前手机号相同");
  }
  // The code was sent to the new number, which proves the user holds it. It is checked first:
  // no code is ever made for a number another account holds, so whoever asks about such a
  // number learns no more than that his code is wrong.
  if (!services.sms_codes.consume(mobile, "change_account", code, call.now)) {
    throw ApiError(400, kBadCode);
  }
  if (!services.accounts.set_mobile(user.id, mobile, call.now)) {
    throw ApiError(400, "该手机号已被其他账号绑定");
  }
  return nlohmann::json::object();
}

nlohmann::json email_update(const AccountSecurityServices& services, const ApiCall& call) {
  auto user = require_account(services.accounts, call.uid);
  auto email = require_email(call.body);
  auto code = require_string(call.body, "code");
  check_current_password(services.password_check, user, require_encrypted(call.body, "password"),
                         call.address, call.now);
  if (email == user.email) {
    throw ApiError(400, "新邮箱与当前邮箱相同");
  }
  // As for numbers: the code first, so a bound address tells nothing to whoever has no code.
  if (!services.email_codes.consume(email, "change_email", code, call.now)) {
    throw ApiError(400, kBadCode);
  }
  if (!services.accounts.set_email(user.id, email, call.now)) {
    throw ApiError(400, "该邮箱已被其他账号绑定");
  }
  return nlohmann::json::object();
}

}  // namespace

void register_account_security_api(Router& router, const AccountSecurityServices& services) {
  router.add(
      "/api/v1/user/password-update", Access::SignedIn,
      [services](const ApiCall& call) { return password_update(services, call); },
      Cost::PasswordHash);
  router.add(
      "/api/v1/user/mobile-update", Access::SignedIn,
      [services](const ApiCall& call) { return mobile_update(services, call); },
      Cost::PasswordHash);
  router.add(
      "/api/v1/user/email-update", Access::SignedIn,
      [services](const ApiCall& call) { return email_update(services, call); }, Cost::PasswordHash);
}

}  // namespace quoril
