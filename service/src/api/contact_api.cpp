/*
 * Serves the contact-book endpoints for the signed-in caller. Each handler reads its fields from
 * `call.body`, asks the stores and builds a JSON reply. Search and detail first pass a per-caller
 * SearchLimiter, so collecting numbers or profiles by trying values is throttled. Detail hides
 * mobile and e-mail from a stranger unless the two share a conversation.
 */
#include "api/contact_api.hpp"

#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

// Counted with `utf8_length`, so 20 characters, not bytes.
constexpr std::size_t kMaxRemarkChars = 20;

// Values of the "relation" field in the detail reply.
enum Relation : int { kStranger = 1, kFriend = 2, kSelf = 3 };

nlohmann::json list(const ContactServices& services, const ApiCall& call) {
  auto items = nlohmann::json::array();
  for (const auto& f : services.contacts.friends(call.uid)) {
    items.push_back({{"user_id", f.user_id},
                     {"nickname", f.nickname},
                     {"remark", f.remark},
                     {"avatar", f.avatar},
                     {"gender", f.gender},
                     {"motto", f.motto},
                     {"group_id", f.group_id}});
  }
  return {{"items", std::move(items)}};
}

nlohmann::json search(const ContactServices& services, const ApiCall& call) {
  auto mobile = require_trimmed(call.body, "mobile");
  if (mobile.empty()) {
    throw ApiError(400, "请输入手机号");
  }
  // Every attempt counts, found or not: misses are what walking the numbers produces.
  if (!services.search->admit(call.uid, call.now)) {
    throw ApiError(429, "查询过于频繁，请稍后再试");
  }
  // A string that is not a mobile number gets the same 404 as an unknown number.
  auto user = is_mobile(mobile) ? services.accounts.user_by_mobile(mobile) : std::nullopt;
  if (!user) {
    throw ApiError(404, "用户不存在");
  }
  return {{"user_id", user->id}};
}

nlohmann::json change_group(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  auto group_id = require_int(call.body, "group_id", 0, kMaxSafeInteger);
  // Each outcome either returns or throws, except NoSuchGroup, which breaks out to the throw
  // below.
  switch (services.friend_groups.move_friend(call.uid, user_id, group_id)) {
    case FriendGroupOutcome::Done:
      return nlohmann::json::object();
    case FriendGroupOutcome::NotFriend:
      throw ApiError(404, "对方不是你的好友");
    case FriendGroupOutcome::NoSuchGroup:
      break;
  }
  // Reached for NoSuchGroup and for any outcome the switch does not name.
  throw ApiError(404, "分组不存在");
}

nlohmann::json detail(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  // Misses count too: trying ids in turn is how profiles would be collected. One's own does not.
  if (user_id != call.uid && !services.detail->admit(call.uid, call.now)) {
    throw ApiError(429, "查看用户资料过于频繁，请稍后再试");
  }
  auto user = services.accounts.user_by_id(user_id);
  if (!user) {
    throw ApiError(404, "用户不存在");
  }
  auto contact = services.contacts.contact(call.uid, user_id);
  // Self wins over a contact row: with user_id == uid the relation is 3 even if a contact exists.
  int relation = user_id == call.uid ? kSelf : contact ? kFriend : kStranger;
  // Mobile and e-mail are for the people one already talks with, not for anyone who tries ids.
  bool known = relation != kStranger || services.contacts.share_conversation(call.uid, user_id);
  return {{"user_id", user->id},
          {"avatar", user->avatar},
          {"gender", user->gender},
          {"mobile", known ? user->mobile : ""},
          {"motto", user->motto},
          {"nickname", user->nickname},
          {"email", known ? user->email : ""},
          {"relation", relation},
          {"contact_group_id", contact ? contact->group_id : 0},
          {"contact_remark", contact ? contact->remark : ""},
          {"card_bag_img", services.accounts.user_settings(user_id).card_bag_img}};
}

nlohmann::json online_status(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  // Presence is given for oneself or for someone sharing a conversation, and otherwise refused.
  if (user_id != call.uid && !services.contacts.share_conversation(call.uid, user_id)) {
    throw ApiError(403, "只能查看好友或群成员的在线状态");
  }
  return {{"user_id", user_id}, {"online_status", services.hub.is_online(user_id) ? "Y" : "N"}};
}

nlohmann::json edit_remark(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  auto remark = require_trimmed(call.body, "remark");
  // The limit is checked after trimming. An empty remark passes.
  if (utf8_length(remark) > kMaxRemarkChars) {
    throw ApiError(400, "备注最多 20 个字");
  }
  // A false return from `set_remark` means no friendship, so nothing was changed.
  if (!services.contacts.set_remark(call.uid, user_id, remark)) {
    throw ApiError(404, "对方不是你的好友");
  }
  return nlohmann::json::object();
}

nlohmann::json remove(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  // A false return from `remove_friendship` is reported as "not a friend".
  if (!services.contacts.remove_friendship(call.uid, user_id)) {
    throw ApiError(404, "对方不是你的好友");
  }
  return nlohmann::json::object();
}

}  // namespace

// Registers seven routes, each requiring sign-in.
void register_contact_api(Router& router, const ContactServices& services) {
  router.add("/api/v1/contact/list", Access::SignedIn,
             [services](const ApiCall& call) { return list(services, call); });
  router.add("/api/v1/contact/search", Access::SignedIn,
             [services](const ApiCall& call) { return search(services, call); });
  router.add("/api/v1/contact/change-group", Access::SignedIn,
             [services](const ApiCall& call) { return change_group(services, call); });
  router.add("/api/v1/contact/detail", Access::SignedIn,
             [services](const ApiCall& call) { return detail(services, call); });
  router.add("/api/v1/contact/online-status", Access::SignedIn,
             [services](const ApiCall& call) { return online_status(services, call); });
  router.add("/api/v1/contact/edit-remark", Access::SignedIn,
             [services](const ApiCall& call) { return edit_remark(services, call); });
  router.add("/api/v1/contact/delete", Access::SignedIn,
             [services](const ApiCall& call) { return remove(services, call); });
}

}  // namespace quoril
