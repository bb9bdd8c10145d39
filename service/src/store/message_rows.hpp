#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/messages.hpp"

namespace quoril {

// The start of every query that reads whole messages: the message as `m` with its sender's
// name and avatar (`u`), a revoked message's content blanked. Callers go on with joins or
// WHERE; read_message turns each row into a StoredMessage.
extern const std::string kMessageColumns;
// The same without its FROM: the select list alone, for queries that start from another
// table and join `messages m` and `users u` themselves.
extern const std::string kMessageFields;

// A condition on `m`: the viewer belongs to its conversation and has not deleted it for
// himself. It binds the viewer's id four times, in that order.
extern const char* const kSeenByViewer;

StoredMessage read_message(const Statement& stmt);

// Up to `limit` messages of a conversation the viewer has not deleted, from beyond `bound`
// (exclusive) in one direction, newest first either way. Older pages start at the newest
// message when `bound` is 0.
enum class PageDirection { Older, Newer };
std::vector<StoredMessage> read_page(Database& db, std::int64_t viewer, const ConversationRef& c,
                                     std::int64_t bound, int limit, PageDirection direction);

// The message `msg_id` of a conversation, unless the viewer deleted it for himself.
std::optional<StoredMessage> visible_message(Database& db, std::int64_t viewer,
                                             const ConversationRef& c, const std::string& msg_id);

}  // namespace quoril
