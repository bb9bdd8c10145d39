#include "api/auth_api.hpp"

#include "api/api_error.hpp"
#include "api/fields.hpp"

namespace quoril {
namespace {

// One message for an unknown mobile and a wrong password, so sign-in reveals no accounts.
constexpr const char* kWrongCredentials = "手机号或密码不正确";
constexpr const char* kBadCode = "验证码不正确或已过期";
constexpr std::size_t kMaxNickname = 30;

nlohmann::json token_reply(const AuthServices& auth, const User& user, std::int64_t now) {
  return {{"type", "Bearer"},
          {"access_token", auth.tokens.sign_in(user.id, user.token_generation, now)},
          {"expires_in", auth.tokens.expires_in(now, now)}};
}

std::string require_nickname(const nlohmann::json& body) {
  auto nickname = require_string(body, "nickname");
  auto first = nickname.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    throw ApiError(400, "昵称不能为空");
  }
  nickname = nickname.substr(first, nickname.find_last_not_of(" \t\r\n") - first + 1);
  std::size_t characters = 0;
  for (unsigned char c : nickname) {
    characters += (c & 0xC0) != 0x80;
  }
  if (characters > kMaxNickname) {
    throw ApiError(400, "昵称不能超过 30 个字符");
  }
  return nickname;
}

nlohmann::json login(const AuthServices& auth, const ApiCall& call) {
  auto mobile = require_mobile(call.body);
  auto password = require_password(call.body, auth.keys);
  if (auto wait = auth.login_throttle.locked_for(mobile, call.now)) {
    throw ApiError(429,
                   "登录失败次数过多，请 " + std::to_string((*wait + 59) / 60) + " 分钟后再试");
  }
  auto user = auth.accounts.user_by_mobile(mobile);
  bool ok = false;
  if (user) {
    ok = auth.passwords.verify(user->password_hash, password);
  } else {
    auth.passwords.verify_nothing(password);
  }
  if (!ok) {
    auth.login_throttle.record_failure(mobile, call.now);
    throw ApiError(400, kWrongCredentials);
  }
  auth.login_throttle.record_success(mobile);
  return token_reply(auth, *user, call.now);
}

nlohmann::json register_account(const AuthServices& auth, const ApiCall& call) {
  auto nickname = require_nickname(call.body);
  auto mobile = require_mobile(call.body);
  auto password = require_new_password(call.body, auth.keys);
  auto code = require_string(call.body, "sms_code");
  if (auth.accounts.user_by_mobile(mobile)) {
    throw ApiError(400, "该手机号已注册");
  }
  if (!auth.sms_codes.consume(mobile, "register", code, call.now)) {
    throw ApiError(400, kBadCode);
  }
  auto uid = auth.accounts.create_user(
      NewUser{mobile, nickname, auth.passwords.hash(password), false}, call.now);
  auto user = uid ? auth.accounts.user_by_id(*uid) : std::nullopt;
  if (!user) {
    throw ApiError(400, "该手机号已注册");
  }
  return token_reply(auth, *user, call.now);
}

nlohmann::json forget(const AuthServices& auth, const ApiCall& call) {
  auto mobile = require_mobile(call.body);
  auto password = require_new_password(call.body, auth.keys);
  auto code = require_string(call.body, "sms_code");
  if (!auth.sms_codes.consume(mobile, "forget_account", code, call.now)) {
    throw ApiError(400, kBadCode);
  }
  auto user = auth.accounts.user_by_mobile(mobile);
  if (!user) {
    throw ApiError(400, "该手机号未注册");
  }
  // The new password revokes every token of the account, and the sockets opened with them.
  auth.accounts.set_password_hash(user->id, auth.passwords.hash(password), call.now);
  auth.hub.disconnect_user(user->id);
  auth.login_throttle.record_success(mobile);
  return nlohmann::json::object();
}

}  // namespace

void register_auth_api(Router& router, const AuthServices& services) {
  router.add("/api/v1/auth/login", Access::Public,
             [services](const ApiCall& call) { return login(services, call); });
  router.add("/api/v1/auth/register", Access::Public,
             [services](const ApiCall& call) { return register_account(services, call); });
  router.add("/api/v1/auth/forget", Access::Public,
             [services](const ApiCall& call) { return forget(services, call); });
}

}  // namespace quoril
