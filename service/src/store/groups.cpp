#include "store/groups.hpp"

namespace quoril {

int GroupStore::unread_applies(std::int64_t user_id) {
  std::lock_guard lock(shared_.mutex);
  auto stmt = shared_.db.prepare(
      "SELECT COUNT(*) FROM group_applies a JOIN group_members m ON m.group_id = a.group_id "
      "WHERE m.user_id = ? AND m.leader IN (1, 2) AND a.is_read = 0");
  stmt.bind(1, user_id);
  stmt.step();
  return static_cast<int>(stmt.int64(0));
}

}  // namespace quoril
