#pragma once

#include "http/router.hpp"
#include "store/organize.hpp"

namespace quoril {

struct OrganizeServices {
  OrganizeStore& organize;
};

// The organization directory: /api/v1/organize/*. A user outside any organization sees an
// empty one.
void register_organize_api(Router& router, const OrganizeServices& services);

}  // namespace quoril
