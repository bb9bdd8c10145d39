#pragma once

#include "http/router.hpp"
#include "store/contacts.hpp"
#include "store/friend_groups.hpp"

namespace quoril {

struct ContactGroupServices {
  FriendGroupStore& friend_groups;
  ContactStore& contacts;
};

// A user's friend groups: the list (with "all" first) and the editor's save.
void register_contact_group_api(Router& router, const ContactGroupServices& services);

}  // namespace quoril
