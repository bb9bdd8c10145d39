#pragma once

#include "api/router.hpp"

namespace quoril {

class App;

// Registers every API area's routes, handing each area only the services it uses.
void register_api_routes(Router& router, App& app);

}  // namespace quoril
