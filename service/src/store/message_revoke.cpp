// Revoking a message: the message itself, the quotes that keep a snapshot of it, and the
// members' session summaries while it is the conversation's latest.
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "store/messages.hpp"
#include "store/search_index.hpp"

namespace quoril {
namespace {

// Answers keep a snapshot of what they quote; once that message is revoked its content must
// not live on in them.
void forget_quoted_content(Database& db, const ConversationRef& c, std::int64_t sequence) {
  std::string msg_id;
  {
    auto stmt = db.prepare("SELECT msg_id FROM messages WHERE id = ?");
    stmt.bind(1, sequence);
    if (!stmt.step()) {
      return;
    }
    msg_id = stmt.text(0);
  }
  // LIKE only narrows the rows down ('_' in an id matches any character); the parsed
  // quote decides.
  auto answers = db.prepare(
      "SELECT id, quote FROM messages WHERE talk_mode = ? AND low_id = ? AND high_id = ? "
      "AND quote LIKE ?");
  answers.bind(1, std::int64_t{c.talk_mode})
      .bind(2, c.low_id)
      .bind(3, c.high_id)
      .bind(4, "%" + msg_id + "%");
  std::vector<std::pair<std::int64_t, std::string>> changed;
  while (answers.step()) {
    auto quote = nlohmann::json::parse(answers.text(1), nullptr, false);
    if (quote.is_object() && quote.value("quote_id", "") == msg_id) {
      quote["content"] = kRevokedText;
      changed.emplace_back(answers.int64(0), quote.dump());
    }
  }
  for (const auto& [id, quote] : changed) {
    db.prepare("UPDATE messages SET quote = ? WHERE id = ?").bind(1, quote).bind(2, id).run();
  }
}

}  // namespace

void MessageStore::revoke(const ConversationRef& c, std::int64_t sequence,
                          const std::string& remark) {
  auto db = shared_.connection();
  Transaction tx(db);
  db.prepare("UPDATE messages SET is_revoked = 1 WHERE id = ?").bind(1, sequence).run();
  // Nobody may find by search what nobody can read any more.
  unindex_message(db, sequence);
  forget_quoted_content(db, c, sequence);
  auto latest =
      db.prepare("SELECT MAX(id) FROM messages WHERE talk_mode = ? AND low_id = ? AND high_id = ?");
  latest.bind(1, std::int64_t{c.talk_mode}).bind(2, c.low_id).bind(3, c.high_id);
  latest.step();
  if (latest.int64(0) == sequence) {
    if (c.talk_mode == 2) {
      db.prepare("UPDATE talk_sessions SET msg_text = ? WHERE talk_mode = 2 AND to_from_id = ?")
          .bind(1, remark)
          .bind(2, c.low_id)
          .run();
    } else {
      db.prepare(
            "UPDATE talk_sessions SET msg_text = ? WHERE talk_mode = 1 AND "
            "((user_id = ? AND to_from_id = ?) OR (user_id = ? AND to_from_id = ?))")
          .bind(1, remark)
          .bind(2, c.low_id)
          .bind(3, c.high_id)
          .bind(4, c.high_id)
          .bind(5, c.low_id)
          .run();
    }
  }
  tx.commit();
}

}  // namespace quoril
