#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/groups.hpp"

namespace quoril {

// A group holds at most this many members; invitations and approvals beyond it are refused.
inline constexpr std::size_t kMaxGroupMembers = 3000;

// Why a group action was refused. Every check runs inside the action's own transaction, so a
// role taken away a moment earlier cannot still be used.
enum class GroupRefusal {
  NoSuchGroup,
  Dismissed,
  NotMember,        // the acting user is not in the group
  NotManager,       // owner or administrator needed
  NotOwner,         // owner needed
  TargetNotMember,  // the user acted on is not in the group
  TargetIsOwner,    // nobody acts on the owner
  TargetIsManager,  // administrators act on ordinary members only
  TargetIsSelf,
  NotFriend,       // only one's own friends can be brought into a group
  AlreadyMembers,  // everyone named is in the group already
  Full,
  NotPublic,      // applications go to public groups only
  AlreadyMember,  // an applicant who is in the group already
  ApplyPending,   // the applicant has an application waiting already
  NoSuchApply,
  ApplyHandled,  // accepted or declined before
};

enum class GroupNeed { Member, Manager, Owner };

// The acting user's role when he may act as `need` asks, else why not. Dismissed groups
// refuse every change.
struct ActorCheck {
  std::optional<GroupRefusal> refusal;
  int role = kMember;
};
ActorCheck check_actor(Database& db, std::int64_t group_id, std::int64_t actor, GroupNeed need);

// Whether an actor with `actor_role` may act on `target` (mute, remove): nobody acts on the
// owner or on himself, and administrators act on ordinary members only.
std::optional<GroupRefusal> check_target(Database& db, std::int64_t group_id, std::int64_t actor,
                                         int actor_role, std::int64_t target);

std::optional<int> role_of(Database& db, std::int64_t group_id, std::int64_t user_id);
void add_member(Database& db, std::int64_t group_id, std::int64_t user_id, GroupRole role,
                std::int64_t now);
std::vector<std::int64_t> member_ids(Database& db, std::int64_t group_id);
std::size_t member_count(Database& db, std::int64_t group_id);

// The group's notice becomes `content`, as last edited by `editor_id`.
void write_notice(Database& db, std::int64_t group_id, std::int64_t editor_id,
                  const std::string& content, std::int64_t now);

// The outcome of a group change: a refusal, or the line it wrote into the group and who
// receives that line live.
struct GroupChange {
  std::optional<GroupRefusal> refusal;
  std::int64_t group_id = 0;  // the group acted on; a new group's id
  std::optional<StoredMessage> line;
  std::vector<std::int64_t> audience;

  static GroupChange refused(GroupRefusal why) { return {why, 0, std::nullopt, {}}; }
};

}  // namespace quoril
