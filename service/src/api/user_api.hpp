/*
 * Routes for the caller's own profile and settings, using only the account store.
 */
#pragma once

#include "http/router.hpp"
#include "store/accounts.hpp"

namespace quoril {

struct UserServices {
  AccountStore& accounts;
};

void register_user_api(Router& router, const UserServices& services);

}  // namespace quoril
