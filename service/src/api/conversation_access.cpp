/*
 * Checks that a request names a conversation the caller belongs to, and builds its reference.
 */
#include "api/conversation_access.hpp"

#include "api_error.hpp"
#include "http/number_fields.hpp"

namespace quoril {

void require_member(GroupStore& groups, std::int64_t group_id, std::int64_t uid) {
  // Every GroupAccess value either returns or throws.
  switch (groups.access(group_id, uid)) {
    case GroupAccess::Member:
      return;
    case GroupAccess::NotMember:
      throw ApiError(403, "你不是该群成员");
    case GroupAccess::NoSuchGroup:
      throw ApiError(404, "群聊不存在");
  }
}

Conversation require_conversation(const nlohmann::json& body, std::int64_t uid,
                                  AccountStore& accounts, GroupStore& groups) {
  // Only 1 or 2 pass. 2 is a group, and 1 is a private chat.
  auto talk_mode = static_cast<int>(require_int(body, "talk_mode", 1, 2));
  auto to_from_id = require_id(body, "to_from_id");
  if (talk_mode == 2) {
    require_member(groups, to_from_id, uid);
  } else if (to_from_id != uid && !accounts.user_by_id(to_from_id)) {
    throw ApiError(404, "用户不存在");
  }
  // The reference is built from the caller and the peer, as `ConversationRef::of` receives them.
  return Conversation{talk_mode, to_from_id, ConversationRef::of(talk_mode, uid, to_from_id)};
}

}  // namespace quoril
