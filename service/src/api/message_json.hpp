#pragma once

#include <nlohmann/json.hpp>

#include "store/messages.hpp"

namespace quoril {

// A message record as clients read it; `extra` and `quote` travel as JSON text.
nlohmann::json message_json(const StoredMessage& message);

// Payload of the im.message event for a group message (every member sees the same keys).
nlohmann::json group_message_event(std::int64_t group_id, const StoredMessage& message);

}  // namespace quoril
