#pragma once

#include <memory>

#include "auth/search_limiter.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/accounts.hpp"
#include "store/contacts.hpp"
#include "store/friend_groups.hpp"

namespace quoril {

struct ContactServices {
  ContactStore& contacts;
  AccountStore& accounts;
  FriendGroupStore& friend_groups;
  Hub& hub;
  std::shared_ptr<SearchLimiter> search;  // mobile searches per user
  std::shared_ptr<SearchLimiter> detail;  // profiles looked up per user
};

// The contact book: the friend list, finding a user by mobile number, detail, presence,
// remark, friend group, delete.
void register_contact_api(Router& router, const ContactServices& services);

}  // namespace quoril
