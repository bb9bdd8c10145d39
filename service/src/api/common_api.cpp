#include "api/common_api.hpp"

#include <string>
#include <variant>

#include "api/profile_fields.hpp"
#include "api_error.hpp"
#include "http/fields.hpp"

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

void refuse_unissued(
    const std::variant<std::string, SmsCodes::TooSoon, SmsCodes::DailyLimit>& issued,
    const char* per_target) {
  if (const auto* too_soon = std::get_if<SmsCodes::TooSoon>(&issued)) {
    throw ApiError(429,
                   "验证码发送过于频繁，请 " + std::to_string(too_soon->retry_after) + " 秒后再试");
  }
  if (const auto* limit = std::get_if<SmsCodes::DailyLimit>(&issued)) {
    throw ApiError(429, limit->per_address ? "今日获取验证码次数过多，请明天再试" : per_target);
  }
}

// What the owner of a number gets instead of a code when someone asks for one that does not
// fit it: registering a number that already has an account, binding one to another account.
std::string notice_for(const std::string& channel) {
  if (channel == "register") {
    return "有人尝试用本手机号注册 Quoril IM，但本号码已有账号。如忘记密码，请在登录页选择"
           "“忘记密码”；如非本人操作，请忽略本短信。";
  }
  return "有人尝试将本手机号绑定到另一个 Quoril IM 账号，但本号码已有账号，未作更改。如非本人"
         "操作，请忽略本短信。";
}

// In production a number that does not fit the channel gets the very answer, after the very
// limits, of one that does: otherwise this endpoint would tell anyone which numbers have
// accounts. Its code is never made; the owner of a registered number is told instead, an
// unregistered number gets nothing.
nlohmann::json send_sms(const CommonServices& services, const ApiCall& call) {
  auto mobile = require_mobile(call.body);
  auto channel = require_string(call.body, "channel");
  auto rule = channel_rule(channel);
  if (!rule) {
    throw ApiError(400, "不支持的验证码类型：" + channel);
  }
  bool registered = services.accounts.user_by_mobile(mobile).has_value();
  bool fits = *rule == Needs::FreeNumber ? !registered : registered;
  bool development = services.mode == Mode::Development;
  if (!fits && development) {
    throw ApiError(400, *rule == Needs::RegisteredNumber ? "该手机号未注册"
                        : channel == "register"          ? "该手机号已注册"
                                                         : "该手机号已被其他账号绑定");
  }

  auto issued = services.sms_codes.issue(mobile, channel, call.address, call.now, fits);
  refuse_unissued(issued, "该手机号今日获取验证码次数已达上限，请明天再试");
  const auto& code = std::get<std::string>(issued);
  if (development) {
    return {{"sms_code", code}};
  }
  // Stand-in for an SMS gateway: the text goes to the operator's log, not to the caller.
  if (fits) {
    services.log("sms: to " + mobile + " channel " + channel + " code " + code);
  } else if (registered) {
    services.log("sms: to " + mobile + " channel " + channel + " notice " + notice_for(channel));
  }
  return nlohmann::json::object();
}

// A code for binding a new e-mail address to the signed-in account, mailed through the relay
// (and, in development mode, also handed back in the reply). As with numbers, in production an
// address another account holds gets the very answer of a free one: its owner is mailed a notice
// instead of a code, so no account can learn which addresses are bound.
nlohmann::json send_email(const CommonServices& services, const ApiCall& call) {
  auto email = require_email(call.body);
  bool development = services.mode == Mode::Development;
  if (!services.mailer && !development) {
    throw ApiError(503, "邮件服务未配置，请联系管理员");
  }
  auto owner = services.accounts.user_id_by_email(email);
  if (owner == call.uid) {
    throw ApiError(400, "新邮箱与当前邮箱相同");
  }
  if (owner && development) {
    throw ApiError(400, "该邮箱已被其他账号绑定");
  }
  auto issued = services.email_codes.issue(email, "change_email", call.address, call.now, !owner);
  refuse_unissued(issued, "该邮箱今日获取验证码次数已达上限，请明天再试");
  const auto& code = std::get<std::string>(issued);
  if (services.mailer) {
    auto text = owner ? std::string(
                            "有人尝试将本邮箱绑定到另一个 Quoril IM 账号，但本邮箱已有账号，"
                            "未作更改。如非本人操作，请忽略本邮件。\n")
                      : "您正在绑定新的邮箱，验证码：" + code +
                            "\n验证码 5 分钟内有效。如非本人操作，请忽略本邮件。\n";
    if (auto failure = services.mailer->send(email, "Quoril IM 邮箱验证码", text)) {
      services.log("mail: sending a code failed: " + *failure);
      throw ApiError(502, "邮件发送失败，请稍后再试");
    }
  }
  if (development) {
    return {{"code", code}};
  }
  return nlohmann::json::object();
}

}  // namespace

void register_common_api(Router& router, const CommonServices& services) {
  router.add("/api/v1/common/send-sms", Access::Public,
             [services](const ApiCall& call) { return send_sms(services, call); });
  router.add("/api/v1/common/send-email", Access::SignedIn,
             [services](const ApiCall& call) { return send_email(services, call); });
}

}  // namespace quoril
