#include "store/message_search.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "store/message_rows.hpp"
#include "store/search_index.hpp"

namespace quoril {
namespace {

// Beyond this many conversations a search no longer names them in the index query (the
// query would grow too long); it reads matches of all conversations and keeps the viewer's.
constexpr std::size_t kMaxNamedConversations = 200;

struct Candidate {
  StoredMessage message;
  ConversationRef conversation;
};

std::vector<std::string> viewer_conversations(Database& db, std::int64_t viewer) {
  // Every private message brings both users' sessions along (append_message), and a session
  // row is never removed, only hidden: the rows name every private conversation there is.
  auto stmt = db.prepare(
      "SELECT 1, to_from_id FROM talk_sessions WHERE user_id = ? AND talk_mode = 1 "
      "UNION ALL SELECT 2, group_id FROM group_members WHERE user_id = ?");
  stmt.bind(1, viewer).bind(2, viewer);
  std::vector<std::string> terms;
  while (stmt.step()) {
    terms.push_back(conversation_term(
        ConversationRef::of(static_cast<int>(stmt.int64(0)), viewer, stmt.int64(1))));
  }
  return terms;
}

// The index query, built from pieces only: they hold letters, digits, ideographs and emoji,
// never a quote, blank or operator, so nothing the user typed is read as syntax.
std::string index_query(Engine engine, const std::vector<search::Term>& terms,
                        const std::vector<std::string>& conversations) {
  bool sqlite = engine == Engine::Sqlite;
  std::string body;
  for (const auto& term : terms) {
    for (const auto& piece : search::index_pieces(term)) {
      if (!body.empty()) {
        body += sqlite ? " AND " : " & ";
      }
      body += sqlite ? "\"" + piece.text + "\"" + (piece.prefix ? " *" : "")
                     : "'" + piece.text + "'" + (piece.prefix ? ":*" : "");
    }
  }
  if (sqlite) {
    body = "body : (" + body + ")";
  }
  if (conversations.empty()) {
    return body;
  }
  std::string named;
  for (const auto& conversation : conversations) {
    if (!named.empty()) {
      named += sqlite ? " OR " : " | ";
    }
    named += sqlite ? "\"" + conversation + "\"" : "'#" + conversation + "'";
  }
  return sqlite ? "conv : (" + named + ") AND " + body : "(" + named + ") & " + body;
}

std::string candidates_sql(Engine engine, const SearchFilter& filter) {
  std::string sql = kMessageFields + ", m.talk_mode, m.low_id, m.high_id ";
  if (engine == Engine::Sqlite) {
    // CROSS JOIN keeps the index as the outer loop: it hands rows over newest first and the
    // page stops after a few of them.
    sql +=
        "FROM message_index CROSS JOIN messages m ON m.id = message_index.rowid "
        "LEFT JOIN users u ON u.id = m.from_id "
        "WHERE message_index MATCH ? AND message_index.rowid < ? ";
  } else {
    sql +=
        "FROM message_search s JOIN messages m ON m.id = s.message_id "
        "LEFT JOIN users u ON u.id = m.from_id "
        "WHERE s.terms @@ CAST(? AS tsquery) AND s.message_id < ? ";
  }
  sql += "AND m.is_revoked = 0 AND ";
  sql += kSeenByViewer;
  if (filter.conversation) {
    sql += " AND m.talk_mode = ? AND m.low_id = ? AND m.high_id = ?";
  }
  if (filter.from_id != 0) {
    sql += " AND m.from_id = ?";
  }
  if (filter.msg_type != 0) {
    sql += " AND m.msg_type = ?";
  }
  if (filter.since != 0) {
    sql += " AND m.created_at >= ?";
  }
  if (filter.until != 0) {
    sql += " AND m.created_at < ?";
  }
  sql += engine == Engine::Sqlite ? " ORDER BY message_index.rowid DESC LIMIT ?"
                                  : " ORDER BY s.message_id DESC LIMIT ?";
  return sql;
}

std::vector<Candidate> candidates(Database& db, std::int64_t viewer, const SearchFilter& filter,
                                  const std::string& query, std::int64_t before, int count) {
  auto stmt = db.prepare(candidates_sql(db.engine(), filter));
  stmt.bind(1, query).bind(2, before);
  for (int i = 3; i < 7; ++i) {
    stmt.bind(i, viewer);
  }
  int next = 7;
  if (const auto& c = filter.conversation) {
    stmt.bind(next, std::int64_t{c->talk_mode})
        .bind(next + 1, c->low_id)
        .bind(next + 2, c->high_id);
    next += 3;
  }
  if (filter.from_id != 0) {
    stmt.bind(next++, filter.from_id);
  }
  if (filter.msg_type != 0) {
    stmt.bind(next++, std::int64_t{filter.msg_type});
  }
  if (filter.since != 0) {
    stmt.bind(next++, filter.since);
  }
  if (filter.until != 0) {
    stmt.bind(next++, filter.until);
  }
  stmt.bind(next, std::int64_t{count});
  std::vector<Candidate> rows;
  while (stmt.step()) {
    rows.push_back(
        {read_message(stmt), {static_cast<int>(stmt.int64(10)), stmt.int64(11), stmt.int64(12)}});
  }
  return rows;
}

// The conversation as the viewer sees it in his session list: key, name and picture.
void label(Database& db, std::int64_t viewer, const ConversationRef& c, FoundMessage& found) {
  found.talk_mode = c.talk_mode;
  if (c.talk_mode == 2) {
    found.to_from_id = c.low_id;
    auto stmt = db.prepare("SELECT name, avatar FROM chat_groups WHERE id = ?");
    stmt.bind(1, c.low_id);
    if (stmt.step()) {
      found.name = stmt.text(0);
      found.avatar = stmt.text(1);
    }
    return;
  }
  found.to_from_id = c.low_id == viewer ? c.high_id : c.low_id;
  auto stmt = db.prepare(
      "SELECT u.nickname, u.avatar, COALESCE(c.remark, '') FROM users u "
      "LEFT JOIN contacts c ON c.user_id = ? AND c.friend_id = u.id WHERE u.id = ?");
  stmt.bind(1, viewer).bind(2, found.to_from_id);
  if (stmt.step()) {
    auto remark = stmt.text(2);
    found.name = remark.empty() ? stmt.text(0) : remark;
    found.avatar = stmt.text(1);
  }
}

}  // namespace

SearchPage MessageSearchStore::search(std::int64_t viewer, const SearchRequest& request) {
  SearchPage page;
  page.cursor = request.before;
  auto terms = search::query_terms(request.keyword);
  if (terms.empty()) {
    return page;  // only punctuation: nothing to look for
  }
  auto db = shared_.connection();
  std::vector<std::string> named;
  if (request.filter.conversation) {
    named.push_back(conversation_term(*request.filter.conversation));
  } else {
    named = viewer_conversations(db, viewer);
    if (named.empty()) {
      return page;
    }
    if (named.size() > kMaxNamedConversations) {
      named.clear();
    }
  }
  auto query = index_query(db.engine(), terms, named);
  // The index may propose more than matches (ideographs of a longer word spread apart, words
  // longer than their indexed start): batches go on until the page is full or nothing is left.
  const int batch = std::max(request.limit * 2, 20);
  auto before = request.before > 0 ? request.before : std::numeric_limits<std::int64_t>::max();
  // Names and pictures, once per conversation of the page.
  std::map<std::pair<int, std::int64_t>, FoundMessage> labels;
  while (static_cast<int>(page.items.size()) < request.limit) {
    auto rows = candidates(db, viewer, request.filter, query, before, batch);
    for (auto& row : rows) {
      before = row.message.sequence;
      auto text = searchable_text(db, row.message.msg_type, row.message.extra);
      auto hits = text ? search::match(terms, text->plain, text->also) : std::nullopt;
      if (!hits) {
        continue;
      }
      // The viewer is one of a private conversation's two users: the sum names the other.
      auto key = std::make_pair(row.conversation.talk_mode,
                                row.conversation.low_id + row.conversation.high_id);
      auto labelled = labels.find(key);
      if (labelled == labels.end()) {
        labelled = labels.emplace(key, FoundMessage{}).first;
        label(db, viewer, row.conversation, labelled->second);
      }
      FoundMessage found;
      found.talk_mode = labelled->second.talk_mode;
      found.to_from_id = labelled->second.to_from_id;
      found.name = labelled->second.name;
      found.avatar = labelled->second.avatar;
      found.record = std::move(row.message);
      found.text = std::move(text->plain);
      found.hits = std::move(*hits);
      page.items.push_back(std::move(found));
      if (static_cast<int>(page.items.size()) == request.limit) {
        break;
      }
    }
    if (static_cast<int>(rows.size()) < batch) {
      break;
    }
  }
  if (!page.items.empty()) {
    page.cursor = page.items.back().record.sequence;
  }
  return page;
}

bool MessageSearchStore::index_earlier(int batch) {
  auto db = shared_.connection();
  return index_earlier_messages(db, batch);
}

}  // namespace quoril
