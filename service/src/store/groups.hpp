#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/messages.hpp"
#include "store/shared_db.hpp"

namespace quoril {

enum GroupRole : int { kOwner = 1, kAdministrator = 2, kMember = 3 };

enum class GroupAccess { Member, NotMember, NoSuchGroup };

// A group as one of its members sees it.
struct GroupDetail {
  std::string name;
  std::string avatar;
  std::string profile;
  std::string visit_card;  // the viewer's own card in this group
  std::string notice;      // Markdown; empty when there is none
  std::int64_t notice_updated_at = 0;
  std::string notice_modify_user_name;
  int is_mute = 0;
  int is_overt = 0;
  int leader = kMember;  // the viewer's role
};

struct GroupMember {
  std::int64_t user_id = 0;
  std::string nickname;
  std::string avatar;
  int gender = 0;
  std::string motto;
  std::string visit_card;
  int leader = kMember;
  int is_mute = 0;
};

// A group in its members' group list.
struct GroupSummary {
  std::int64_t group_id = 0;
  std::string name;
  std::string avatar;
  std::string profile;
  std::int64_t creator_id = 0;
};

// A friend who could be brought into a group.
struct InviteCandidate {
  std::int64_t user_id = 0;
  std::string nickname;
  std::string remark;
  std::string avatar;
};

struct NewGroup {
  std::string name;
  std::string profile;
  std::int64_t owner_id = 0;
  std::vector<std::pair<std::int64_t, GroupRole>> others;  // the members besides the owner
};

enum class SecedeOutcome { Done, NotMember, Owner };

struct Secession {
  SecedeOutcome outcome;
  std::optional<StoredMessage> line;   // the group_quit line written into the group
  std::vector<std::int64_t> audience;  // the members who stay, who receive it live
};

// Groups: their members and join applications.
class GroupStore {
 public:
  explicit GroupStore(SharedDb& shared) : shared_(shared) {}

  std::int64_t create(const NewGroup& group, std::int64_t now);
  GroupAccess access(std::int64_t group_id, std::int64_t user_id);
  // Nothing when the user is not a member.
  std::optional<GroupDetail> detail(std::int64_t group_id, std::int64_t user_id);
  // Owner first, then administrators, then members in the order they joined.
  std::vector<GroupMember> members(std::int64_t group_id);
  void set_notice(std::int64_t group_id, std::int64_t editor_id, const std::string& content,
                  std::int64_t now);
  // The member leaves: membership, session and a group_quit line in one step. The owner
  // must hand the group over first.
  Secession secede(std::int64_t group_id, std::int64_t user_id, std::int64_t now);

  // The groups the user is in, dismissed ones left out, most recently joined first.
  std::vector<GroupSummary> list_for(std::int64_t user_id);
  // The user's friends who are not in the group (0: a group about to be created).
  std::vector<InviteCandidate> invite_candidates(std::int64_t user_id, std::int64_t group_id);
  // The member's own card in the group; false when he is not a member.
  bool set_visit_card(std::int64_t group_id, std::int64_t user_id, const std::string& card);

  // Join applications, to groups the user owns or administers, that nobody has looked at yet.
  int unread_applies(std::int64_t user_id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
