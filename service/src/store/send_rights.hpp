#pragma once

#include <cstdint>
#include <optional>

#include "store/database.hpp"

namespace quoril {

// Why a user may not send into a conversation right now.
enum class SendRefusal {
  NotMember,    // no such group, or not one of its members
  Dismissed,    // the group was dismissed
  GroupMuted,   // the whole group is muted and the sender is neither owner nor administrator
  MemberMuted,  // the sender himself is muted in the group
  NotFriends,   // a private conversation with someone who is neither a friend nor a colleague
};

// Checked inside the sending transaction, so a mute or an unfriending that lands between the
// check and the insert cannot let one more message through. Talking to oneself is always
// allowed.
std::optional<SendRefusal> send_refusal(Database& db, int talk_mode, std::int64_t from,
                                        std::int64_t to_from_id);

}  // namespace quoril
