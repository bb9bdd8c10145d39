#include "store/search_index.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "search/pieces.hpp"
#include "store/message_kinds.hpp"
#include "store/message_text.hpp"

namespace quoril {

std::optional<MessageText> searchable_text(Database& db, int msg_type, std::string_view extra) {
  if (msg_type != kVote) {
    return message_text(msg_type, extra);
  }
  auto body = nlohmann::json::parse(extra, nullptr, false);
  if (!body.is_object() || !body.contains("vote_id") || !body["vote_id"].is_number_integer()) {
    return std::nullopt;
  }
  auto stmt = db.prepare("SELECT title FROM group_votes WHERE id = ?");
  stmt.bind(1, body["vote_id"].get<std::int64_t>());
  if (!stmt.step()) {
    return std::nullopt;
  }
  return MessageText{stmt.text(0), {}};
}

namespace {

// An array literal of the pieces; they never hold quotes, backslashes or blanks, but are
// quoted as any element would be.
std::string pieces_array(const MessageText& text, const std::string& conversation) {
  std::string out = "{";
  auto add = [&out](const std::string& piece) {
    out += out.size() > 1 ? ",\"" : "\"";
    for (char c : piece) {
      if (c == '"' || c == '\\') {
        out += '\\';
      }
      out += c;
    }
    out += '"';
    return true;
  };
  // A leading '#' keeps the conversation apart from words: no piece starts with one, so no
  // prefix search reaches it.
  add("#" + conversation);
  auto sink = [&add](const std::string& piece, std::size_t, std::size_t) { return add(piece); };
  search::for_each_piece(text.plain, sink);
  search::for_each_piece(text.also, sink);
  return out + "}";
}

}  // namespace

std::string conversation_term(const ConversationRef& c) {
  if (c.talk_mode == 2) {
    return "g" + std::to_string(c.low_id);
  }
  return "p" + std::to_string(c.low_id) + "x" + std::to_string(c.high_id);
}

namespace {

// `again`: the message may be in the index already (two instances indexing earlier messages
// side by side on PostgreSQL); a new message never is.
void add_to_index(Database& db, std::int64_t sequence, const ConversationRef& c, int msg_type,
                  std::string_view extra, bool again) {
  auto text = searchable_text(db, msg_type, extra);
  if (!text || (text->plain.empty() && text->also.empty())) {
    return;
  }
  if (db.engine() == Engine::Sqlite) {
    db.prepare("INSERT INTO message_index (rowid, conv, body) VALUES (?, ?, ?)")
        .bind(1, sequence)
        .bind(2, conversation_term(c))
        .bind(3, text->also.empty() ? text->plain : text->plain + "\n" + text->also)
        .run();
    return;
  }
  std::string sql =
      "INSERT INTO message_search (message_id, terms) VALUES (?, array_to_tsvector(CAST(? AS "
      "text[])))";
  db.prepare(again ? sql + " ON CONFLICT (message_id) DO NOTHING" : sql)
      .bind(1, sequence)
      .bind(2, pieces_array(*text, conversation_term(c)))
      .run();
}

}  // namespace

void index_message(Database& db, std::int64_t sequence, const ConversationRef& c, int msg_type,
                   std::string_view extra) {
  add_to_index(db, sequence, c, msg_type, extra, false);
}

void unindex_message(Database& db, std::int64_t sequence) {
  db.prepare(db.engine() == Engine::Sqlite ? "DELETE FROM message_index WHERE rowid = ?"
                                           : "DELETE FROM message_search WHERE message_id = ?")
      .bind(1, sequence)
      .run();
}

bool index_earlier_messages(Database& db, int batch) {
  Transaction tx(db);
  std::int64_t below = 0;
  {
    auto stmt = db.prepare("SELECT below FROM search_backfill WHERE id = 1");
    if (!stmt.step()) {
      return false;
    }
    below = stmt.int64(0);
  }
  struct Row {
    std::int64_t id;
    ConversationRef conversation;
    int msg_type;
    std::string extra;
  };
  std::vector<Row> rows;
  {
    auto stmt = db.prepare(
        "SELECT id, talk_mode, low_id, high_id, msg_type, extra FROM messages "
        "WHERE id < ? AND is_revoked = 0 ORDER BY id DESC LIMIT ?");
    stmt.bind(1, below).bind(2, std::int64_t{batch});
    while (stmt.step()) {
      rows.push_back({stmt.int64(0),
                      {static_cast<int>(stmt.int64(1)), stmt.int64(2), stmt.int64(3)},
                      static_cast<int>(stmt.int64(4)),
                      stmt.text(5)});
    }
  }
  if (rows.empty()) {
    db.exec("DELETE FROM search_backfill");
    tx.commit();
    return false;
  }
  for (const auto& row : rows) {
    add_to_index(db, row.id, row.conversation, row.msg_type, row.extra, true);
  }
  // Two instances on one PostgreSQL may take the same batch; the second one's work is
  // already done and its mark must not move back.
  db.prepare("UPDATE search_backfill SET below = ? WHERE id = 1 AND below = ?")
      .bind(1, rows.back().id)
      .bind(2, below)
      .run();
  tx.commit();
  return true;
}

}  // namespace quoril
