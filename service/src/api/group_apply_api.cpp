/*
 * Registers the join-application routes. Creating an application asks the apply store, throws any
 * refusal, and then publishes an empty im.group.apply event to the audience the store returned.
 * Listing, agreeing and declining pass their results through refuse or settle the same way. The
 * per-group and all-groups listings share items_of.
 */
#include "api/group_apply_api.hpp"

#include "api/group_changes.hpp"
#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"
#include "talk/local_time.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxMessage = 100;

// with_group adds group_name for the all-groups list, where applications from several groups are
// mixed. created_at is formatted as a local date-time.
json items_of(const std::vector<GroupApply>& applies, bool with_group) {
  auto items = json::array();
  for (const auto& a : applies) {
    json item{
        {"id", a.id},         {"user_id", a.user_id}, {"nickname", a.nickname},
        {"avatar", a.avatar}, {"remark", a.remark},   {"created_at", local_datetime(a.created_at)}};
    if (with_group) {
      item["group_name"] = a.group_name;
    }
    items.push_back(std::move(item));
  }
  return {{"items", std::move(items)}};
}

json create(const GroupApplyServices& services, const ApiCall& call) {
  auto group_id = require_id(call.body, "group_id");
  // An application's message must not be blank and may be up to 100; a decline reason is optional
  // with the same bound.
  auto remark = require_bounded(call.body, "remark", "申请留言", kMaxMessage, Blank::Refused);
  auto change = services.applies.create(group_id, call.uid, remark, call.now);
  if (change.refusal) {
    refuse(*change.refusal);
  }
  // The event carries an empty object, so listeners learn only that an application arrived and
  // must fetch the list.
  services.hub.publish(change.audience, "im.group.apply", json::object());
  return json::object();
}

json list(const GroupApplyServices& services, const ApiCall& call) {
  // The store checks whether the caller may see this group's applications and reports a refusal
  // instead of throwing.
  auto result = services.applies.list(require_id(call.body, "group_id"), call.uid);
  if (result.refusal) {
    refuse(*result.refusal);
  }
  return items_of(result.items, false);
}

json decline(const GroupApplyServices& services, const ApiCall& call) {
  auto apply_id = require_id(call.body, "apply_id");
  auto reply = optional_bounded(call.body, "remark", "拒绝理由", kMaxMessage);
  settle(services.hub, services.applies.decline(apply_id, call.uid, reply));
  return json::object();
}

}  // namespace

void register_group_apply_api(Router& router, const GroupApplyServices& services) {
  router.add("/api/v1/group-apply/create", Access::SignedIn,
             [services](const ApiCall& call) { return create(services, call); });
  router.add("/api/v1/group-apply/list", Access::SignedIn,
             [services](const ApiCall& call) { return list(services, call); });
  router.add("/api/v1/group-apply/all", Access::SignedIn, [services](const ApiCall& call) {
    return items_of(services.applies.all(call.uid), true);
  });
  router.add("/api/v1/group-apply/agree", Access::SignedIn, [services](const ApiCall& call) {
    settle(services.hub,
           services.applies.agree(require_id(call.body, "apply_id"), call.uid, call.now));
    return json::object();
  });
  router.add("/api/v1/group-apply/decline", Access::SignedIn,
             [services](const ApiCall& call) { return decline(services, call); });
  router.add("/api/v1/group-apply/unread-num", Access::SignedIn, [services](const ApiCall& call) {
    // The unread count comes from the group store, not the apply store.
    return json{{"num", services.groups.unread_applies(call.uid)}};
  });
}

}  // namespace quoril
