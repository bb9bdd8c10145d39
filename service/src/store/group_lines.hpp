#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/messages.hpp"

namespace quoril {

// The lines the service writes into a group conversation when the group changes (created,
// joined, left, members removed, muted...). Each runs inside the caller's transaction.

// A line of the system (from_id 0) of `kind` with its body; every member's session moves to it.
StoredMessage append_group_line(Database& db, std::int64_t group_id, int kind,
                                const nlohmann::json& extra, std::int64_t now);

std::string nickname_of(Database& db, std::int64_t user_id);
// {owner_id, owner_name}: who acted.
nlohmann::json acted_by(Database& db, std::int64_t user_id);
// As acted_by, with `members`: the users acted on, each {user_id, nickname}.
nlohmann::json acted_on(Database& db, std::int64_t actor, const std::vector<std::int64_t>& users);

// The group leaves the user's session list (he left it or was removed).
void drop_group_session(Database& db, std::int64_t user_id, std::int64_t group_id);

}  // namespace quoril
