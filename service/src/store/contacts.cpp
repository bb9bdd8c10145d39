/*
 * Keeps each user's contact book as one contacts row per direction, so a friendship between two
 * users is two rows, and answers the friendship checks and lists from those rows. Writes that
 * touch both directions or a session run inside a Transaction, so either every row changes or none
 * does. Each method takes its own connection from the shared database and passes values only
 * through bound parameters.
 */
#include "store/contacts.hpp"

#include <utility>

namespace quoril {

void ContactStore::add_friendship(std::int64_t a, std::int64_t b, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  // One row per direction, (a, b) then (b, a); ON CONFLICT DO NOTHING keeps an existing row with
  // its remark and group, so calling this again for users who are already friends changes nothing.
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    db.prepare(
          "INSERT INTO contacts (user_id, friend_id, created_at) VALUES (?, ?, ?) "
          "ON CONFLICT (user_id, friend_id) DO NOTHING")
        .bind(1, from)
        .bind(2, to)
        .bind(3, now)
        .run();
  }
  tx.commit();
}

bool ContactStore::share_conversation(std::int64_t a, std::int64_t b) {
  auto db = shared_.connection();
  // Three branches, any one of which is enough: b in a's book, a common group that is not
  // dismissed, or a common organization. The trailing LIMIT 1 applies to the whole union, so one
  // row answers. Only a's book is consulted, so swapping a and b can change the result.
  auto stmt = db.prepare(
      "SELECT 1 FROM contacts WHERE user_id = ? AND friend_id = ? "
      "UNION ALL "
      "SELECT 1 FROM group_members m1 JOIN group_members m2 ON m1.group_id = m2.group_id "
      "JOIN chat_groups g ON g.id = m1.group_id "
      "WHERE m1.user_id = ? AND m2.user_id = ? AND g.is_dismiss = 0 "
      "UNION ALL "
      "SELECT 1 FROM org_members o1 JOIN org_members o2 ON o2.org_id = o1.org_id "
      "WHERE o1.user_id = ? AND o2.user_id = ? LIMIT 1");
  // Each branch takes the pair in the same order, a then b.
  stmt.bind(1, a).bind(2, b).bind(3, a).bind(4, b).bind(5, a).bind(6, b);
  return stmt.step();
}

std::optional<Contact> ContactStore::contact(std::int64_t user_id, std::int64_t friend_id) {
  auto db = shared_.connection();
  auto stmt =
      db.prepare("SELECT remark, group_id FROM contacts WHERE user_id = ? AND friend_id = ?");
  stmt.bind(1, user_id).bind(2, friend_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return Contact{stmt.text(0), stmt.int64(1)};
}

bool ContactStore::set_remark(std::int64_t user_id, std::int64_t friend_id,
                              const std::string& remark) {
  auto db = shared_.connection();
  auto stmt =
      db.prepare("UPDATE contacts SET remark = ? WHERE user_id = ? AND friend_id = ? RETURNING 1");
  stmt.bind(1, remark).bind(2, user_id).bind(3, friend_id);
  // RETURNING 1 yields a row only when the contact existed; run() then steps the statement to its
  // end.
  bool found = stmt.step();
  stmt.run();
  return found;
}

bool ContactStore::remove_friendship(std::int64_t user_id, std::int64_t friend_id) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto removed = db.prepare(
      "DELETE FROM contacts WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND "
      "friend_id = ?) RETURNING 1");
  // Both directions are deleted, so the friend loses the user from his book as well.
  removed.bind(1, user_id).bind(2, friend_id).bind(3, friend_id).bind(4, user_id);
  bool found = removed.step();
  removed.run();
  if (!found) {
    return false;
  }
  // Only the user's own private session with the friend is marked deleted and has its unread count
  // cleared; the friend's session is left as it is.
  db.prepare(
        "UPDATE talk_sessions SET is_delete = 1, is_top = 2, unread_num = 0 "
        "WHERE user_id = ? AND talk_mode = 1 AND to_from_id = ?")
      .bind(1, user_id)
      .bind(2, friend_id)
      .run();
  tx.commit();
  return true;
}

std::vector<Friend> ContactStore::friends(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT u.id, u.nickname, c.remark, u.avatar, u.gender, u.motto, c.group_id "
      "FROM contacts c JOIN users u ON u.id = c.friend_id WHERE c.user_id = ? "
      "ORDER BY c.created_at, u.id");
  stmt.bind(1, user_id);
  std::vector<Friend> items;
  while (stmt.step()) {
    items.push_back(Friend{stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3),
                           static_cast<int>(stmt.int64(4)), stmt.text(5), stmt.int64(6)});
  }
  return items;
}

std::vector<std::int64_t> ContactStore::friend_ids(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare("SELECT friend_id FROM contacts WHERE user_id = ?");
  stmt.bind(1, user_id);
  std::vector<std::int64_t> ids;
  while (stmt.step()) {
    ids.push_back(stmt.int64(0));
  }
  return ids;
}

int ContactStore::unread_applies(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT COUNT(*) FROM contact_applies WHERE friend_id = ? AND status = 0 AND is_read = 0");
  stmt.bind(1, user_id);
  // COUNT(*) always yields exactly one row, so the result of step() needs no check.
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

}  // namespace quoril
