#pragma once

#include "api/article_services.hpp"
#include "api/router.hpp"

namespace quoril {

class App;

// Registers every API area's routes, handing each area only the services it uses.
void register_api_routes(Router& router, App& app);

// The notes areas' services, also used by the attachment download link.
NoteServices note_services(App& app);

}  // namespace quoril
