#pragma once

#include "api/router.hpp"
#include "realtime/hub.hpp"
#include "store/accounts.hpp"
#include "store/contacts.hpp"

namespace quoril {

struct ContactServices {
  ContactStore& contacts;
  AccountStore& accounts;
  Hub& hub;
};

// The contact book's per-user actions: detail, presence, remark, delete.
void register_contact_api(Router& router, const ContactServices& services);

}  // namespace quoril
