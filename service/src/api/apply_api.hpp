#pragma once

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/accounts.hpp"
#include "store/contact_applies.hpp"
#include "store/contacts.hpp"

namespace quoril {

struct ApplyServices {
  ContactApplyStore& applies;
  ContactStore& contacts;
  AccountStore& accounts;
  Hub& hub;
};

// Friend applications: asking (the addressee hears im.contact.apply), the addressee's list
// and unread count, accepting (both get the new private conversation at once) and declining.
void register_apply_api(Router& router, const ApplyServices& services);

}  // namespace quoril
