/*
 * Builds the JSON clients read for a stored message, and wraps it as the im.message event payload
 * with talk mode and conversation id.
 */
#include "talk/message_json.hpp"

#include "talk/local_time.hpp"

namespace quoril {

nlohmann::json message_json(const StoredMessage& message) {
  // send_time is rendered in local time, and is_revoked as 0 or 1 rather than as a JSON boolean.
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

nlohmann::json message_event(int talk_mode, std::int64_t to_from_id, const StoredMessage& message) {
  return {{"talk_mode", talk_mode},
          {"to_from_id", to_from_id},
          {"from_id", message.from_id},
          {"body", message_json(message)}};
}

}  // namespace quoril
