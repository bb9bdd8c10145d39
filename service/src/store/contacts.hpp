#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

// One entry of a user's contact book.
struct Contact {
  std::string remark;
  std::int64_t group_id = 0;
};

// A friend as the user's contact list shows him.
struct Friend {
  std::int64_t user_id = 0;
  std::string nickname;
  std::string remark;
  std::string avatar;
  int gender = 0;
  std::string motto;
  std::int64_t group_id = 0;
};

// Contacts: friendships and friend applications.
class ContactStore {
 public:
  explicit ContactStore(SharedDb& shared) : shared_(shared) {}

  void add_friendship(std::int64_t a, std::int64_t b, std::int64_t now);
  // Friends, members of one group, or of one organization: the pairs allowed to see each
  // other's typing.
  bool share_conversation(std::int64_t a, std::int64_t b);
  // `friend_id` as filed in the book of `user_id`, when they are friends.
  std::optional<Contact> contact(std::int64_t user_id, std::int64_t friend_id);
  // False when they are not friends.
  bool set_remark(std::int64_t user_id, std::int64_t friend_id, const std::string& remark);
  // Ends the friendship for both, and removes the private session from the user's list.
  // False when they were not friends.
  bool remove_friendship(std::int64_t user_id, std::int64_t friend_id);
  // The user's friends, in the order they became friends.
  std::vector<Friend> friends(std::int64_t user_id);
  // Everyone in the user's contact book (who hears of his coming online and going offline).
  std::vector<std::int64_t> friend_ids(std::int64_t user_id);
  // Applications addressed to the user that they have not looked at yet.
  int unread_applies(std::int64_t user_id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
