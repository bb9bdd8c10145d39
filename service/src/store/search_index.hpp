#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.hpp"
#include "store/message_text.hpp"
#include "store/messages.hpp"

namespace quoril {

// The message index, kept in step with the messages inside the caller's transaction: on
// SQLite the FTS5 table message_index (conv, body) tokenized by the service, on PostgreSQL
// message_search (message_id, terms) whose tsvector is built from the same pieces as an array,
// so no text is ever read as query syntax.

// What search reads of a stored message, votes included; nothing for kinds without text.
std::optional<MessageText> searchable_text(Database& db, int msg_type, std::string_view extra);

// Indexes a message that has text (store/message_text.hpp, vote titles); nothing otherwise.
void index_message(Database& db, std::int64_t sequence, const ConversationRef& conversation,
                   int msg_type, std::string_view extra);
// Takes a message out of the index (revoked); nothing when it was not in it.
void unindex_message(Database& db, std::int64_t sequence);

// How the index names a conversation, one word: "g<group>" or "p<low>x<high>".
std::string conversation_term(const ConversationRef& conversation);

// Indexes, in one transaction of its own, up to `batch` of the messages stored before the
// index existed, newest first. False once none are left.
bool index_earlier_messages(Database& db, int batch);

}  // namespace quoril
