/*
 * Reads the messages to forward, stores the forwarded copies together with the list of messages a
 * merged forward carries, and resolves carried messages for readers outside the source
 * conversation. store writes the copies and their forward_items rows in one transaction. carried
 * reads those rows back, granting access through the forward that holds a message.
 */
#include "store/forwards.hpp"

#include "store/message_rows.hpp"

namespace quoril {

std::optional<std::vector<StoredMessage>> ForwardStore::readable(
    std::int64_t viewer, const ConversationRef& c, const std::vector<std::string>& msg_ids) {
  auto db = shared_.connection();
  std::vector<StoredMessage> found;
  // Fails as a whole at the first id that visible_message does not return, so the caller never
  // gets a partial selection.
  for (const auto& msg_id : msg_ids) {
    auto message = visible_message(db, viewer, c, msg_id);
    if (!message) {
      return std::nullopt;
    }
    found.push_back(std::move(*message));
  }
  return found;
}

std::vector<std::int64_t> ForwardStore::items_of(std::int64_t forward_sequence) {
  auto db = shared_.connection();
  auto stmt =
      db.prepare("SELECT message_id FROM forward_items WHERE forward_id = ? ORDER BY item_order");
  stmt.bind(1, forward_sequence);
  std::vector<std::int64_t> items;
  while (stmt.step()) {
    items.push_back(stmt.int64(0));
  }
  return items;
}

ForwardOutcome ForwardStore::store(const std::vector<ForwardCopy>& copies) {
  auto db = shared_.connection();
  Transaction tx(db);
  ForwardOutcome outcome;
  for (const auto& copy : copies) {
    const auto& message = copy.message;
    if (auto refusal = send_refusal(db, message.talk_mode, message.from_id, message.to_from_id)) {
      // Returning here drops the Transaction without a commit, which rolls back the copies already
      // stored for earlier targets.
      return {refusal, {}};
    }
    auto stored = append_message(db, message);
    if (!stored) {
      // Throwing also leaves the transaction uncommitted, so it is rolled back as well.
      throw std::runtime_error("a forwarded copy was not stored");
    }
    std::int64_t order = 0;
    // Items are numbered from 0 within each copy and keyed by the stored copy's sequence, which is
    // what items_of reads back.
    for (auto item : copy.items) {
      db.prepare("INSERT INTO forward_items (forward_id, item_order, message_id) VALUES (?, ?, ?)")
          .bind(1, stored->sequence)
          .bind(2, order++)
          .bind(3, item)
          .run();
    }
    outcome.stored.push_back(std::move(*stored));
  }
  tx.commit();
  return outcome;
}

std::vector<StoredMessage> ForwardStore::carried(std::int64_t viewer, int talk_mode,
                                                 const std::vector<std::string>& msg_ids) {
  auto db = shared_.connection();
  std::vector<StoredMessage> found;
  for (const auto& msg_id : msg_ids) {
    // The forward path requires two things. The message must be carried by a forward f in a
    // conversation the viewer reads, either as one side of a private pair or as a member of the
    // group. And f must not be a message he deleted for himself. ORDER BY m.id LIMIT 1 picks the
    // lowest row when several share the msg_id.
    auto stmt = db.prepare(
        std::string(kMessageColumns) +
        "JOIN forward_items fi ON fi.message_id = m.id JOIN messages f ON f.id = fi.forward_id "
        "WHERE m.msg_id = ? AND m.talk_mode = ? AND ("
        "(f.talk_mode = 1 AND (f.low_id = ? OR f.high_id = ?)) OR "
        "(f.talk_mode = 2 AND EXISTS (SELECT 1 FROM group_members g WHERE g.group_id = f.low_id "
        "AND g.user_id = ?))) "
        "AND NOT EXISTS (SELECT 1 FROM message_deletions d WHERE d.user_id = ? "
        "AND d.message_id = f.id) "
        "ORDER BY m.id LIMIT 1");
    stmt.bind(1, msg_id)
        .bind(2, std::int64_t{talk_mode})
        .bind(3, viewer)
        .bind(4, viewer)
        .bind(5, viewer)
        .bind(6, viewer);
    if (stmt.step()) {
      found.push_back(read_message(stmt));
      continue;
    }
    // Readers of the conversation itself open them as they are.
    auto direct = db.prepare(
        std::string(kMessageColumns) +
        "WHERE m.msg_id = ? AND m.talk_mode = ? AND ("
        "(m.talk_mode = 1 AND (m.low_id = ? OR m.high_id = ?)) OR "
        "(m.talk_mode = 2 AND EXISTS (SELECT 1 FROM group_members g WHERE g.group_id = m.low_id "
        "AND g.user_id = ?))) "
        "ORDER BY m.id LIMIT 1");
    direct.bind(1, msg_id)
        .bind(2, std::int64_t{talk_mode})
        .bind(3, viewer)
        .bind(4, viewer)
        .bind(5, viewer);
    // An id matched by neither query is left out without failing the rest.
    if (direct.step()) {
      found.push_back(read_message(direct));
    }
  }
  return found;
}

}  // namespace quoril
