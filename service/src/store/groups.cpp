/*
 * Keeps groups and their membership in the shared database: creating a group with its owner and
 * first members, membership checks, a member's view of a group, member and group lists, invite
 * candidates, leaving, visit cards and the count of unread join applications. Each method opens
 * its own connection from shared_. create and secede do their writes inside one Transaction, so
 * the group and its members, or a removal and its group_quit line, are committed together at
 * tx.commit. Roles are the GroupRole numbers, so ordering by the leader column lists the owner,
 * then administrators, then members.
 */
#include "store/groups.hpp"

#include "store/group_lines.hpp"
#include "store/group_rules.hpp"
#include "store/message_kinds.hpp"

namespace quoril {

std::int64_t GroupStore::create(const NewGroup& group, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  std::int64_t id = 0;
  {
    auto insert = db.prepare(
        "INSERT INTO chat_groups (name, profile, creator_id, created_at) VALUES (?, ?, ?, ?) "
        "RETURNING id");
    insert.bind(1, group.name).bind(2, group.profile).bind(3, group.owner_id).bind(4, now);
    insert.step();
    id = insert.int64(0);
  }
  // The owner is always inserted with kOwner, before the others and whatever roles they carry.
  // Nothing is committed before tx.commit.
  add_member(db, id, group.owner_id, kOwner, now);
  for (auto [user_id, role] : group.others) {
    add_member(db, id, user_id, role, now);
  }
  tx.commit();
  return id;
}

GroupAccess GroupStore::access(std::int64_t group_id, std::int64_t user_id) {
  auto db = shared_.connection();
  // Membership is counted in a subquery so that the outer row exists exactly when the group does.
  // No row means NoSuchGroup; a row with a count of 0 means NotMember.
  auto stmt = db.prepare(
      "SELECT (SELECT COUNT(*) FROM group_members m WHERE m.group_id = g.id AND m.user_id = ?) "
      "FROM chat_groups g WHERE g.id = ?");
  stmt.bind(1, user_id).bind(2, group_id);
  if (!stmt.step()) {
    return GroupAccess::NoSuchGroup;
  }
  return stmt.int64(0) > 0 ? GroupAccess::Member : GroupAccess::NotMember;
}

std::optional<GroupDetail> GroupStore::detail(std::int64_t group_id, std::int64_t user_id) {
  auto db = shared_.connection();
  // The inner join on the viewer's own membership row is what gives a non-member nothing. The
  // notice and its editor are left joins, so a group without a notice still yields a row with
  // empty text, time 0 and an empty editor name.
  auto stmt = db.prepare(
      "SELECT g.name, g.avatar, g.profile, m.visit_card, COALESCE(n.content, ''), "
      "COALESCE(n.updated_at, 0), COALESCE(editor.nickname, ''), g.is_mute, g.is_overt, m.leader "
      "FROM chat_groups g JOIN group_members m ON m.group_id = g.id AND m.user_id = ? "
      "LEFT JOIN group_notices n ON n.group_id = g.id "
      "LEFT JOIN users editor ON editor.id = n.modify_user_id WHERE g.id = ?");
  stmt.bind(1, user_id).bind(2, group_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return GroupDetail{stmt.text(0),
                     stmt.text(1),
                     stmt.text(2),
                     stmt.text(3),
                     stmt.text(4),
                     stmt.int64(5),
                     stmt.text(6),
                     static_cast<int>(stmt.int64(7)),
                     static_cast<int>(stmt.int64(8)),
                     static_cast<int>(stmt.int64(9))};
}

std::vector<GroupMember> GroupStore::members(std::int64_t group_id) {
  auto db = shared_.connection();
  // leader sorts the owner (1) before administrators (2) and members (3). Within a role, join time
  // and then user id keep the order stable.
  auto stmt = db.prepare(
      "SELECT u.id, u.nickname, u.avatar, u.gender, u.motto, m.visit_card, m.leader, m.is_mute "
      "FROM group_members m JOIN users u ON u.id = m.user_id WHERE m.group_id = ? "
      "ORDER BY m.leader, m.created_at, u.id");
  stmt.bind(1, group_id);
  std::vector<GroupMember> items;
  while (stmt.step()) {
    items.push_back(GroupMember{stmt.int64(0), stmt.text(1), stmt.text(2),
                                static_cast<int>(stmt.int64(3)), stmt.text(4), stmt.text(5),
                                static_cast<int>(stmt.int64(6)), static_cast<int>(stmt.int64(7))});
  }
  return items;
}

void GroupStore::set_notice(std::int64_t group_id, std::int64_t editor_id,
                            const std::string& content, std::int64_t now) {
  auto db = shared_.connection();
  write_notice(db, group_id, editor_id, content, now);
}

Secession GroupStore::secede(std::int64_t group_id, std::int64_t user_id, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto role = role_of(db, group_id, user_id);
  // Both refusals return before tx.commit is reached.
  if (!role) {
    return {SecedeOutcome::NotMember, std::nullopt, {}};
  }
  if (*role == kOwner) {
    return {SecedeOutcome::Owner, std::nullopt, {}};
  }
  // The membership row is removed before member_ids runs, so the leaver is not in the audience of
  // his own group_quit line.
  db.prepare("DELETE FROM group_members WHERE group_id = ? AND user_id = ?")
      .bind(1, group_id)
      .bind(2, user_id)
      .run();
  drop_group_session(db, user_id, group_id);
  auto line = append_group_line(db, group_id, kGroupQuit, acted_by(db, user_id), now);
  auto audience = member_ids(db, group_id);
  tx.commit();
  return {SecedeOutcome::Done, std::move(line), std::move(audience)};
}

std::vector<GroupSummary> GroupStore::list_for(std::int64_t user_id) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT g.id, g.name, g.avatar, g.profile, g.creator_id FROM group_members m "
      "JOIN chat_groups g ON g.id = m.group_id WHERE m.user_id = ? AND g.is_dismiss = 0 "
      "ORDER BY m.created_at DESC, g.id DESC");
  stmt.bind(1, user_id);
  std::vector<GroupSummary> items;
  while (stmt.step()) {
    items.push_back(
        GroupSummary{stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.int64(4)});
  }
  return items;
}

