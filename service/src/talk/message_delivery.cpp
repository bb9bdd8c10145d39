/*
 * Pushes a stored message over the Hub as an im.message event. A group gets one payload for all
 * members. A private message is published once per side, each naming the other's id as to_from_id.
 * deliver_message picks between the two by talk_mode.
 */
#include "talk/message_delivery.hpp"

#include "talk/message_json.hpp"

namespace quoril {

void deliver_group_message(Hub& hub, const std::vector<std::int64_t>& members,
                           std::int64_t group_id, const StoredMessage& message) {
  hub.publish(members, "im.message", message_event(2, group_id, message));
}

void deliver_private_message(Hub& hub, std::int64_t from_id, std::int64_t to_from_id,
                             const StoredMessage& message) {
  hub.publish({from_id}, "im.message", message_event(1, to_from_id, message));
  // A message to oneself would otherwise reach the same sockets twice.
  if (to_from_id != from_id) {
    hub.publish({to_from_id}, "im.message", message_event(1, from_id, message));
  }
}

void deliver_message(Hub& hub, MessageStore& messages, int talk_mode, std::int64_t from_id,
                     std::int64_t to_from_id, const StoredMessage& message) {
  if (talk_mode == 2) {
    deliver_group_message(hub, messages.audience(ConversationRef::of(2, from_id, to_from_id)),
                          to_from_id, message);
  } else {
    deliver_private_message(hub, from_id, to_from_id, message);
  }
}

}  // namespace quoril
