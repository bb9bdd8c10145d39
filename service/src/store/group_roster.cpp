/*
 * Carries out GroupRosterStore's actions. Each public method opens a connection and a Transaction,
 * checks the actor and any target with the group_rules checks, then changes group_members or
 * chat_groups. It then writes one group line, reads the audience and commits. Every refusal
 * returns before any write. The audience is read after the change, so newcomers hear their own
 * join. The one exception is remove, which reads it before deleting so the removed users hear of
 * it too.
 */
#include "store/group_roster.hpp"

#include "store/group_lines.hpp"
#include "store/message_kinds.hpp"

namespace quoril {
namespace {

// Only the row from user_id to other is looked up; the reverse row is not consulted.
bool are_friends(Database& db, std::int64_t user_id, std::int64_t other) {
  auto stmt = db.prepare("SELECT 1 FROM contacts WHERE user_id = ? AND friend_id = ?");
  stmt.bind(1, user_id).bind(2, other);
  return stmt.step();
}

// Rewrites the leader column of one membership; a user not in the group matches no row and nothing
// changes.
void set_role(Database& db, std::int64_t group_id, std::int64_t user_id, GroupRole role) {
  db.prepare("UPDATE group_members SET leader = ? WHERE group_id = ? AND user_id = ?")
      .bind(1, std::int64_t{role})
      .bind(2, group_id)
      .bind(3, user_id)
      .run();
}

// A successful change: no refusal, the stored line and the ids that receive it.
GroupChange written(std::int64_t group_id, StoredMessage line, std::vector<std::int64_t> to) {
  return {std::nullopt, group_id, std::move(line), std::move(to)};
}

// Writes the line that tells of the change and commits it; everyone in the group now hears it.
GroupChange announce(Database& db, Transaction& tx, std::int64_t group_id, int kind,
                     const nlohmann::json& extra, std::int64_t now) {
  // The line is stored and the audience read before commit, so the audience reflects the
  // membership this change produced.
  auto line = append_group_line(db, group_id, kind, extra, now);
  auto audience = member_ids(db, group_id);
  tx.commit();
  return written(group_id, std::move(line), std::move(audience));
}

// Why the actor may not act on `target` as the group's owner, if he may not.
std::optional<GroupRefusal> owner_on_target(Database& db, std::int64_t group_id, std::int64_t actor,
                                            std::int64_t target) {
  // When the owner check passes the actor's role is kOwner, which is why check_target is given
  // kOwner directly.
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Owner); check.refusal) {
    return check.refusal;
  }
  return check_target(db, group_id, actor, kOwner, target);
}

// Adds `joining` as members and announces them as brought in by `actor`.
GroupChange admit(Database& db, Transaction& tx, std::int64_t group_id, std::int64_t actor,
                  const std::vector<std::int64_t>& joining, int kind, std::int64_t now) {
  // Every id joins as an ordinary member; callers have already left out the owner and existing
  // members.
  for (auto id : joining) {
    add_member(db, group_id, id, kMember, now);
  }
  // The line names the actor and every joined user; for a lone owner's create the members list is
  // empty, which kGroupCreate allows.
  return announce(db, tx, group_id, kind, acted_on(db, actor, joining), now);
}

}  // namespace

GroupChange GroupRosterStore::create(std::int64_t owner, const std::string& name,
                                     const std::vector<std::int64_t>& user_ids, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  std::vector<std::int64_t> others;
  for (auto id : user_ids) {
    // The owner may appear in his own list; he is skipped so he is neither added twice nor checked
    // as his own friend.
    if (id == owner) {
      continue;
    }
    // One non-friend refuses the whole creation; nothing has been written yet.
    if (!are_friends(db, owner, id)) {
      return GroupChange::refused(GroupRefusal::NotFriend);
    }
    others.push_back(id);
  }
  // The owner counts toward the limit: with kMaxGroupMembers at 3000, 2999 others pass and 3000
  // others are refused.
  if (others.size() + 1 > kMaxGroupMembers) {
    return GroupChange::refused(GroupRefusal::Full);
  }
  std::int64_t group_id = 0;
  {
    // RETURNING id gives the new group's id from the insert itself.
    auto insert = db.prepare(
        "INSERT INTO chat_groups (name, creator_id, created_at) VALUES (?, ?, ?) RETURNING id");
    insert.bind(1, name).bind(2, owner).bind(3, now);
    insert.step();
    group_id = insert.int64(0);
  }
  // The owner row is added before admit, so member_ids in announce includes him and he receives
  // the create line.
  add_member(db, group_id, owner, kOwner, now);
  return admit(db, tx, group_id, owner, others, kGroupCreate, now);
}

