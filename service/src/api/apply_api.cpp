#include "api/apply_api.hpp"

namespace quoril {

void register_apply_api(Router& router, const ApplyServices& services) {
  router.add("/api/v1/contact-apply/unread-num", Access::SignedIn, [services](const ApiCall& call) {
    return nlohmann::json{{"num", services.contacts.unread_applies(call.uid)}};
  });
  router.add("/api/v1/group-apply/unread-num", Access::SignedIn, [services](const ApiCall& call) {
    return nlohmann::json{{"num", services.groups.unread_applies(call.uid)}};
  });
}

}  // namespace quoril
