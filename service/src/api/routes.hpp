#pragma once

#include "api/router.hpp"

namespace quoril {

class App;

void register_api_routes(Router& router, App& app);

// One per API area.
void register_auth_api(Router& router, App& app);
void register_common_api(Router& router, App& app);
void register_user_api(Router& router, App& app);
void register_apply_api(Router& router, App& app);

}  // namespace quoril
