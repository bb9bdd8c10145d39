#pragma once

#include <cstddef>
#include <memory>

#include "http/router.hpp"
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
  // Threads of the insight's own, and how many insights may run at once: one each.
  Runner runner;
  std::size_t at_once = 2;
};

// /api/v1/ai/talk-insight: the summary and the to-dos of a conversation's recent messages,
// for its members only. A slow route: one insight per user at a time, `at_once` in all, more
// are refused (429).
void register_insight_api(Router& router, const InsightServices& services);

}  // namespace quoril
