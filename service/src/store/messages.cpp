/*
 * Stores messages and reads them back. append_message inserts the row, writes its search index
 * entry, moves every member's session to it and rereads it. send wraps the same work in one
 * transaction, first answering a retried client id and then checking the sender's rights. Every
 * read goes through kMessageColumns and read_message, whose column positions must stay in step,
 * and per-user deletions are rows that reads exclude with NOT EXISTS.
 */
#include "store/messages.hpp"

#include <algorithm>
#include <stdexcept>

#include "security/random.hpp"
#include "store/message_kinds.hpp"
#include "store/message_rows.hpp"
#include "store/search_index.hpp"

namespace quoril {

// A revoked message reads as '{}' in extra and quote, whatever is stored. The LEFT JOIN keeps
// messages whose from_id matches no user, with an empty nickname and avatar.
const std::string kMessageFields =
    "SELECT m.id, m.msg_id, m.msg_type, m.from_id, COALESCE(u.nickname, ''), "
    "COALESCE(u.avatar, ''), m.created_at, m.is_revoked, "
    "CASE WHEN m.is_revoked = 1 THEN '{}' ELSE m.extra END, "
    "CASE WHEN m.is_revoked = 1 THEN '{}' ELSE m.quote END ";
const std::string kMessageColumns =
    kMessageFields + "FROM messages m LEFT JOIN users u ON u.id = m.from_id ";

// Every placeholder takes the viewer's id, four in all. A private message is his when he is either
// side, and a group message is his when he is a member now.
const char* const kSeenByViewer =
    "((m.talk_mode = 1 AND (m.low_id = ? OR m.high_id = ?)) OR (m.talk_mode = 2 AND EXISTS "
    "(SELECT 1 FROM group_members g WHERE g.group_id = m.low_id AND g.user_id = ?))) "
    "AND NOT EXISTS (SELECT 1 FROM message_deletions d WHERE d.user_id = ? AND "
    "d.message_id = m.id)";

StoredMessage read_message(const Statement& stmt) {
  // The indices follow the select list in kMessageFields; is_revoked counts as true only when it
  // is stored as 1.
  return StoredMessage{stmt.int64(0), stmt.text(1),       static_cast<int>(stmt.int64(2)),
                       stmt.int64(3), stmt.text(4),       stmt.text(5),
                       stmt.int64(6), stmt.int64(7) == 1, stmt.text(8),
                       stmt.text(9)};
}

namespace {

// The session of `user` moves to the message; `own` messages leave the user's count at 0.
constexpr const char* kSessionUpsertTail =
    " ON CONFLICT (user_id, talk_mode, to_from_id) DO UPDATE SET "
    "unread_num = CASE WHEN excluded.unread_num = 0 THEN 0 ELSE talk_sessions.unread_num + 1 END, "
    "msg_text = excluded.msg_text, updated_at = excluded.updated_at, is_delete = 0";

// With `own`, the insert starts at 0 unread and the shared tail resets an existing count to 0.
// Otherwise the count rises by one, so a peer with 4 unread goes to 5.
void touch_private_session(Database& db, std::int64_t user, std::int64_t peer, bool own,
                           const std::string& summary, std::int64_t at) {
  db.prepare(std::string("INSERT INTO talk_sessions (user_id, talk_mode, to_from_id, unread_num, "
                         "msg_text, updated_at) VALUES (?, 1, ?, ?, ?, ?)") +
             kSessionUpsertTail)
      .bind(1, user)
      .bind(2, peer)
      .bind(3, std::int64_t{own ? 0 : 1})
      .bind(4, summary)
      .bind(5, at)
      .run();
}

void touch_group_sessions(Database& db, std::int64_t group_id, std::int64_t sender,
                          const std::string& summary, std::int64_t at) {
  // One INSERT … SELECT touches every current member at once: 0 unread for the sender and one more
  // for everyone else. A sender who is not a member gets no session.
  db.prepare(std::string("INSERT INTO talk_sessions (user_id, talk_mode, to_from_id, unread_num, "
                         "msg_text, updated_at) "
                         "SELECT user_id, 2, group_id, CASE WHEN user_id = ? THEN 0 ELSE 1 END, "
                         "?, ? FROM group_members WHERE group_id = ?") +
             kSessionUpsertTail)
      .bind(1, sender)
      .bind(2, summary)
      .bind(3, at)
      .bind(4, group_id)
      .run();
}

// Reads a message by sequence, including one that someone deleted for himself.
std::optional<StoredMessage> message_by_sequence(Database& db, std::int64_t sequence) {
  auto stmt = db.prepare(std::string(kMessageColumns) + "WHERE m.id = ?");
  stmt.bind(1, sequence);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read_message(stmt);
}

std::optional<std::int64_t> sequence_of(Database& db, const ConversationRef& c,
                                        const std::string& msg_id) {
  auto stmt = db.prepare(
      "SELECT id FROM messages WHERE talk_mode = ? AND low_id = ? AND high_id = ? AND msg_id = ?");
  stmt.bind(1, std::int64_t{c.talk_mode}).bind(2, c.low_id).bind(3, c.high_id).bind(4, msg_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return stmt.int64(0);
}

}  // namespace

// Example: user 7 writing to 3 and user 3 writing to 7 both give {1, 3, 7}, and group 12 gives {2,
// 12, 0} for any uid. Any talk_mode other than 2 is treated as private.
ConversationRef ConversationRef::of(int talk_mode, std::int64_t uid, std::int64_t to_from_id) {
  if (talk_mode == 2) {
    return {2, to_from_id, 0};
  }
  return {1, std::min(uid, to_from_id), std::max(uid, to_from_id)};
}

std::optional<StoredMessage> append_message(Database& db, const NewMessage& message) {
  auto where = ConversationRef::of(message.talk_mode, message.from_id, message.to_from_id);
  std::int64_t sequence = 0;
  {
    // When the msg_id is taken, nothing is inserted and RETURNING yields no row, so the function
    // returns before the index or any session is written.
    auto insert = db.prepare(
        "INSERT INTO messages (talk_mode, low_id, high_id, msg_id, from_id, msg_type, extra, "
        "quote, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (talk_mode, low_id, high_id, msg_id) DO NOTHING RETURNING id");
    insert.bind(1, std::int64_t{where.talk_mode})
        .bind(2, where.low_id)
        .bind(3, where.high_id)
        .bind(4, message.msg_id.empty() ? random_hex(16) : message.msg_id)
        .bind(5, message.from_id)
        .bind(6, std::int64_t{message.msg_type})
        .bind(7, message.extra)
        .bind(8, message.quote)
        .bind(9, message.created_at);
    if (!insert.step()) {
      return std::nullopt;
    }
    sequence = insert.int64(0);
  }
  // The index entry and the session updates share the caller's transaction with the row, so they
  // stand or fall together.
  index_message(db, sequence, where, message.msg_type, message.extra);
  auto summary = message_summary(message.msg_type, message.extra);
  if (message.talk_mode == 2) {
    touch_group_sessions(db, message.to_from_id, message.from_id, summary, message.created_at);
  } else {
    touch_private_session(db, message.from_id, message.to_from_id, true, summary,
                          message.created_at);
    // A message to oneself has a single session, which the line above already left at 0 unread.
    if (message.to_from_id != message.from_id) {
      touch_private_session(db, message.to_from_id, message.from_id, false, summary,
                            message.created_at);
    }
  }
  // Rereading by sequence adds the sender's nickname and avatar from the join.
  return message_by_sequence(db, sequence);
}

std::optional<StoredMessage> MessageStore::append(const NewMessage& message) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto stored = append_message(db, message);
  // Commits only when something was stored; a taken msg_id leaves the transaction uncommitted.
  if (stored) {
    tx.commit();
  }
  return stored;
}

SendOutcome MessageStore::send(const NewMessage& message) {
  auto where = ConversationRef::of(message.talk_mode, message.from_id, message.to_from_id);
  auto db = shared_.connection();
  Transaction tx(db);
  // A client message id already stored: the sender's own retry gets the stored message back.
  auto earlier_send = [&]() -> std::optional<SendOutcome> {
    auto sequence = sequence_of(db, where, message.msg_id);
    if (!sequence) {
      return std::nullopt;
    }
    auto earlier = message_by_sequence(db, *sequence);
    // The same client id from another sender in this conversation gives IdTaken, not Repeated.
    if (earlier && earlier->from_id == message.from_id) {
      return SendOutcome{SendStatus::Repeated, std::move(earlier)};
    }
    return SendOutcome{SendStatus::IdTaken, std::nullopt};
  };
  // The look-up comes before the rights check, so a retry gets its stored copy even if the sender
  // may no longer send. An empty msg_id skips the look-up, since a fresh id will be made.
  if (!message.msg_id.empty()) {
    if (auto outcome = earlier_send()) {
      return std::move(*outcome);
    }
  }
  // A refusal returns before anything is written.
  if (auto refusal = send_refusal(db, message.talk_mode, message.from_id, message.to_from_id)) {
    return {SendStatus::Refused, std::nullopt, *refusal};
  }
  auto stored = append_message(db, message);
  if (!stored) {
    // On PostgreSQL transactions run side by side: a retry with the same id can be stored
    // between the look-up above and the insert, which then stores nothing. It answers as if it
    // had come second.
    auto outcome = earlier_send();
    // A conflict with no row behind it is raised as an exception.
    if (!outcome) {
      throw std::runtime_error("a message that was not stored was not found either");
    }
    return std::move(*outcome);
  }
  tx.commit();
  return {SendStatus::Stored, std::move(stored)};
}

std::optional<SendRefusal> MessageStore::refusal(int talk_mode, std::int64_t from,
                                                 std::int64_t to_from_id) {
  auto db = shared_.connection();
  return send_refusal(db, talk_mode, from, to_from_id);
}

std::vector<StoredMessage> MessageStore::page(std::int64_t viewer, const ConversationRef& c,
                                              std::int64_t before, int limit) {
  auto db = shared_.connection();
  return read_page(db, viewer, c, before, limit, PageDirection::Older);
}

std::optional<StoredMessage> MessageStore::find(const ConversationRef& c,
                                                const std::string& msg_id) {
  auto db = shared_.connection();
  auto sequence = sequence_of(db, c, msg_id);
  // There is no viewer filter here, so a message that someone deleted for himself is still found.
  return sequence ? message_by_sequence(db, *sequence) : std::nullopt;
}

bool MessageStore::delete_for(std::int64_t user, const ConversationRef& c,
                              const std::vector<std::string>& msg_ids) {
  auto db = shared_.connection();
  Transaction tx(db);
  // This is all or nothing: the first unknown id returns before commit, so deletions already added
  // in this call are not committed. An empty list commits nothing and returns true, and repeated
  // deletions are ignored.
  for (const auto& msg_id : msg_ids) {
    auto sequence = sequence_of(db, c, msg_id);
    if (!sequence) {
      return false;
    }
    db.prepare(
          "INSERT INTO message_deletions (user_id, message_id) VALUES (?, ?) "
          "ON CONFLICT (user_id, message_id) DO NOTHING")
        .bind(1, user)
        .bind(2, *sequence)
        .run();
  }
  tx.commit();
  return true;
}

std::vector<std::int64_t> MessageStore::audience(const ConversationRef& c) {
  if (c.talk_mode != 2) {
    // A private conversation's audience needs no query; talking to oneself gives the single id
    // once.
    return c.low_id == c.high_id ? std::vector{c.low_id} : std::vector{c.low_id, c.high_id};
  }
  auto db = shared_.connection();
  // Only current members are returned, so someone who has left gets no events.
  auto stmt = db.prepare("SELECT user_id FROM group_members WHERE group_id = ?");
  stmt.bind(1, c.low_id);
  std::vector<std::int64_t> ids;
  while (stmt.step()) {
    ids.push_back(stmt.int64(0));
  }
  return ids;
}

}  // namespace quoril
