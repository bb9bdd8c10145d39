#include "api/routes.hpp"
#include "app.hpp"

namespace quoril {

void register_apply_api(Router& router, App& app) {
  router.add("/api/v1/contact-apply/unread-num", Access::SignedIn, [&app](const ApiCall& call) {
    return nlohmann::json{{"num", app.store.unread_contact_applies(call.uid)}};
  });
  router.add("/api/v1/group-apply/unread-num", Access::SignedIn, [&app](const ApiCall& call) {
    return nlohmann::json{{"num", app.store.unread_group_applies(call.uid)}};
  });
}

}  // namespace quoril
