/*
 * Registers the routes any group member uses. Detail, member list, leaving and card update first
 * check membership with require_member, then read or change the group store. Leaving delivers any
 * line the store wrote to the audience it returned, through the hub. The group list is built for
 * the caller alone. The invite-candidate list takes group id 0 to mean no group, which skips the
 * membership check.
 */
#include "api/group_api.hpp"

#include "api/conversation_access.hpp"
#include "api_error.hpp"
#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"
#include "talk/local_time.hpp"
#include "talk/message_delivery.hpp"

namespace quoril {
namespace {

nlohmann::json detail(const GroupServices& services, const ApiCall& call) {
  auto group_id = require_id(call.body, "group_id");
  // The membership check and the detail read are separate reads. If the caller leaves between
  // them, detail returns nothing and gets the same 403.
  require_member(services.groups, group_id, call.uid);
  auto group = services.groups.detail(group_id, call.uid);
  if (!group) {  // left between the two reads
    throw ApiError(403, "你不是该群成员");
  }
  // The notice's updated_at is an empty string when notice_updated_at is zero, otherwise a local
  // date-time. is_manager is true for the owner or an administrator.
  return {
      {"group_id", group_id},
      {"group_name", group->name},
      {"avatar", group->avatar},
      {"profile", group->profile},
      {"visit_card", group->visit_card},
      {"notice",
       {{"content", group->notice},
        {"updated_at", group->notice_updated_at ? local_datetime(group->notice_updated_at) : ""},
        {"modify_user_name", group->notice_modify_user_name}}},
      {"is_mute", group->is_mute},
      {"is_overt", group->is_overt},
      {"is_manager", group->leader == kOwner || group->leader == kAdministrator}};
}

nlohmann::json member_list(const GroupServices& services, const ApiCall& call) {
  auto group_id = require_id(call.body, "group_id");
  require_member(services.groups, group_id, call.uid);
  auto items = nlohmann::json::array();
  for (const auto& m : services.groups.members(group_id)) {
    // The response's remark field carries the member's visit card.
    items.push_back({{"user_id", m.user_id},
                     {"nickname", m.nickname},
                     {"avatar", m.avatar},
                     {"gender", m.gender},
                     {"motto", m.motto},
                     {"remark", m.visit_card},
                     {"leader", m.leader},
                     {"is_mute", m.is_mute}});
  }
  return {{"items", std::move(items)}};
}

nlohmann::json secede(const GroupServices& services, const ApiCall& call) {
  auto group_id = require_id(call.body, "group_id");
  require_member(services.groups, group_id, call.uid);
  // secede can still report NotMember for someone who left after require_member passed. The owner
  // is refused until ownership is handed over, and only Done goes on.
  auto result = services.groups.secede(group_id, call.uid, call.now);
  switch (result.outcome) {
    case SecedeOutcome::NotMember:
      throw ApiError(403, "你不是该群成员");
    case SecedeOutcome::Owner:
      throw ApiError(400, "群主不能直接退出群聊，请先转让群主");
    case SecedeOutcome::Done:
      break;
  }
  // Leaving may write no line, in which case nothing is delivered.
  if (result.line) {
    deliver_group_message(services.hub, result.audience, group_id, *result.line);
  }
  return nlohmann::json::object();
}

nlohmann::json list(const GroupServices& services, const ApiCall& call) {
  auto items = nlohmann::json::array();
  for (const auto& g : services.groups.list_for(call.uid)) {
    items.push_back({{"group_id", g.group_id},
                     {"group_name", g.name},
                     {"avatar", g.avatar},
                     {"profile", g.profile},
                     {"creator_id", g.creator_id}});
  }
  return {{"items", std::move(items)}};
}

nlohmann::json invite_friends(const GroupServices& services, const ApiCall& call) {
  // Unlike require_id, this accepts 0. A value of 0 skips the membership check and is passed to
  // invite_candidates as it is.
  auto group_id = require_int(call.body, "group_id", 0, kMaxSafeInteger);
  if (group_id != 0) {
    require_member(services.groups, group_id, call.uid);
  }
  auto items = nlohmann::json::array();
  for (const auto& f : services.groups.invite_candidates(call.uid, group_id)) {
    items.push_back({{"user_id", f.user_id},
                     {"nickname", f.nickname},
                     {"remark", f.remark},
                     {"avatar", f.avatar}});
  }
  return {{"items", std::move(items)}};
}

nlohmann::json remark_update(const GroupServices& services, const ApiCall& call) {
  auto group_id = require_id(call.body, "group_id");
  // The card is bounded at 20 and may be blank. It is read before the membership check, so a
  // malformed field is a 400 even for a non-member.
  auto card = require_bounded(call.body, "remark", "群名片", 20, Blank::Allowed);
  require_member(services.groups, group_id, call.uid);
  // A false result means the caller was no longer a member when the card was written, answered
  // like the check above.
  if (!services.groups.set_visit_card(group_id, call.uid, card)) {
    throw ApiError(403, "你不是该群成员");
  }
  return nlohmann::json::object();
}

}  // namespace

void register_group_api(Router& router, const GroupServices& services) {
  router.add("/api/v1/group/detail", Access::SignedIn,
             [services](const ApiCall& call) { return detail(services, call); });
  router.add("/api/v1/group/member-list", Access::SignedIn,
             [services](const ApiCall& call) { return member_list(services, call); });
  router.add("/api/v1/group/secede", Access::SignedIn,
             [services](const ApiCall& call) { return secede(services, call); });
  router.add("/api/v1/group/list", Access::SignedIn,
             [services](const ApiCall& call) { return list(services, call); });
  router.add("/api/v1/group/get-invite-friends", Access::SignedIn,
             [services](const ApiCall& call) { return invite_friends(services, call); });
  router.add("/api/v1/group/remark-update", Access::SignedIn,
             [services](const ApiCall& call) { return remark_update(services, call); });
}

}  // namespace quoril
