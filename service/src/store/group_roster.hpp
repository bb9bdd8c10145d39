#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/group_rules.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// Who is in a group and in which role: creating, inviting, removing, handing over, appointing
// administrators and dismissing. Each action checks the actor's rights and writes its line
// into the group in one transaction; the caller delivers the line to `audience`.
class GroupRosterStore {
 public:
  explicit GroupRosterStore(SharedDb& shared) : shared_(shared) {}

  // The owner and the friends he chose; a group_create line names them.
  GroupChange create(std::int64_t owner, const std::string& name,
                     const std::vector<std::int64_t>& user_ids, std::int64_t now);
  // Any member brings in friends of his; those already in are skipped (a group_join line).
  GroupChange invite(std::int64_t group_id, std::int64_t actor,
                     const std::vector<std::int64_t>& user_ids, std::int64_t now);
  // Owner and administrators; the removed hear of it (group_kick) and then nothing more.
  GroupChange remove(std::int64_t group_id, std::int64_t actor,
                     const std::vector<std::int64_t>& user_ids, std::int64_t now);
  // Owner only.
  GroupChange assign_admin(std::int64_t group_id, std::int64_t actor, std::int64_t target, bool on,
                           std::int64_t now);
  // Owner only; he stays in the group as an ordinary member.
  GroupChange handover(std::int64_t group_id, std::int64_t actor, std::int64_t target,
                       std::int64_t now);
  // Owner only. Members keep the history; nobody can send any more.
  GroupChange dismiss(std::int64_t group_id, std::int64_t actor, std::int64_t now);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
