#pragma once

#include "api/router.hpp"
#include "store/contacts.hpp"
#include "store/groups.hpp"

namespace quoril {

// Friend and group applications.
struct ApplyServices {
  ContactStore& contacts;
  GroupStore& groups;
};

void register_apply_api(Router& router, const ApplyServices& services);

}  // namespace quoril
