/*
 * Turns the sign-in throttle into HTTP refusals and guards password confirmation with it.
 * refuse_if_locked throws 429 with the wait. check_current_password checks the lock before
 * decrypting and verifying, then records the outcome. token_reply builds the bearer-token JSON.
 */
#include "auth/password_check.hpp"

#include "api_error.hpp"

namespace quoril {

void refuse_if_locked(LoginThrottle& throttle, const std::string& mobile,
                      const std::string& address, std::int64_t now) {
  if (auto wait = throttle.locked_for(mobile, address, now)) {
    throw ApiError(429, "登录失败次数过多，请 " +
                            (*wait < 60 ? std::to_string(*wait) + " 秒"
                                        : std::to_string((*wait + 59) / 60) + " 分钟") +
                            "后再试");
  }
}

void check_current_password(const PasswordCheck& check, const User& user,
                            const std::string& encrypted, const std::string& address,
                            std::int64_t now) {
  refuse_if_locked(check.throttle, user.mobile, address, now);
  // As at sign-in, an undecryptable block and a wrong password get the same answer after the
  // same work.
  auto password = check.keys.decrypt(encrypted);
  bool ok = false;
  if (password && !password->empty()) {
    ok = check.passwords.verify(user.password_hash, *password);
  } else {
    check.passwords.verify_nothing(password.value_or(""));
  }
  if (!ok) {
    // The failure is recorded before throwing, so each wrong password advances the pair, address
    // and mobile counters alike.
    check.throttle.record_failure(user.mobile, address, now);
    throw ApiError(400, "登录密码不正确");
  }
  check.throttle.record_success(user.mobile, address, now);
}

nlohmann::json token_reply(const TokenService& tokens, const User& user, std::int64_t now) {
  return {{"type", "Bearer"},
          {"access_token", tokens.sign_in(user.id, user.token_generation, now)},
          {"expires_in", tokens.expires_in(now, now)}};
}

}  // namespace quoril
