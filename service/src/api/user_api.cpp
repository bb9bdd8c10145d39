/*
 * Serves the signed-in user's own profile and interface settings. Every route acts on the caller's
 * uid only, looking the account up with require_account first. Updates pass through the
 * profile-field validators before AccountStore writes them.
 */
#include "api/user_api.hpp"

#include "api/profile_fields.hpp"
#include "api_error.hpp"

namespace quoril {
namespace {

// Combines the account row and its interface settings into one reply; unlike user_detail it
// carries is_qiye and no birthday.
nlohmann::json user_setting(const UserServices& services, const ApiCall& call) {
  auto user = require_account(services.accounts, call.uid);
  auto setting = services.accounts.user_settings(call.uid);
  return {
      {"user_info",
       {{"uid", user.id},
        {"nickname", user.nickname},
        {"avatar", user.avatar},
        {"gender", user.gender},
        {"motto", user.motto},
        {"mobile", user.mobile},
        {"email", user.email},
        {"is_qiye", user.is_qiye}}},
      {"setting",
       {{"theme_bag_img", setting.theme_bag_img}, {"card_bag_img", setting.card_bag_img}}},
  };
}

// The editable profile, including birthday, in one flat object.
nlohmann::json user_detail(const UserServices& services, const ApiCall& call) {
  auto user = require_account(services.accounts, call.uid);
  return {{"uid", user.id},        {"nickname", user.nickname}, {"mobile", user.mobile},
          {"email", user.email},   {"gender", user.gender},     {"motto", user.motto},
          {"avatar", user.avatar}, {"birthday", user.birthday}};
}

nlohmann::json detail_update(const UserServices& services, const ApiCall& call) {
  auto user = require_account(services.accounts, call.uid);
  // require_profile validates the body against the current account and the time; update_profile
  // receives only its result.
  services.accounts.update_profile(user.id, require_profile(call.body, user, call.now), call.now);
  return nlohmann::json::object();
}

// Exactly one picture per call: the card's or the message area's background.
nlohmann::json setting_ui_update(const UserServices& services, const ApiCall& call) {
  bool card = call.body.contains("card_bag_img");
  bool theme = call.body.contains("theme_bag_img");
  // Both present or both absent is a 400. Example: a body with only card_bag_img gives card true
  // and theme false, so the card background is set from that field.
  if (card == theme) {
    throw ApiError(400, "参数 card_bag_img 与 theme_bag_img 须且只能提供一个");
  }
  const char* field = card ? "card_bag_img" : "theme_bag_img";
  services.accounts.set_ui_picture(call.uid,
                                   card ? UiPicture::CardBackground : UiPicture::ThemeBackground,
                                   require_picture_address(call.body, field));
  return nlohmann::json::object();
}

}  // namespace

// Each handler copies UserServices, which holds a reference, so the account store must outlive the
// router.
void register_user_api(Router& router, const UserServices& services) {
  router.add("/api/v1/user/setting", Access::SignedIn,
             [services](const ApiCall& call) { return user_setting(services, call); });
  router.add("/api/v1/user/detail", Access::SignedIn,
             [services](const ApiCall& call) { return user_detail(services, call); });
  router.add("/api/v1/user/detail-update", Access::SignedIn,
             [services](const ApiCall& call) { return detail_update(services, call); });
  router.add("/api/v1/user/setting-ui-update", Access::SignedIn,
             [services](const ApiCall& call) { return setting_ui_update(services, call); });
}

}  // namespace quoril
