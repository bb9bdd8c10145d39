/*
 * Registers group creation and each owner or administrator action as signed-in routes from one
 * table. Each handler reads and bounds its fields, then calls the roster or settings store, which
 * decides whether the caller may act. The resulting change goes to settle, which either throws the
 * refusal or delivers the line the store wrote to the members. create answers with the new group's
 * id; every other route answers with an empty object.
 */
#include "api/group_admin_api.hpp"

#include "api/group_changes.hpp"
#include "api_error.hpp"
#include "http/bounded_text.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "talk/content_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxGroupName = 30;
constexpr std::size_t kMaxProfile = 500;
constexpr std::size_t kMaxNotice = 20000;
constexpr std::size_t kMaxAvatarBytes = 1024;

// Action 1 switches a setting on and 2 switches it off; any other value is a 400 from require_int.
bool switched_on(const json& body) {
  return require_int(body, "action", 1, 2) == 1;
}

// Caps the list at kMaxGroupMembers and refuses an empty one, so create, invite and remove-member
// each need at least one user.
std::vector<std::int64_t> chosen_users(const json& body) {
  auto ids = require_id_list(body, "user_ids", kMaxGroupMembers);
  if (ids.empty()) {
    throw ApiError(400, "请选择群成员");
  }
  return ids;
}

json create(const GroupAdminServices& services, const ApiCall& call) {
  auto name = require_bounded(call.body, "name", "群名称", kMaxGroupName, Blank::Refused);
  // settle runs before group_id is read, so a refused creation throws and never returns an id.
  auto change = services.roster.create(call.uid, name, chosen_users(call.body), call.now);
  settle(services.hub, change);
  return {{"group_id", change.group_id}};
}

json setting(const GroupAdminServices& services, const ApiCall& call) {
  auto group_id = require_id(call.body, "group_id");
  // The group name must not be blank, the profile may be, and the avatar is only trimmed here and
  // checked below.
  GroupInfo info{require_bounded(call.body, "group_name", "群名称", kMaxGroupName, Blank::Refused),
                 require_trimmed(call.body, "avatar"),
                 require_bounded(call.body, "profile", "群简介", kMaxProfile, Blank::Allowed)};
  // An empty avatar skips the checks. A non-empty one must fit in kMaxAvatarBytes and pass
  // is_media_address.
  if (!info.avatar.empty() &&
      (info.avatar.size() > kMaxAvatarBytes || !is_media_address(info.avatar))) {
    throw ApiError(400, "群头像地址不正确");
  }
  settle(services.hub, services.settings.set_info(group_id, call.uid, info));
  return json::object();
}

using Handler = json (*)(const GroupAdminServices&, const ApiCall&);

// Pairs a route path with a plain function pointer. The table's lambdas capture nothing, which is
// what lets them convert to Handler.
struct Endpoint {
  const char* path;
  Handler handler;
};

// Each entry becomes one signed-in route. Handlers that take a target user read it as user_id,
// while invite and remove-member read a user_ids list.
const Endpoint kEndpoints[] = {
    {"/api/v1/group/create", create},
    {"/api/v1/group/invite",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       settle(s.hub, s.roster.invite(group_id, call.uid, chosen_users(call.body), call.now));
       return json::object();
     }},
    {"/api/v1/group/remove-member",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       settle(s.hub, s.roster.remove(group_id, call.uid, chosen_users(call.body), call.now));
       return json::object();
     }},
    {"/api/v1/group/assign-admin",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       auto user_id = require_id(call.body, "user_id");
       settle(s.hub,
              s.roster.assign_admin(group_id, call.uid, user_id, switched_on(call.body), call.now));
       return json::object();
     }},
    {"/api/v1/group/handover",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       auto user_id = require_id(call.body, "user_id");
       settle(s.hub, s.roster.handover(group_id, call.uid, user_id, call.now));
       return json::object();
     }},
    {"/api/v1/group/dismiss",
     [](const GroupAdminServices& s, const ApiCall& call) {
       settle(s.hub, s.roster.dismiss(require_id(call.body, "group_id"), call.uid, call.now));
       return json::object();
     }},
    {"/api/v1/group/mute",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       settle(s.hub, s.settings.set_mute_all(group_id, call.uid, switched_on(call.body), call.now));
       return json::object();
     }},
    {"/api/v1/group/no-speak",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       auto user_id = require_id(call.body, "user_id");
       settle(s.hub, s.settings.set_member_mute(group_id, call.uid, user_id, switched_on(call.body),
                                                call.now));
       return json::object();
     }},
    {"/api/v1/group/overt",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       settle(s.hub, s.settings.set_overt(group_id, call.uid, switched_on(call.body)));
       return json::object();
     }},
    {"/api/v1/group/setting", setting},
    {"/api/v1/group-notice/edit",
     [](const GroupAdminServices& s, const ApiCall& call) {
       auto group_id = require_id(call.body, "group_id");
       auto content = require_bounded(call.body, "content", "群公告", kMaxNotice, Blank::Allowed);
       settle(s.hub, s.settings.edit_notice(group_id, call.uid, content, call.now));
       return json::object();
     }},
};

}  // namespace

void register_group_admin_api(Router& router, const GroupAdminServices& services) {
  for (const auto& endpoint : kEndpoints) {
    // Each route keeps its own copy of services. Its members are references, so all routes share
    // the same stores and hub.
    router.add(endpoint.path, Access::SignedIn,
               [services, handler = endpoint.handler](const ApiCall& call) {
                 return handler(services, call);
               });
  }
}

}  // namespace quoril
