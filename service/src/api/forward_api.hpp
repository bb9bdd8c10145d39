#pragma once

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/accounts.hpp"
#include "store/forwards.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"
#include "talk/send_kinds.hpp"

namespace quoril {

struct ForwardServices {
  MessageStore& messages;
  ForwardStore& forwards;
  AccountStore& accounts;
  GroupStore& groups;
  Hub& hub;
};

// The "forward" request of message/send (messages of one conversation copied one by one, or
// merged into one forward message, to friends and groups) and /api/v1/message/forward-records,
// which opens a merged forward.
void register_forward_api(Router& router, SendKinds& kinds, const ForwardServices& services);

}  // namespace quoril
