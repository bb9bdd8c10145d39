#pragma once

#include "api/router.hpp"
#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"

namespace quoril {

struct InsightServices {
  MessageStore& messages;
  AccountStore& accounts;
  GroupStore& groups;
};

// /api/v1/ai/talk-insight: the summary and the to-dos of a conversation's recent messages,
// for its members only.
void register_insight_api(Router& router, const InsightServices& services);

}  // namespace quoril
