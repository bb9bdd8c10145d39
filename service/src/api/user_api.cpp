#include "api/user_api.hpp"

#include "api/api_error.hpp"

namespace quoril {
namespace {

nlohmann::json user_setting(const UserServices& services, const ApiCall& call) {
  auto user = services.accounts.user_by_id(call.uid);
  if (!user) {
    throw ApiError(401, "账号不存在，请重新登录");
  }
  auto setting = services.accounts.user_settings(call.uid);
  return {
      {"user_info",
       {{"uid", user->id},
        {"nickname", user->nickname},
        {"avatar", user->avatar},
        {"gender", user->gender},
        {"motto", user->motto},
        {"mobile", user->mobile},
        {"email", user->email},
        {"is_qiye", user->is_qiye}}},
      {"setting",
       {{"theme_bag_img", setting.theme_bag_img}, {"card_bag_img", setting.card_bag_img}}},
  };
}

}  // namespace

void register_user_api(Router& router, const UserServices& services) {
  router.add("/api/v1/user/setting", Access::SignedIn,
             [services](const ApiCall& call) { return user_setting(services, call); });
}

}  // namespace quoril