std::vector<InviteCandidate> GroupStore::invite_candidates(std::int64_t user_id,
                                                           std::int64_t group_id) {
  auto db = shared_.connection();
  // With group_id 0, or any id that no group has, NOT EXISTS holds for every friend, so all of the
  // user's contacts are listed.
  auto stmt = db.prepare(
      "SELECT u.id, u.nickname, c.remark, u.avatar FROM contacts c JOIN users u ON u.id = "
      "c.friend_id WHERE c.user_id = ? AND NOT EXISTS (SELECT 1 FROM group_members m "
      "WHERE m.group_id = ? AND m.user_id = c.friend_id) ORDER BY c.created_at, u.id");
  stmt.bind(1, user_id).bind(2, group_id);
  std::vector<InviteCandidate> items;
  while (stmt.step()) {
    items.push_back(InviteCandidate{stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3)});
  }
  return items;
}

bool GroupStore::set_visit_card(std::int64_t group_id, std::int64_t user_id,
                                const std::string& card) {
  auto db = shared_.connection();
  // RETURNING 1 produces a row only when a matching member row was updated, which is how found
  // tells a non-member apart.
  auto stmt = db.prepare(
      "UPDATE group_members SET visit_card = ? WHERE group_id = ? AND user_id = ? RETURNING 1");
  stmt.bind(1, card).bind(2, group_id).bind(3, user_id);
  bool found = stmt.step();
  stmt.run();
  return found;
}

int GroupStore::unread_applies(std::int64_t user_id) {
  auto db = shared_.connection();
  // Counts applications with status 0 and is_read 0 across every group where the user's role is
  // owner or administrator (leader 1 or 2). COUNT(*) always returns one row, so the result of step
  // is not checked.
  auto stmt = db.prepare(
      "SELECT COUNT(*) FROM group_applies a JOIN group_members m ON m.group_id = a.group_id "
      "WHERE m.user_id = ? AND m.leader IN (1, 2) AND a.status = 0 AND a.is_read = 0");
  stmt.bind(1, user_id);
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

}  // namespace quoril
