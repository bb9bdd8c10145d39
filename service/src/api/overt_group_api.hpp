#pragma once

#include "http/router.hpp"
#include "store/overt_groups.hpp"

namespace quoril {

struct OvertGroupServices {
  OvertGroupStore& groups;
};

// /api/v1/group/overt-list: the public groups any signed-in user may apply to, a page at a time.
void register_overt_group_api(Router& router, const OvertGroupServices& services);

}  // namespace quoril
