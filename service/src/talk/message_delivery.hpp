#pragma once

#include <cstdint>
#include <vector>

#include "realtime/hub.hpp"
#include "store/messages.hpp"

namespace quoril {

// Every stored message reaches its conversation through these: as im.message to every socket
// of every member, the sender's own included (his other devices, and the echo that confirms a
// send). Group lines of the system (from_id 0) go the same way.

// One payload for the whole group, serialised once however many sockets it reaches.
void deliver_group_message(Hub& hub, const std::vector<std::int64_t>& members,
                           std::int64_t group_id, const StoredMessage& message);

// Each side gets it under the id it names the conversation by: the sender under the
// receiver's id, the receiver under the sender's.
void deliver_private_message(Hub& hub, std::int64_t from_id, std::int64_t to_from_id,
                             const StoredMessage& message);

// Either of the above; looks the group's members up, so never on an I/O thread.
void deliver_message(Hub& hub, MessageStore& messages, int talk_mode, std::int64_t from_id,
                     std::int64_t to_from_id, const StoredMessage& message);

}  // namespace quoril
