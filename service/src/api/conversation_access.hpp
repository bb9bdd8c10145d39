#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "store/accounts.hpp"
#include "store/groups.hpp"
#include "store/messages.hpp"

namespace quoril {

// A conversation named by a request, as its caller sees it.
struct Conversation {
  int talk_mode = 1;
  std::int64_t to_from_id = 0;
  ConversationRef ref;
};

// Reads `talk_mode` and `to_from_id` and admits only conversations of the caller: a private
// one with an existing user (himself included), or a group he is a member of. Throws ApiError:
// 400 for bad fields, 404 for no such user or group, 403 for a group he is not in.
Conversation require_conversation(const nlohmann::json& body, std::int64_t uid,
                                  AccountStore& accounts, GroupStore& groups);

// 404 / 403 unless the caller is a member of the group.
void require_member(GroupStore& groups, std::int64_t group_id, std::int64_t uid);

}  // namespace quoril
