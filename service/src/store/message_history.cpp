/*
 * Reads one page of a conversation's history for the history dialog. It builds the SQL around the
 * optional kind filter and binds placeholders in the same order as the SQL text.
 */
#include "store/message_history.hpp"

#include <limits>
#include <string>

#include "store/message_rows.hpp"

namespace quoril {

std::vector<StoredMessage> MessageHistoryStore::page(std::int64_t viewer, const ConversationRef& c,
                                                     const HistoryQuery& query) {
  auto db = shared_.connection();
  std::string sql = std::string(kMessageColumns) +
                    "WHERE m.talk_mode = ? AND m.low_id = ? AND m.high_id = ? AND m.id < ? "
                    "AND m.created_at < ? "
                    "AND NOT EXISTS (SELECT 1 FROM message_deletions d WHERE d.user_id = ? "
                    "AND d.message_id = m.id) ";
  if (query.msg_type != 0) {
    sql += "AND m.msg_type = ? AND m.is_revoked = 0 ";
  }
  sql += "ORDER BY m.id DESC LIMIT ?";
  auto stmt = db.prepare(sql);
  // A zero bound means no bound, so it becomes the largest int64 and the m.id < ? and m.created_at
  // < ? conditions let every row through.
  constexpr auto kNoBound = std::numeric_limits<std::int64_t>::max();
  stmt.bind(1, std::int64_t{c.talk_mode})
      .bind(2, c.low_id)
      .bind(3, c.high_id)
      .bind(4, query.before > 0 ? query.before : kNoBound)
      .bind(5, query.until > 0 ? query.until : kNoBound)
      .bind(6, viewer);
  // The placeholder numbers follow the SQL text. With msg_type 3, the kind binds at 7 and the
  // limit at 8; with msg_type 0, the limit takes 7.
  int next = 7;
  if (query.msg_type != 0) {
    stmt.bind(next++, std::int64_t{query.msg_type});
  }
  stmt.bind(next, std::int64_t{query.limit});
  std::vector<StoredMessage> items;
  while (stmt.step()) {
    items.push_back(read_message(stmt));
  }
  return items;
}

}  // namespace quoril
