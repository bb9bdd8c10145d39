#include "api/routes.hpp"

namespace quoril {

void register_api_routes(Router& router, App& app) {
  register_auth_api(router, app);
  register_common_api(router, app);
  register_user_api(router, app);
  register_apply_api(router, app);
}

}  // namespace quoril
