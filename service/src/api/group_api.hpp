#pragma once

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/groups.hpp"

namespace quoril {

struct GroupServices {
  GroupStore& groups;
  Hub& hub;
};

// What any member does: the group list, a group's detail and members, the friends who could
// be invited, one's own group card, and leaving.
void register_group_api(Router& router, const GroupServices& services);

}  // namespace quoril
