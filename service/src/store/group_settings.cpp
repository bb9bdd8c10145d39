/*
 * Carries out GroupSettingsStore's changes. Each method first requires the owner or an
 * administrator through check_actor, applies its update and returns a GroupChange. done makes a
 * change with no line, and with_line attaches a line with the current members as audience.
 * set_info and set_overt run without a Transaction and write no line. edit_notice, set_mute_all
 * and set_member_mute open a transaction and commit it after writing any line.
 */
#include "store/group_settings.hpp"

#include "store/group_lines.hpp"
#include "store/message_kinds.hpp"

namespace quoril {
namespace {

// Success with nothing to announce: no line and an empty audience.
GroupChange done(std::int64_t group_id) {
  return {std::nullopt, group_id, std::nullopt, {}};
}

// The audience is every current member, read on the caller's connection.
GroupChange with_line(Database& db, std::int64_t group_id, StoredMessage line) {
  return {std::nullopt, group_id, std::move(line), member_ids(db, group_id)};
}

// Sets an on/off column of the group; true when it changed.
bool switch_group(Database& db, const char* column, std::int64_t group_id, bool on) {
  // The column name is pasted into the SQL, so only the literal names passed in this file are
  // used. The `<> ?` condition with RETURNING 1 yields a row only on a real change: setting
  // is_mute to 1 when it is already 1 matches nothing, step returns false and no line follows.
  auto stmt = db.prepare(std::string("UPDATE chat_groups SET ") + column +
                         " = ? WHERE id = ? AND " + column + " <> ? RETURNING 1");
  stmt.bind(1, std::int64_t{on ? 1 : 0}).bind(2, group_id).bind(3, std::int64_t{on ? 1 : 0});
  bool changed = stmt.step();
  stmt.run();
  return changed;
}

}  // namespace

GroupChange GroupSettingsStore::set_info(std::int64_t group_id, std::int64_t actor,
                                         const GroupInfo& info) {
  auto db = shared_.connection();
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Manager); check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  // All three fields are overwritten together, so an empty string in `info` is written as empty.
  db.prepare("UPDATE chat_groups SET name = ?, avatar = ?, profile = ? WHERE id = ?")
      .bind(1, info.name)
      .bind(2, info.avatar)
      .bind(3, info.profile)
      .bind(4, group_id)
      .run();
  return done(group_id);
}

GroupChange GroupSettingsStore::edit_notice(std::int64_t group_id, std::int64_t actor,
                                            const std::string& content, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Manager); check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  // The notice is saved even when empty; only a non-empty one is posted into the group.
  write_notice(db, group_id, actor, content, now);
  auto result = done(group_id);
  if (!content.empty()) {
    // Posted as a message from the actor rather than a system line, so it does not go through
    // append_group_line's kind checks.
    auto line = append_message(
        db, NewMessage(2, actor, group_id, kGroupNotice,
                       nlohmann::json{{"title", "群公告"}, {"content", content}}.dump(), now));
    // With no stored message the result stays done: the notice is saved but nothing is delivered.
    if (line) {
      result = with_line(db, group_id, std::move(*line));
    }
  }
  tx.commit();
  return result;
}

GroupChange GroupSettingsStore::set_overt(std::int64_t group_id, std::int64_t actor, bool on) {
  auto db = shared_.connection();
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Manager); check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  // Whether is_overt actually changed is ignored; visibility writes no line.
  switch_group(db, "is_overt", group_id, on);
  return done(group_id);
}

GroupChange GroupSettingsStore::set_mute_all(std::int64_t group_id, std::int64_t actor, bool on,
                                             std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  if (auto check = check_actor(db, group_id, actor, GroupNeed::Manager); check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  auto result = done(group_id);
  // Only a real change writes kGroupMute or kGroupUnmute, so repeating the current setting sends
  // nothing to members.
  if (switch_group(db, "is_mute", group_id, on)) {
    result = with_line(
        db, group_id,
        append_group_line(db, group_id, on ? kGroupMute : kGroupUnmute, acted_by(db, actor), now));
  }
  tx.commit();
  return result;
}

GroupChange GroupSettingsStore::set_member_mute(std::int64_t group_id, std::int64_t actor,
                                                std::int64_t target, bool on, std::int64_t now) {
  auto db = shared_.connection();
  Transaction tx(db);
  auto check = check_actor(db, group_id, actor, GroupNeed::Manager);
  if (check.refusal) {
    return GroupChange::refused(*check.refusal);
  }
  // check.role lets an owner mute administrators, while an administrator can mute only ordinary
  // members.
  if (auto refusal = check_target(db, group_id, actor, check.role, target)) {
    return GroupChange::refused(*refusal);
  }
  // The same change-only pattern as switch_group, applied to the target's membership row.
  auto stmt = db.prepare(
      "UPDATE group_members SET is_mute = ? WHERE group_id = ? AND user_id = ? AND is_mute <> ? "
      "RETURNING 1");
  stmt.bind(1, std::int64_t{on ? 1 : 0})
      .bind(2, group_id)
      .bind(3, target)
      .bind(4, std::int64_t{on ? 1 : 0});
  bool changed = stmt.step();
  stmt.run();
  auto result = done(group_id);
  if (changed) {
    // The line names the actor and the single target through acted_on.
    result = with_line(db, group_id,
                       append_group_line(db, group_id, on ? kMemberMute : kMemberUnmute,
                                         acted_on(db, actor, {target}), now));
  }
  tx.commit();
  return result;
}

}  // namespace quoril