GroupChange GroupRosterStore::invite(std::int64_t group_id, std::int64_t actor,
                                     const std::vector<std::int64_t>& user_ids, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  // Any member may invite; unknown or dismissed groups and outsiders are refused here.
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Member); check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  std::vector<std::int64_t> joining;
  for (auto id : user_ids) {
    // Users already in the group are skipped, not refused; the call fails only when every named
    // user is already in.
    if (role_of(db, group_id, id)) {
      continue;
    }
    // Newcomers must be friends of the inviting member, not of the owner.
    if (!are_friends(db, actor, id)) {
      return GroupChange::refused(GroupRefusal::NotFriend);
    }
    joining.push_back(id);
  }
  if (joining.empty()) {
    return GroupChange::refused(GroupRefusal::AlreadyMembers);
  }
  // The current count plus the newcomers: 2998 members inviting 3 gives 3001, which is refused.
  if (member_count(db, group_id) + joining.size() > kMaxGroupMembers) {
    return GroupChange::refused(GroupRefusal::Full);
  }
  return admit(db, tx, group_id, actor, joining, kGroupJoin, now);
}

GroupChange GroupRosterStore::remove(std::int64_t group_id, std::int64_t actor,
                                     const std::vector<std::int64_t>& user_ids, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto check = check_actor(db, group_id, actor, GroupNeed::Manager);
  if (check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  // Every target is checked before anyone is removed, so one forbidden target refuses the whole
  // batch; with an administrator as actor, check.role puts other administrators off limits.
  for (auto id : user_ids) {
    if (auto refusal = check_target(db, group_id, actor, check.role, id)) {
      return GroupChange::refused(*refusal);
    }
  }
  // The removed are told too: their clients learn why the group went quiet.
  auto audience = member_ids(db, group_id);
  for (auto id : user_ids) {
    // For each removed user the membership row goes and the group leaves his session list.
    db.prepare("DELETE FROM group_members WHERE group_id = ? AND user_id = ?")
        .bind(1, group_id)
        .bind(2, id)
        .run();
    drop_group_session(db, id, group_id);
  }
  // Written after the deletions; acted_on reads nicknames from users, not group_members, so the
  // removed are still named.
  auto line = append_group_line(db, group_id, kGroupKick, acted_on(db, actor, user_ids), now);
  tx.commit();
  return written(group_id, std::move(line), std::move(audience));
}

GroupChange GroupRosterStore::assign_admin(std::int64_t group_id, std::int64_t actor,
                                           std::int64_t target, bool on, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  if (auto refusal = owner_on_target(db, group_id, actor, target)) {
    return GroupChange::refused(*refusal);
  }
  const auto role = on ? kAdministrator : kMember;
  // owner_on_target has ruled out the owner, so the target is a member or an administrator; asking
  // for the role he already holds returns before commit, with no line and no audience.
  if (role_of(db, group_id, target) == static_cast<int>(role)) {
    return {std::nullopt, group_id, std::nullopt, {}};
  }
  set_role(db, group_id, target, role);
  // Announced like a handover, so every member's roles reload while the group is open.
  auto text =
      on ? "“" + nickname_of(db, actor) + "” 已将 “" + nickname_of(db, target) + "” 设为管理员"
         : "“" + nickname_of(db, actor) + "” 已取消 “" + nickname_of(db, target) + "” 的管理员身份";
  return announce(db, tx, group_id, kSystem, system_text_extra(text), now);
}

GroupChange GroupRosterStore::handover(std::int64_t group_id, std::int64_t actor,
                                       std::int64_t target, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  if (auto refusal = owner_on_target(db, group_id, actor, target)) {
    return GroupChange::refused(*refusal);
  }
  // The target is promoted and the actor demoted in the same transaction; owner_on_target has
  // already refused the actor himself and non-members as target.
  set_role(db, group_id, target, kOwner);
  set_role(db, group_id, actor, kMember);
  auto text = "“" + nickname_of(db, actor) + "” 已将群主转让给 “" + nickname_of(db, target) + "”";
  // A plain system text line, which check_extra accepts with only `content`.
  return announce(db, tx, group_id, kSystem, system_text_extra(text), now);
}

GroupChange GroupRosterStore::dismiss(std::int64_t group_id, std::int64_t actor, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Owner); check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  auto line = append_group_line(
      db, group_id, kSystem,
      system_text_extra("群主 “" + nickname_of(db, actor) + "” 已解散该群聊"), now);
  // Dismissing also clears is_overt, so the group no longer counts as public.
  db.prepare("UPDATE chat_groups SET is_dismiss = 1, is_overt = 0 WHERE id = ?")
      .bind(1, group_id)
      .run();
  // Pending applications (status 0) are set to status 2 and marked read, so none of them stays
  // pending.
  db.prepare("UPDATE group_applies SET status = 2, is_read = 1 WHERE group_id = ? AND status = 0")
      .bind(1, group_id)
      .run();
  // Members are not removed, so the audience is the full membership, who keep the history.
  auto audience = member_ids(db, group_id);
  tx.commit();
  return written(group_id, std::move(line), std::move(audience));
}

}  // namespace quoril
