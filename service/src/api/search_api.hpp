#pragma once

#include <memory>

#include "auth/search_limiter.hpp"
#include "http/router.hpp"
#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/message_search.hpp"

namespace quoril {

struct SearchServices {
  MessageSearchStore& search;
  AccountStore& accounts;
  GroupStore& groups;
  std::shared_ptr<SearchLimiter> limiter;  // searches read far more than a page of records
};

// /api/v1/search/messages: the caller's messages by keyword, in every conversation he can read.
void register_search_api(Router& router, const SearchServices& services);

}  // namespace quoril
