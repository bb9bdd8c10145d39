#include "store/contacts.hpp"

#include <utility>

namespace quoril {

void ContactStore::add_friendship(std::int64_t a, std::int64_t b, std::int64_t now) {
  std::lock_guard lock(shared_.mutex);
  Transaction tx(shared_.db);
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    shared_.db
        .prepare(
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
  std::lock_guard lock(shared_.mutex);
  auto stmt = shared_.db.prepare(
      "SELECT 1 FROM contacts WHERE user_id = ? AND friend_id = ? "
      "UNION ALL "
      "SELECT 1 FROM group_members m1 JOIN group_members m2 ON m1.group_id = m2.group_id "
      "JOIN chat_groups g ON g.id = m1.group_id "
      "WHERE m1.user_id = ? AND m2.user_id = ? AND g.is_dismiss = 0 LIMIT 1");
  stmt.bind(1, a).bind(2, b).bind(3, a).bind(4, b);
  return stmt.step();
}

int ContactStore::unread_applies(std::int64_t user_id) {
  std::lock_guard lock(shared_.mutex);
  auto stmt = shared_.db.prepare(
      "SELECT COUNT(*) FROM contact_applies WHERE friend_id = ? AND is_read = 0");
  stmt.bind(1, user_id);
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

}  // namespace quoril
