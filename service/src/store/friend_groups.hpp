#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

// A user's friend group with the number of friends filed in it.
struct FriendGroup {
  std::int64_t id = 0;
  std::string name;
  std::int64_t count = 0;
};

// One row of the friend-group editor: an existing group (id) or a new one (id 0).
struct FriendGroupRow {
  std::int64_t id = 0;
  std::string name;
};

enum class FriendGroupOutcome { Done, NotFriend, NoSuchGroup };

// The friend groups of each user's contact book, in the order the user gave them.
class FriendGroupStore {
 public:
  explicit FriendGroupStore(SharedDb& shared) : shared_(shared) {}

  std::vector<FriendGroup> list(std::int64_t user_id);
  // Replaces the user's groups by `rows`, in that order: rows with an id rename that group,
  // rows without one create a group, and groups left out are deleted, their friends filed
  // under none. NoSuchGroup, and nothing changed, when an id is not one of the user's groups.
  FriendGroupOutcome save(std::int64_t user_id, const std::vector<FriendGroupRow>& rows,
                          std::int64_t now);
  // Files a friend under one of the user's groups (0: none).
  FriendGroupOutcome move_friend(std::int64_t user_id, std::int64_t friend_id,
                                 std::int64_t group_id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
