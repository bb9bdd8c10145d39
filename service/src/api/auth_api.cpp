#include "api/auth_api.hpp"

#include "api_error.hpp"
#include "auth/password_check.hpp"
#include "http/fields.hpp"

namespace quoril {
namespace {

// One message for every credential failure, so sign-in reveals neither accounts nor whether a
// password block decrypted.
constexpr const char* kWrongCredentials = "手机号或密码不正确";
constexpr const char* kBadCode = "验证码不正确或已过期";

nlohmann::json login(const AuthServices& auth, const ApiCall& call) {
  auto mobile = require_mobile(call.body);
  auto encrypted = require_encrypted(call.body);
  refuse_if_locked(auth.login_throttle, mobile, call.address, call.now);
  // Whatever is wrong (ciphertext, padding, account, password) gets one answer after the same
  // work and counts as a failed attempt: telling a bad padding from a wrong password would let
  // anyone decrypt a captured password one query at a time.
  auto password = auth.keys.decrypt(encrypted);
  auto user = password && !password->empty() ? auth.accounts.user_by_mobile(mobile) : std::nullopt;
  bool ok = false;
  if (user) {
    ok = auth.passwords.verify(user->password_hash, *password);
  } else {
    auth.passwords.verify_nothing(password.value_or(""));
  }
  if (!ok) {
    auth.login_throttle.record_failure(mobile, call.address, call.now);
    throw ApiError(400, kWrongCredentials);
  }
  auth.login_throttle.record_success(mobile, call.address, call.now);
  return token_reply(auth.tokens, *user, call.now);
}

// The chosen password, read only once the code matched, and any complaint about it (cannot
// be decrypted, too short) costs one of the code's guesses: otherwise these endpoints would
// tell anyone whether a ciphertext decrypts, as often as they ask.
std::string password_with_code(const AuthServices& auth, const ApiCall& call,
                               const std::string& mobile, const char* channel) {
  auto encrypted = require_encrypted(call.body);
  auto code = require_string(call.body, "sms_code");
  std::string password;
  std::optional<ApiError> refusal;
  bool accepted = auth.sms_codes.consume(mobile, channel, code, call.now, [&] {
    try {
      password = decrypt_new_password(auth.keys, encrypted);
      return true;
    } catch (const ApiError& error) {
      refusal = error;
      return false;
    }
  });
  if (refusal) {
    throw *refusal;
  }
  if (!accepted) {
    throw ApiError(400, kBadCode);
  }
  return password;
}

nlohmann::json register_account(const AuthServices& auth, const ApiCall& call) {
  auto nickname = require_nickname(call.body);
  auto mobile = require_mobile(call.body);
  // The code first: only someone holding the number learns that it is taken (no code is ever
  // made for a registered number, common_api.cpp).
  auto password = password_with_code(auth, call, mobile, "register");
  auto uid =
      auth.accounts.create_user(NewUser{mobile, nickname, auth.passwords.hash(password)}, call.now);
  auto user = uid ? auth.accounts.user_by_id(*uid) : std::nullopt;
  if (!user) {
    throw ApiError(400, "该手机号已注册");
  }
  return token_reply(auth.tokens, *user, call.now);
}

nlohmann::json forget(const AuthServices& auth, const ApiCall& call) {
  auto mobile = require_mobile(call.body);
  auto password = password_with_code(auth, call, mobile, "forget_account");
  auto user = auth.accounts.user_by_mobile(mobile);
  if (!user) {
    throw ApiError(400, "该手机号未注册");
  }
  // The new password revokes every token of the account, and the sockets opened with them.
  auth.accounts.set_password_hash(user->id, auth.passwords.hash(password), call.now);
  auth.hub.disconnect_user(user->id);
  auth.login_throttle.record_success(mobile, call.address, call.now);
  return nlohmann::json::object();
}

}  // namespace

void register_auth_api(Router& router, const AuthServices& services) {
  router.add(
      "/api/v1/auth/login", Access::Public,
      [services](const ApiCall& call) { return login(services, call); }, Cost::PasswordHash);
  router.add(
      "/api/v1/auth/register", Access::Public,
      [services](const ApiCall& call) { return register_account(services, call); },
      Cost::PasswordHash);
  router.add(
      "/api/v1/auth/forget", Access::Public,
      [services](const ApiCall& call) { return forget(services, call); }, Cost::PasswordHash);
}

}  // namespace quoril
