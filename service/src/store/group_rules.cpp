/*
 * Permission checks and small membership queries shared by the group stores. check_actor is called
 * first in each action to find the actor's role; when the action has a target user, that role is
 * then handed to check_target. Each helper runs on the Database it is given, so it joins whatever
 * transaction the caller has open.
 */
#include "store/group_rules.hpp"

namespace quoril {

ActorCheck check_actor(Database& db, std::int64_t group_id, std::int64_t actor, GroupNeed need) {
  // The LEFT JOIN keeps the group row when the actor is not a member, so a missing group (no row)
  // and a missing membership (NULL leader) can be told apart.
  auto stmt = db.prepare(
      "SELECT g.is_dismiss, m.leader FROM chat_groups g "
      "LEFT JOIN group_members m ON m.group_id = g.id AND m.user_id = ? WHERE g.id = ?");
  stmt.bind(1, actor).bind(2, group_id);
  if (!stmt.step()) {
    return {GroupRefusal::NoSuchGroup};
  }
  // Dismissal is checked before membership, so members and outsiders alike get Dismissed.
  if (stmt.int64(0) != 0) {
    return {GroupRefusal::Dismissed};
  }
  if (stmt.is_null(1)) {
    return {GroupRefusal::NotMember};
  }
  auto role = static_cast<int>(stmt.int64(1));
  // The owner passes every need, an administrator passes Member and Manager, an ordinary member
  // only Member; the role is returned with a refusal too.
  if (need == GroupNeed::Owner && role != kOwner) {
    return {GroupRefusal::NotOwner, role};
  }
  if (need == GroupNeed::Manager && role != kOwner && role != kAdministrator) {
    return {GroupRefusal::NotManager, role};
  }
  return {std::nullopt, role};
}

std::optional<GroupRefusal> check_target(Database& db, std::int64_t group_id, std::int64_t actor,
                                         int actor_role, std::int64_t target) {
  // Self is checked first, so an owner acting on himself gets TargetIsSelf rather than
  // TargetIsOwner.
  if (target == actor) {
    return GroupRefusal::TargetIsSelf;
  }
  auto role = role_of(db, group_id, target);
  if (!role) {
    return GroupRefusal::TargetNotMember;
  }
  if (*role == kOwner) {
    return GroupRefusal::TargetIsOwner;
  }
  // An owner may act on administrators; an administrator acting on another administrator gets
  // TargetIsManager.
  if (*role == kAdministrator && actor_role != kOwner) {
    return GroupRefusal::TargetIsManager;
  }
  return std::nullopt;
}

// nullopt means not a member; otherwise the row's leader value is returned as stored.
std::optional<int> role_of(Database& db, std::int64_t group_id, std::int64_t user_id) {
  auto stmt = db.prepare("SELECT leader FROM group_members WHERE group_id = ? AND user_id = ?");
  stmt.bind(1, group_id).bind(2, user_id);
  if (!stmt.step()) {
    return std::nullopt;
  }
  return static_cast<int>(stmt.int64(0));
}

void add_member(Database& db, std::int64_t group_id, std::int64_t user_id, GroupRole role,
                std::int64_t now) {
  db.prepare(
        "INSERT INTO group_members (group_id, user_id, leader, created_at) VALUES (?, ?, ?, ?)")
      .bind(1, group_id)
      .bind(2, user_id)
      .bind(3, std::int64_t{role})
      .bind(4, now)
      .run();
}

std::vector<std::int64_t> member_ids(Database& db, std::int64_t group_id) {
  auto stmt = db.prepare("SELECT user_id FROM group_members WHERE group_id = ?");
  stmt.bind(1, group_id);
  std::vector<std::int64_t> ids;
  // Ids come in whatever order the query yields; no ordering is asked for.
  while (stmt.step()) {
    ids.push_back(stmt.int64(0));
  }
  return ids;
}

std::size_t member_count(Database& db, std::int64_t group_id) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM group_members WHERE group_id = ?");
  stmt.bind(1, group_id);
  // COUNT(*) always yields one row, so a single step is enough.
  stmt.step();
  return static_cast<std::size_t>(stmt.int64(0));
}

void write_notice(Database& db, std::int64_t group_id, std::int64_t editor_id,
                  const std::string& content, std::int64_t now) {
  // An upsert keyed on group_id: each group keeps one notice, replaced whole on every edit, an
  // empty content included.
  db.prepare(
        "INSERT INTO group_notices (group_id, content, modify_user_id, updated_at) "
        "VALUES (?, ?, ?, ?) ON CONFLICT (group_id) DO UPDATE SET content = excluded.content, "
        "modify_user_id = excluded.modify_user_id, updated_at = excluded.updated_at")
      .bind(1, group_id)
      .bind(2, content)
      .bind(3, editor_id)
      .bind(4, now)
      .run();
}

}  // namespace quoril
