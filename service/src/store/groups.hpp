#pragma once

#include <cstdint>

#include "store/shared_db.hpp"

namespace quoril {

// Groups: their members and join applications.
class GroupStore {
 public:
  explicit GroupStore(SharedDb& shared) : shared_(shared) {}

  // Join applications, to groups the user owns or administers, that nobody has looked at yet.
  int unread_applies(std::int64_t user_id);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
