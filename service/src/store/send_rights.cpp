#include "store/send_rights.hpp"

#include "store/groups.hpp"

namespace quoril {
namespace {

std::optional<SendRefusal> group_refusal(Database& db, std::int64_t from, std::int64_t group_id) {
  auto stmt = db.prepare(
      "SELECT g.is_dismiss, g.is_mute, m.leader, m.is_mute FROM chat_groups g "
      "JOIN group_members m ON m.group_id = g.id AND m.user_id = ? WHERE g.id = ?");
  stmt.bind(1, from).bind(2, group_id);
  if (!stmt.step()) {
    return SendRefusal::NotMember;
  }
  if (stmt.int64(0) != 0) {
    return SendRefusal::Dismissed;
  }
  if (stmt.int64(3) != 0) {
    return SendRefusal::MemberMuted;
  }
  auto leader = stmt.int64(2);
  if (stmt.int64(1) != 0 && leader != kOwner && leader != kAdministrator) {
    return SendRefusal::GroupMuted;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SendRefusal> send_refusal(Database& db, int talk_mode, std::int64_t from,
                                        std::int64_t to_from_id) {
  if (talk_mode == 2) {
    return group_refusal(db, from, to_from_id);
  }
  if (to_from_id == from) {
    return std::nullopt;
  }
  // A friendship is stored from both sides and ended for both at once; the sender's side
  // decides. Members of one organization talk to each other without being friends.
  auto stmt = db.prepare(
      "SELECT 1 FROM contacts WHERE user_id = ? AND friend_id = ? "
      "UNION ALL "
      "SELECT 1 FROM org_members a JOIN org_members b ON b.org_id = a.org_id "
      "WHERE a.user_id = ? AND b.user_id = ?");
  stmt.bind(1, from).bind(2, to_from_id).bind(3, from).bind(4, to_from_id);
  if (!stmt.step()) {
    return SendRefusal::NotFriends;
  }
  return std::nullopt;
}

}  // namespace quoril
