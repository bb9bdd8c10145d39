#pragma once

#include <nlohmann/json.hpp>

#include "store/messages.hpp"

namespace quoril {

// A message record as clients read it; `extra` and `quote` travel as JSON text.
nlohmann::json message_json(const StoredMessage& message);

// Payload of the im.message event, with the conversation as its receivers name it.
nlohmann::json message_event(int talk_mode, std::int64_t to_from_id, const StoredMessage& message);

}  // namespace quoril
