#pragma once

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/group_votes.hpp"

namespace quoril {

struct GroupVoteServices {
  GroupVoteStore& votes;
  Hub& hub;
};

// Group votes: creating one (which posts its vote message into the group), reading it and
// voting, each for members of the group only.
void register_group_vote_api(Router& router, const GroupVoteServices& services);

}  // namespace quoril
