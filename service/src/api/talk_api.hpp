#pragma once

#include "api/router.hpp"
#include "store/accounts.hpp"
#include "store/contacts.hpp"
#include "store/groups.hpp"
#include "store/sessions.hpp"

namespace quoril {

struct TalkServices {
  SessionStore& sessions;
  AccountStore& accounts;
  ContactStore& contacts;
  GroupStore& groups;
};

// The session list: /api/v1/talk/session-*.
void register_talk_api(Router& router, const TalkServices& services);

// Pinned sessions a user may have.
inline constexpr int kMaxPinnedSessions = 18;

}  // namespace quoril
