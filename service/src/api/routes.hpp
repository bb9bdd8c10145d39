#pragma once

#include "http/router.hpp"

namespace quoril {

class App;

// Registers every API area's routes, handing each area only the services it uses. The one
// place that knows both the application and the handlers.
void register_api_routes(Router& router, App& app);

}  // namespace quoril
