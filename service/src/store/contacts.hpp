#pragma once

#include <cstdint>

#include "store/shared_db.hpp"

namespace quoril {

// Contacts: friendships and friend applications.
class ContactStore {
 public:
  explicit ContactStore(SharedDb& shared) : shared_(shared) {}

  void add_friendship(std::int64_t a, std::int64_t b, std::int64_t now);
  // Friends, or members of one group: the pairs allowed to see each other's typing.
  bool share_conversation(std::int64_t a, std::int64_t b);
  // Applications addressed to the user that they have not looked at yet.
  int unread_applies(std::int64_t user_id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
