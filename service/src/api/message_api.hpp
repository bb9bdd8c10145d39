#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"

namespace quoril {

struct MessageServices {
  MessageStore& messages;
  AccountStore& accounts;
  GroupStore& groups;
  Hub& hub;
};

// History, revocation and deletion: /api/v1/message/*.
void register_message_api(Router& router, const MessageServices& services);

// How long after sending its author may still revoke a message.
inline constexpr std::int64_t kRevokeWindowSeconds = 120;

// Why `uid` may not revoke `message` at `now`, or nothing when he may.
std::optional<std::string> revoke_refusal(const StoredMessage& message, std::int64_t uid,
                                          std::int64_t now);

}  // namespace quoril
