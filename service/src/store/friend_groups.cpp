/*
 * Keeps each user's friend groups and which group each contact is filed under, with group 0
 * meaning none. save rewrites the whole set in one transaction and validates every id before
 * writing, so a refused save leaves the groups as they were.
 */
#include "store/friend_groups.hpp"

#include <set>

namespace quoril {
namespace {

std::set<std::int64_t> group_ids(Database& db, std::int64_t user_id) {
  auto stmt = db.prepare("SELECT id FROM contact_groups WHERE user_id = ?");
  stmt.bind(1, user_id);
  std::set<std::int64_t> ids;
  while (stmt.step()) {
    ids.insert(stmt.int64(0));
  }
  return ids;
}

}  // namespace

std::vector<FriendGroup> FriendGroupStore::list(std::int64_t user_id) {
  auto db = shared_.connection();
  // The count is computed per group from the owner's contacts filed under it; groups are ordered
  // by their sort value, then by id.
  auto stmt = db.prepare(
      "SELECT g.id, g.name, (SELECT COUNT(*) FROM contacts c WHERE c.user_id = g.user_id "
      "AND c.group_id = g.id) FROM contact_groups g WHERE g.user_id = ? ORDER BY g.sort, g.id");
  stmt.bind(1, user_id);
  std::vector<FriendGroup> items;
  while (stmt.step()) {
    items.push_back(FriendGroup{stmt.int64(0), stmt.text(1), stmt.int64(2)});
  }
  return items;
}

FriendGroupOutcome FriendGroupStore::save(std::int64_t user_id,
                                          const std::vector<FriendGroupRow>& rows,
                                          std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto existing = group_ids(db, user_id);
  std::set<std::int64_t> kept;
  // Every id is checked before anything is written, so NoSuchGroup leaves the groups untouched.
  for (const auto& row : rows) {
    if (row.id != 0) {
      if (!existing.contains(row.id)) {
        return FriendGroupOutcome::NoSuchGroup;
      }
      kept.insert(row.id);
    }
  }
  for (auto id : existing) {
    if (kept.contains(id)) {
      continue;
    }
    // Friends are filed under none before their group is deleted, so no contact is left pointing
    // at a missing group.
    db.prepare("UPDATE contacts SET group_id = 0 WHERE user_id = ? AND group_id = ?")
        .bind(1, user_id)
        .bind(2, id)
        .run();
    db.prepare("DELETE FROM contact_groups WHERE id = ?").bind(1, id).run();
  }
  // Sort values run from 1 in row order: rows [group 5, new group] give group 5 sort 1 and the new
  // group sort 2. A repeated id is written once per row, so its last row wins. Empty rows delete
  // every group.
  std::int64_t sort = 0;
  for (const auto& row : rows) {
    ++sort;
    if (row.id != 0) {
      db.prepare("UPDATE contact_groups SET name = ?, sort = ? WHERE id = ?")
          .bind(1, row.name)
          .bind(2, sort)
          .bind(3, row.id)
          .run();
    } else {
      db.prepare("INSERT INTO contact_groups (user_id, name, sort, created_at) VALUES (?, ?, ?, ?)")
          .bind(1, user_id)
          .bind(2, row.name)
          .bind(3, sort)
          .bind(4, now)
          .run();
    }
  }
  tx.commit();
  return FriendGroupOutcome::Done;
}

FriendGroupOutcome FriendGroupStore::move_friend(std::int64_t user_id, std::int64_t friend_id,
                                                 std::int64_t group_id) {
  auto db = shared_.connection();
  // Group 0 needs no check; any other id must be one of the user's groups.
  if (group_id != 0 && !group_ids(db, user_id).contains(group_id)) {
    return FriendGroupOutcome::NoSuchGroup;
  }
  auto stmt = db.prepare(
      "UPDATE contacts SET group_id = ? WHERE user_id = ? AND friend_id = ? RETURNING 1");
  stmt.bind(1, group_id).bind(2, user_id).bind(3, friend_id);
  // RETURNING 1 yields a row only when the friend is in the user's book.
  bool found = stmt.step();
  stmt.run();
  return found ? FriendGroupOutcome::Done : FriendGroupOutcome::NotFriend;
}

}  // namespace quoril
