#pragma once

#include <memory>

#include "api/router.hpp"
#include "log.hpp"
#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"
#include "talk/insight_endpoint.hpp"

namespace quoril {

struct InsightServices {
  MessageStore& messages;
  AccountStore& accounts;
  GroupStore& groups;
  Logger& log;
  // null: the service works out the insight itself
  std::shared_ptr<const InsightEndpoint> endpoint;
};

// /api/v1/ai/talk-insight: the summary and the to-dos of a conversation's recent messages,
// for its members only.
void register_insight_api(Router& router, const InsightServices& services);

}  // namespace quoril
