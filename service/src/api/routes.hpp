#pragma once

#include "api/article_services.hpp"
#include "api/router.hpp"
#include "api/storage_quota.hpp"

namespace quoril {

class App;

// Registers every API area's routes, handing each area only the services it uses.
void register_api_routes(Router& router, App& app);

// The notes areas' services, also used by the attachment download link.
NoteServices note_services(App& app);

// Each user's storage quota, for the upload routes and the check before an upload's body.
StorageQuota storage_quota(App& app);

}  // namespace quoril
