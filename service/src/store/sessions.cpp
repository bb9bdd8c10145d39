/*
 * Manages each user's talk_sessions rows. list and open read rows through the shared
 * kSessionColumns query and read_session. remove, set_disturb and clear_unread each change one
 * listed row through update_listed, while set_top first counts the other pins inside a
 * transaction. A removed session keeps its row with is_delete = 1, so open can bring it back.
 * Flags use 1 for on and 2 for off.
 */
#include "store/sessions.hpp"

namespace quoril {
namespace {

// The talk_mode test inside each join keeps a group id from matching a user id of the same number.
// A private session takes the peer's nickname and avatar and the user's remark for him, and a
// group session takes the group's name and avatar. COALESCE gives '' when there is no match.
// read_session reads these columns by position.
constexpr const char* kSessionColumns =
    "SELECT s.talk_mode, s.to_from_id, COALESCE(u.nickname, g.name, ''), COALESCE(c.remark, ''), "
    "COALESCE(u.avatar, g.avatar, ''), s.is_top, s.is_disturb, s.is_robot, s.unread_num, "
    "s.msg_text, s.updated_at FROM talk_sessions s "
    "LEFT JOIN users u ON s.talk_mode = 1 AND u.id = s.to_from_id "
    "LEFT JOIN contacts c ON s.talk_mode = 1 AND c.user_id = s.user_id "
    "AND c.friend_id = s.to_from_id "
    "LEFT JOIN chat_groups g ON s.talk_mode = 2 AND g.id = s.to_from_id ";

// The indexes must follow kSessionColumns: 0 talk_mode, 1 to_from_id, 2 name, 3 remark, 4 avatar,
// 5 to 7 the flags, 8 unread_num, 9 msg_text, 10 updated_at.
SessionRecord read_session(const Statement& stmt) {
  return SessionRecord{static_cast<int>(stmt.int64(0)),
                       stmt.int64(1),
                       stmt.text(2),
                       stmt.text(3),
                       stmt.text(4),
                       static_cast<int>(stmt.int64(5)),
                       static_cast<int>(stmt.int64(6)),
                       static_cast<int>(stmt.int64(7)),
                       stmt.int64(8),
                       stmt.text(9),
                       stmt.int64(10)};
}

// Binds user_id, talk_mode and to_from_id at first, first+1 and first+2, then returns the
// statement so more binds can follow, as in open, which binds `now` at 4.
Statement& bind_key(Statement& stmt, const SessionKey& key, int first) {
  return stmt.bind(first, key.user_id)
      .bind(first + 1, std::int64_t{key.talk_mode})
      .bind(first + 2, key.to_from_id);
}

// Runs "UPDATE talk_sessions SET <assignments>" on the listed session; false when there is none.
bool update_listed(Database& db, const SessionKey& key, const std::string& assignments) {
  // The assignments text is pasted into the SQL; the callers in this file pass only fixed
  // literals. The `is_delete = 0` condition makes a removed session count as not found.
  auto stmt = db.prepare("UPDATE talk_sessions SET " + assignments +
                         " WHERE user_id = ? AND talk_mode = ? AND to_from_id = ? "
                         "AND is_delete = 0 RETURNING 1");
  bind_key(stmt, key, 1);
  // The statement returns a row only when a row was updated, so `found` is true exactly when the
  // session is listed.
  bool found = stmt.step();
  stmt.run();
  return found;
}

}  // namespace

std::vector<SessionRecord> SessionStore::list(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(std::string(kSessionColumns) +
                         "WHERE s.user_id = ? AND s.is_delete = 0 "
                         "ORDER BY s.updated_at DESC, s.talk_mode, s.to_from_id");
  stmt.bind(1, user_id);
  std::vector<SessionRecord> items;
  while (stmt.step()) {
    items.push_back(read_session(stmt));
  }
  return items;
}

SessionRecord SessionStore::open(const SessionKey& key, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  {
    // A new key is inserted with `now`. A removed row comes back with updated_at set to `now`, so
    // it rises to the top of the list. A row that is already listed keeps its updated_at, so
    // opening it again does not reorder the list.
    auto upsert = db.prepare(
        "INSERT INTO talk_sessions (user_id, talk_mode, to_from_id, updated_at) "
        "VALUES (?, ?, ?, ?) ON CONFLICT (user_id, talk_mode, to_from_id) DO UPDATE SET "
        "updated_at = CASE WHEN talk_sessions.is_delete = 1 THEN excluded.updated_at "
        "ELSE talk_sessions.updated_at END, is_delete = 0");
    bind_key(upsert, key, 1).bind(4, now).run();
  }
  auto stmt = db.prepare(std::string(kSessionColumns) +
                         "WHERE s.user_id = ? AND s.talk_mode = ? AND s.to_from_id = ?");
  // The upsert above guarantees the row, so the result of step is not checked. Reading inside tx
  // returns the state just written.
  bind_key(stmt, key, 1).step();
  auto record = read_session(stmt);
  tx.commit();
  return record;
}

bool SessionStore::remove(const SessionKey& key) {
  auto db = shared_.connection();
  // A removed session is neither pinned nor unread; do-not-disturb stays for its return.
  return update_listed(db, key, "is_delete = 1, is_top = 2, unread_num = 0");
}

PinOutcome SessionStore::set_top(const SessionKey& key, bool on, int max_pinned) {
  auto db = shared_.connection();
  Transaction tx(db);
  if (on) {
    // The count leaves out this session itself. With max_pinned 3 and three pins including this
    // one, the count is 2, so pinning it again still succeeds. Unpinning skips the count.
    auto pinned = db.prepare(
        "SELECT COUNT(*) FROM talk_sessions WHERE user_id = ? AND is_delete = 0 AND is_top = 1 "
        "AND NOT (talk_mode = ? AND to_from_id = ?)");
    bind_key(pinned, key, 1).step();
    if (pinned.int64(0) >= max_pinned) {
      // Nothing has been written yet, so returning without commit changes nothing.
      return PinOutcome::LimitReached;
    }
  }
  if (!update_listed(db, key, on ? "is_top = 1" : "is_top = 2")) {
    return PinOutcome::NotListed;
  }
  tx.commit();
  return PinOutcome::Done;
}

bool SessionStore::set_disturb(const SessionKey& key, bool on) {
  auto db = shared_.connection();
  return update_listed(db, key, on ? "is_disturb = 1" : "is_disturb = 2");
}

bool SessionStore::clear_unread(const SessionKey& key) {
  auto db = shared_.connection();
  return update_listed(db, key, "unread_num = 0");
}

}  // namespace quoril
