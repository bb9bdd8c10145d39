#pragma once

#include "http/router.hpp"
#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/message_history.hpp"

namespace quoril {

struct HistoryServices {
  MessageHistoryStore& history;
  AccountStore& accounts;
  GroupStore& groups;
};

// /api/v1/message/history-records: a conversation's messages by kind, paged by cursor, from
// the newest or from a chosen day.
void register_history_api(Router& router, const HistoryServices& services);

}  // namespace quoril
