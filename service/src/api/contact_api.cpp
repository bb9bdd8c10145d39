#include "api/contact_api.hpp"

#include "api/api_error.hpp"
#include "api/fields.hpp"
#include "api/number_fields.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxRemarkChars = 20;

enum Relation : int { kStranger = 1, kFriend = 2, kSelf = 3 };

nlohmann::json detail(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  auto user = services.accounts.user_by_id(user_id);
  if (!user) {
    throw ApiError(404, "用户不存在");
  }
  auto contact = services.contacts.contact(call.uid, user_id);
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
  if (user_id != call.uid && !services.contacts.share_conversation(call.uid, user_id)) {
    throw ApiError(403, "只能查看好友或群成员的在线状态");
  }
  return {{"user_id", user_id}, {"online_status", services.hub.is_online(user_id) ? "Y" : "N"}};
}

nlohmann::json edit_remark(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  auto remark = require_trimmed(call.body, "remark");
  if (utf8_length(remark) > kMaxRemarkChars) {
    throw ApiError(400, "备注最多 20 个字");
  }
  if (!services.contacts.set_remark(call.uid, user_id, remark)) {
    throw ApiError(404, "对方不是你的好友");
  }
  return nlohmann::json::object();
}

nlohmann::json remove(const ContactServices& services, const ApiCall& call) {
  auto user_id = require_id(call.body, "user_id");
  if (!services.contacts.remove_friendship(call.uid, user_id)) {
    throw ApiError(404, "对方不是你的好友");
  }
  return nlohmann::json::object();
}

}  // namespace

void register_contact_api(Router& router, const ContactServices& services) {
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
