#pragma once

#include "realtime/hub.hpp"
#include "store/group_rules.hpp"

namespace quoril {

// Throws the ApiError that tells the user why a group action was refused.
[[noreturn]] void refuse(GroupRefusal refusal);

// Throws for a refused change; otherwise sends the line it wrote, if any, to its audience.
void settle(Hub& hub, const GroupChange& change);

}  // namespace quoril
