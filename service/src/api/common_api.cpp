#include "api/common_api.hpp"

#include <string>
#include <variant>

#include "api/api_error.hpp"
#include "api/fields.hpp"

namespace quoril {
namespace {

// Whether each channel is for a number that must be free or one that must be registered.
enum class Needs { FreeNumber, RegisteredNumber };

std::optional<Needs> channel_rule(const std::string& channel) {
  if (channel == "register" || channel == "change_account") {
    return Needs::FreeNumber;
  }
  if (channel == "forget_account") {
    return Needs::RegisteredNumber;
  }
  return std::nullopt;
}

nlohmann::json send_sms(const CommonServices& services, const ApiCall& call) {
  auto mobile = require_mobile(call.body);
  auto channel = require_string(call.body, "channel");
  auto rule = channel_rule(channel);
  if (!rule) {
    throw ApiError(400, "不支持的验证码类型：" + channel);
  }
  bool registered = services.accounts.user_by_mobile(mobile).has_value();
  if (*rule == Needs::FreeNumber && registered) {
    throw ApiError(400, channel == "register" ? "该手机号已注册" : "该手机号已被其他账号绑定");
  }
  if (*rule == Needs::RegisteredNumber && !registered) {
    throw ApiError(400, "该手机号未注册");
  }

  auto issued = services.sms_codes.issue(mobile, channel, call.address, call.now);
  if (auto* too_soon = std::get_if<SmsCodes::TooSoon>(&issued)) {
    throw ApiError(429,
                   "验证码发送过于频繁，请 " + std::to_string(too_soon->retry_after) + " 秒后再试");
  }
  if (auto* limit = std::get_if<SmsCodes::DailyLimit>(&issued)) {
    throw ApiError(429, limit->per_address ? "今日获取验证码次数过多，请明天再试"
                                           : "该手机号今日获取验证码次数已达上限，请明天再试");
  }
  const auto& code = std::get<std::string>(issued);
  if (services.mode == Mode::Development) {
    return {{"sms_code", code}};
  }
  // Stand-in for an SMS gateway: the code goes to the operator's log, not to the caller.
  services.log("sms: to " + mobile + " channel " + channel + " code " + code);
  return nlohmann::json::object();
}

}  // namespace

void register_common_api(Router& router, const CommonServices& services) {
  router.add("/api/v1/common/send-sms", Access::Public,
             [services](const ApiCall& call) { return send_sms(services, call); });
}

}  // namespace quoril
