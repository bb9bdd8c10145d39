#pragma once

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/group_applies.hpp"
#include "store/groups.hpp"

namespace quoril {

struct GroupApplyServices {
  GroupApplyStore& applies;
  GroupStore& groups;
  Hub& hub;
};

// Applications to join a public group: asking (owner and administrators hear
// im.group.apply), their lists and unread count, agreeing (a group_join line) and declining.
void register_group_apply_api(Router& router, const GroupApplyServices& services);

}  // namespace quoril
