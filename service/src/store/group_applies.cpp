/*
 * Handles applications to join public chat groups: applicants file them, and the group's managers
 * list and decide them. Deciding goes through decidable, which loads the application and checks
 * both the actor and the application's status. Agreeing then adds the member and appends a join
 * line in the same transaction. Each result carries the group id and the users concerned: the
 * managers for a new application, and every member after a join.
 */
#include "store/group_applies.hpp"

#include "store/group_lines.hpp"
#include "store/message_kinds.hpp"

namespace quoril {
namespace {

// Ends with a space so a WHERE clause can follow; the column order is the one read_applies reads.
constexpr const char* kApplyColumns =
    "SELECT a.id, a.user_id, u.nickname, u.avatar, a.remark, a.created_at, g.name "
    "FROM group_applies a JOIN users u ON u.id = a.user_id JOIN chat_groups g ON g.id = "
    "a.group_id ";

std::vector<GroupApply> read_applies(Statement& stmt) {
  std::vector<GroupApply> items;
  while (stmt.step()) {
    items.push_back(GroupApply{stmt.int64(0), stmt.int64(1), stmt.text(2), stmt.text(3),
                               stmt.text(4), stmt.int64(5), stmt.text(6)});
  }
  return items;
}

// Members with leader 1 or 2, the same set that `all` treats as owners and administrators.
std::vector<std::int64_t> managers(Database& db, std::int64_t group_id) {
  auto stmt =
      db.prepare("SELECT user_id FROM group_members WHERE group_id = ? AND leader IN (1, 2)");
  stmt.bind(1, group_id);
  std::vector<std::int64_t> ids;
  while (stmt.step()) {
    ids.push_back(stmt.int64(0));
  }
  return ids;
}

struct ApplyRow {
  std::int64_t group_id = 0;
  std::int64_t applicant = 0;
  int status = 0;
};

// The application when `by` may decide it now, else why not.
std::pair<std::optional<ApplyRow>, std::optional<GroupRefusal>> decidable(Database& db,
                                                                          std::int64_t apply_id,
                                                                          std::int64_t by) {
  // The checks run in this order. A missing application gives NoSuchApply, and an actor without
  // manager rights gets check_actor's refusal. Only after both does a decided application give
  // ApplyHandled, so a non-manager gets the rights refusal even for an application that was
  // already decided.
  auto stmt = db.prepare("SELECT group_id, user_id, status FROM group_applies WHERE id = ?");
  stmt.bind(1, apply_id);
  if (!stmt.step()) {
    return {std::nullopt, GroupRefusal::NoSuchApply};
  }
  ApplyRow row{stmt.int64(0), stmt.int64(1), static_cast<int>(stmt.int64(2))};
  if (auto check = check_actor(db, row.group_id, by, GroupNeed::Manager); check.refusal) {
    return {row, check.refusal};
  }
  if (row.status != 0) {
    return {row, GroupRefusal::ApplyHandled};
  }
  return {row, std::nullopt};
}

}  // namespace

GroupChange GroupApplyStore::create(std::int64_t group_id, std::int64_t user_id,
                                    const std::string& remark, std::int64_t now) {
  auto db = shared_.connection();
  {
    auto group = db.prepare("SELECT is_dismiss, is_overt FROM chat_groups WHERE id = ?");
    group.bind(1, group_id);
    // A missing group and a dismissed one both give NoSuchGroup; is_overt must be 1 for anyone to
    // apply.
    if (!group.step() || group.int64(0) != 0) {
      return GroupChange::refused(GroupRefusal::NoSuchGroup);
    }
    if (group.int64(1) != 1) {
      return GroupChange::refused(GroupRefusal::NotPublic);
    }
  }
  if (role_of(db, group_id, user_id)) {
    return GroupChange::refused(GroupRefusal::AlreadyMember);
  }
  // One open application per user and group: a second one while status is 0 is refused as
  // ApplyPending.
  auto pending =
      db.prepare("SELECT 1 FROM group_applies WHERE user_id = ? AND group_id = ? AND status = 0");
  pending.bind(1, user_id).bind(2, group_id);
  if (pending.step()) {
    return GroupChange::refused(GroupRefusal::ApplyPending);
  }
  db.prepare(
        "INSERT INTO group_applies (group_id, user_id, remark, created_at) VALUES (?, ?, ?, ?)")
      .bind(1, group_id)
      .bind(2, user_id)
      .bind(3, remark)
      .bind(4, now)
      .run();
  // The managers' ids go back with the group id, and no line is added to the conversation.
  return {std::nullopt, group_id, std::nullopt, managers(db, group_id)};
}

GroupApplyList GroupApplyStore::list(std::int64_t group_id, std::int64_t viewer) {
  auto db = shared_.connection();
  if (auto check = check_actor(db, group_id, viewer, GroupNeed::Manager); check.refusal) {
    return {check.refusal, {}};
  }
  auto stmt = db.prepare(std::string(kApplyColumns) +
                         "WHERE a.group_id = ? AND a.status = 0 ORDER BY a.id DESC");
  stmt.bind(1, group_id);
  auto items = read_applies(stmt);
  // After the list is read, every unread application of the group is marked read, including ones
  // already decided.
  db.prepare("UPDATE group_applies SET is_read = 1 WHERE group_id = ? AND is_read = 0")
      .bind(1, group_id)
      .run();
  return {std::nullopt, std::move(items)};
}

std::vector<GroupApply> GroupApplyStore::all(std::int64_t viewer) {
  auto db = shared_.connection();
  // The groups the viewer owns or administers, dismissed ones left out.
  const std::string managed =
      "(SELECT m.group_id FROM group_members m JOIN chat_groups g2 ON g2.id = m.group_id "
      "WHERE m.user_id = ? AND m.leader IN (1, 2) AND g2.is_dismiss = 0)";
  auto stmt = db.prepare(std::string(kApplyColumns) + "WHERE a.status = 0 AND a.group_id IN " +
                         managed + " ORDER BY a.id DESC");
  // The managed subquery is spliced in twice, each time with one parameter, the viewer.
  stmt.bind(1, viewer);
  auto items = read_applies(stmt);
  db.prepare("UPDATE group_applies SET is_read = 1 WHERE is_read = 0 AND group_id IN " + managed)
      .bind(1, viewer)
      .run();
  return items;
}

GroupChange GroupApplyStore::agree(std::int64_t apply_id, std::int64_t by, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto [row, refusal] = decidable(db, apply_id, by);
  if (refusal) {
    return GroupChange::refused(*refusal);
  }
  // The application is marked accepted before the membership checks. The early return for a full
  // group below leaves the transaction uncommitted, so this update is rolled back and the
  // application stays pending.
  db.prepare("UPDATE group_applies SET status = 1, is_read = 1 WHERE id = ?")
      .bind(1, apply_id)
      .run();
  // He may have been invited meanwhile; the application is then simply answered.
  if (role_of(db, row->group_id, row->applicant)) {
    tx.commit();
    return {std::nullopt, row->group_id, std::nullopt, {}};
  }
  // member_count counts the group before the applicant joins, so a group already at
  // kMaxGroupMembers refuses him as Full.
  if (member_count(db, row->group_id) >= kMaxGroupMembers) {
    return GroupChange::refused(GroupRefusal::Full);
  }
  add_member(db, row->group_id, row->applicant, kMember, now);
  auto line =
      append_group_line(db, row->group_id, kGroupJoin, acted_on(db, by, {row->applicant}), now);
  // Read after add_member, so the new member is among those told of the join line.
  auto audience = member_ids(db, row->group_id);
  tx.commit();
  return {std::nullopt, row->group_id, std::move(line), std::move(audience)};
}

GroupChange GroupApplyStore::decline(std::int64_t apply_id, std::int64_t by,
                                     const std::string& reply) {
  auto db = shared_.connection();
  auto [row, refusal] = decidable(db, apply_id, by);
  if (refusal) {
    return GroupChange::refused(*refusal);
  }
  // Declining changes no membership and adds no line, so no audience is returned.
  db.prepare("UPDATE group_applies SET status = 2, is_read = 1, reply = ? WHERE id = ?")
      .bind(1, reply)
      .bind(2, apply_id)
      .run();
  return {std::nullopt, row->group_id, std::nullopt, {}};
}

}  // namespace quoril
