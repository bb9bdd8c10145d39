#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "realtime/hub.hpp"
#include "store/messages.hpp"

namespace quoril {

// Someone a group event names: who acted, or who was acted on.
struct EventUser {
  std::int64_t user_id = 0;
  std::string nickname;
};

// `extra` of a group event (1101 to 1110): the acting user and, for the kinds that have them,
// the users acted on. Nicknames are stored as they are; clients show them as text.
nlohmann::json group_event_extra(const EventUser& owner, const std::vector<EventUser>& members);

// `extra` of a plain line of the system (1000).
nlohmann::json system_text_extra(const std::string& content);

// Writes a line of the system (from_id 0) of kind `msg_type` (1000, or a group event
// 1101 to 1110) into the group's conversation and delivers it live to every member, like any
// message. Throws std::invalid_argument for another kind or an `extra` without the fields the
// kind needs: that is a mistake of the caller, never of a client. Does I/O on the store, so
// never on an I/O thread.
StoredMessage post_group_event(Hub& hub, MessageStore& messages, std::int64_t group_id,
                               int msg_type, const nlohmann::json& extra, std::int64_t now);

}  // namespace quoril
