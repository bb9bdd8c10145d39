// Reading a conversation from anywhere in its history: a page after a message, towards the
// newest, for a client that opened the conversation at a search result.
#include <algorithm>
#include <limits>

#include "store/message_rows.hpp"
#include "store/messages.hpp"

namespace quoril {

// One query serves both directions. Older takes ids below `bound`, newest first. Newer takes ids
// above it, oldest first, so LIMIT keeps those nearest `bound`, and the rows are then reversed.
// Example: with bound 100, limit 3 and ids 101 to 110 stored, rows 101, 102, 103 come back as 103,
// 102, 101.
std::vector<StoredMessage> read_page(Database& db, std::int64_t viewer, const ConversationRef& c,
                                     std::int64_t bound, int limit, PageDirection direction) {
  bool older = direction == PageDirection::Older;
  auto stmt =
      db.prepare(kMessageColumns + "WHERE m.talk_mode = ? AND m.low_id = ? AND m.high_id = ? " +
                 (older ? "AND m.id < ? " : "AND m.id > ? ") +
                 "AND NOT EXISTS (SELECT 1 FROM message_deletions d WHERE d.user_id = ? "
                 "AND d.message_id = m.id) " +
                 (older ? "ORDER BY m.id DESC LIMIT ?" : "ORDER BY m.id LIMIT ?"));
  // An Older bound of 0 or less means "from the newest", so it becomes the largest id; a Newer
  // bound of 0 already reads from the oldest.
  if (older && bound <= 0) {
    bound = std::numeric_limits<std::int64_t>::max();
  }
  // Bind order follows the placeholders: the conversation's three keys, the bound, the viewer for
  // the deletion check, then the limit.
  stmt.bind(1, std::int64_t{c.talk_mode})
      .bind(2, c.low_id)
      .bind(3, c.high_id)
      .bind(4, bound)
      .bind(5, viewer)
      .bind(6, std::int64_t{limit});
  std::vector<StoredMessage> items;
  while (stmt.step()) {
    items.push_back(read_message(stmt));
  }
  if (!older) {
    std::reverse(items.begin(), items.end());
  }
  return items;
}

std::vector<StoredMessage> MessageStore::page_newer(std::int64_t viewer, const ConversationRef& c,
                                                    std::int64_t after, int limit) {
  auto db = shared_.connection();
  return read_page(db, viewer, c, after, limit, PageDirection::Newer);
}

std::optional<StoredMessage> visible_message(Database& db, std::int64_t viewer,
                                             const ConversationRef& c, const std::string& msg_id) {
  // The unique index on (talk_mode, low_id, high_id, msg_id) leaves at most one row, and a message
  // the viewer deleted for himself is not found.
  auto stmt = db.prepare(kMessageColumns +
                         "WHERE m.talk_mode = ? AND m.low_id = ? AND m.high_id = ? "
                         "AND m.msg_id = ? AND NOT EXISTS (SELECT 1 FROM message_deletions d "
                         "WHERE d.user_id = ? AND d.message_id = m.id)");
  stmt.bind(1, std::int64_t{c.talk_mode})
      .bind(2, c.low_id)
      .bind(3, c.high_id)
      .bind(4, msg_id)
      .bind(5, viewer);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return read_message(stmt);
}

std::optional<StoredMessage> MessageStore::find_visible(std::int64_t viewer,
                                                        const ConversationRef& c,
                                                        const std::string& msg_id) {
  auto db = shared_.connection();
  return visible_message(db, viewer, c, msg_id);
}

}  // namespace quoril
