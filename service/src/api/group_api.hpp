#pragma once

#include "api/router.hpp"
#include "realtime/hub.hpp"
#include "store/groups.hpp"

namespace quoril {

struct GroupServices {
  GroupStore& groups;
  Hub& hub;
};

// A member's view of a group and leaving it: /api/v1/group/{detail,member-list,secede}.
void register_group_api(Router& router, const GroupServices& services);

}  // namespace quoril
