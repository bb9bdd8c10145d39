/*
 * Serves friend applications: asking, listing, accepting, declining and the unread count. Each
 * handler validates its body fields first, then asks ContactApplyStore and passes the outcome
 * through refuse, which returns only on Done and otherwise throws an ApiError. Side effects come
 * only after refuse returns: create publishes im.contact.apply to the addressee, and accept
 * delivers the new conversation line to both users. Each route lambda copies ApplyServices, whose
 * members are references, so the stores and the hub must outlive the router.
 */
#include "api/apply_api.hpp"

#include "api_error.hpp"
#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"
#include "talk/local_time.hpp"
#include "talk/message_delivery.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// kMaxMessage bounds both the application text and a decline reason; kMaxRemark bounds the contact
// remark set on accepting.
constexpr std::size_t kMaxMessage = 100;
constexpr std::size_t kMaxRemark = 20;

// Code after a call to refuse runs only on Done. Missing users and applications map to 404,
// someone else's application to 403, and already friends, already pending or already handled to
// 400.
void refuse(ApplyOutcome outcome) {
  switch (outcome) {
    case ApplyOutcome::Done:
      return;
    case ApplyOutcome::NoSuchUser:
      throw ApiError(404, "用户不存在");
    case ApplyOutcome::AlreadyFriends:
      throw ApiError(400, "对方已经是你的好友");
    case ApplyOutcome::Pending:
      throw ApiError(400, "你已发送过好友申请，请等待对方处理");
    case ApplyOutcome::NotFound:
      throw ApiError(404, "申请不存在");
    case ApplyOutcome::NotYours:
      throw ApiError(403, "只能处理发给自己的好友申请");
    case ApplyOutcome::Handled:
      throw ApiError(400, "该申请已处理");
  }
}

// Field checks run before the self check, so a body without user_id is refused for the field, not
// as adding oneself.
json create(const ApplyServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  auto remark = require_bounded(call.body, "remark", "申请留言", kMaxMessage, Blank::Refused);
  if (user_id == call.uid) {
    throw ApiError(400, "不能添加自己为好友");
  }
  // The store decides about unknown users, existing friends and duplicate requests; nothing is
  // published unless it answers Done.
  refuse(services.applies.create(call.uid, user_id, remark, call.now));
  // When the caller's own account is not found the notice still goes out, with an empty nickname.
  auto me = services.accounts.user_by_id(call.uid);
  services.hub.publish({user_id}, "im.contact.apply",
                       {{"remark", remark},
                        {"nickname", me ? me->nickname : ""},
                        {"apply_time", local_datetime(call.now)}});
  return json::object();
}

// Each entry has the applicant's id, nickname, avatar and text, with created_at turned into local
// date-time text.
json list(const ApplyServices& services, const ApiCall& call) {
  auto items = json::array();
  for (const auto& a : services.applies.pending_for(call.uid)) {
    items.push_back({{"id", a.id},
                     {"user_id", a.user_id},
                     {"nickname", a.nickname},
                     {"avatar", a.avatar},
                     {"remark", a.remark},
                     {"created_at", local_datetime(a.created_at)}});
  }
  return {{"items", std::move(items)}};
}

// The remark is optional here; when given it is bounded by kMaxRemark.
json accept(const ApplyServices& services, const ApiCall& call) {
  auto apply_id = require_id(call.body, "apply_id");
  auto remark = optional_bounded(call.body, "remark", "备注", kMaxRemark);
  auto decision = services.applies.accept(apply_id, call.uid, remark, call.now);
  refuse(decision.outcome);
  // A message is delivered only when the store returns a line, from the caller to
  // decision.applicant.
  if (decision.line) {
    deliver_private_message(services.hub, call.uid, decision.applicant, *decision.line);
  }
  return json::object();
}

// Only the outcome is checked; declining publishes nothing to the applicant.
json decline(const ApplyServices& services, const ApiCall& call) {
  auto apply_id = require_id(call.body, "apply_id");
  auto reply = optional_bounded(call.body, "remark", "拒绝理由", kMaxMessage);
  refuse(services.applies.decline(apply_id, call.uid, reply).outcome);
  return json::object();
}

}  // namespace

void register_apply_api(Router& router, const ApplyServices& services) {
  router.add("/api/v1/contact-apply/create", Access::SignedIn,
             [services](const ApiCall& call) { return create(services, call); });
  router.add("/api/v1/contact-apply/list", Access::SignedIn,
             [services](const ApiCall& call) { return list(services, call); });
  router.add("/api/v1/contact-apply/accept", Access::SignedIn,
             [services](const ApiCall& call) { return accept(services, call); });
  router.add("/api/v1/contact-apply/decline", Access::SignedIn,
             [services](const ApiCall& call) { return decline(services, call); });
  // The unread count comes from ContactStore, not from the application store the other routes use.
  router.add("/api/v1/contact-apply/unread-num", Access::SignedIn, [services](const ApiCall& call) {
    return json{{"num", services.contacts.unread_applies(call.uid)}};
  });
}

}  // namespace quoril
