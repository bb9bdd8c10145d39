#pragma once

#include "http/router.hpp"
#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"
#include "store/sessions.hpp"

namespace quoril {

struct TalkServices {
  SessionStore& sessions;
  AccountStore& accounts;
  MessageStore& messages;  // who may talk to whom
  GroupStore& groups;
};

// The session list: /api/v1/talk/session-*.
void register_talk_api(Router& router, const TalkServices& services);

// Pinned sessions a user may have.
inline constexpr int kMaxPinnedSessions = 18;

}  // namespace quoril
