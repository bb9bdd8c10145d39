#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/messages.hpp"

namespace quoril {

// The lines the service writes into a group conversation when the group changes (created,
// joined, left, members removed, muted...). They are built and stored only here, inside the
// transaction of the change itself: the change and its line are kept together or not at all.
// Once the transaction has committed, the API layer publishes each line to the members the
// change names, through deliver_group_message (talk/message_delivery) like any group message.

// Someone a group line names: who acted, or who was acted on.
struct EventUser {
  std::int64_t user_id = 0;
  std::string nickname;
};

// `extra` of a group event (1101 to 1110): the acting user and, for the kinds that have them,
// the users acted on. Nicknames are stored as they are; clients show them as text.
nlohmann::json group_event_extra(const EventUser& owner, const std::vector<EventUser>& members);

// `extra` of a plain line of the system (1000).
nlohmann::json system_text_extra(const std::string& content);

// Stores a line of the system (from_id 0) of `kind` (1000, or a group event 1101 to 1110) in
// the caller's transaction; every member's session moves to it. Throws std::invalid_argument
// for another kind or an `extra` without the fields the kind needs: that is a mistake of the
// caller, never of a client, and the throw rolls the whole change back.
StoredMessage append_group_line(Database& db, std::int64_t group_id, int kind,
                                const nlohmann::json& extra, std::int64_t now);

std::string nickname_of(Database& db, std::int64_t user_id);
// {owner_id, owner_name}: who acted.
nlohmann::json acted_by(Database& db, std::int64_t user_id);
// As acted_by, with `members`: the users acted on, each {user_id, nickname} (a list, maybe empty).
nlohmann::json acted_on(Database& db, std::int64_t actor, const std::vector<std::int64_t>& users);

// The group leaves the user's session list (he left it or was removed).
void drop_group_session(Database& db, std::int64_t user_id, std::int64_t group_id);

}  // namespace quoril
