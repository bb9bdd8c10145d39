/*
 * Shapes a stored message into the JSON clients read, with send_time as local date and time and
 * is_revoked as 0 or 1. Also wraps it in the payload of a group im.message event.
 */
#include "api/message_json.hpp"

#include "talk/local_time.hpp"

namespace quoril {

nlohmann::json message_json(const StoredMessage& message) {
  return {{"msg_id", message.msg_id},
          {"sequence", message.sequence},
          {"msg_type", message.msg_type},
          {"from_id", message.from_id},
          {"nickname", message.nickname},
          {"avatar", message.avatar},
          {"send_time", local_datetime(message.created_at)},
          {"is_revoked", message.is_revoked ? 1 : 0},
          {"extra", message.extra},
          {"quote", message.quote}};
}

nlohmann::json group_message_event(std::int64_t group_id, const StoredMessage& message) {
  return {{"talk_mode", 2},
          {"to_from_id", group_id},
          {"from_id", message.from_id},
          {"body", message_json(message)}};
}

}  // namespace quoril
