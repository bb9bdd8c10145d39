#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/group_rules.hpp"
#include "store/shared_db.hpp"

namespace quoril {

// An application to join a group, as its owner and administrators see it.
struct GroupApply {
  std::int64_t id = 0;
  std::int64_t user_id = 0;  // the applicant
  std::string nickname;
  std::string avatar;
  std::string remark;  // the applicant's message
  std::int64_t created_at = 0;
  std::string group_name;
};

struct GroupApplyList {
  std::optional<GroupRefusal> refusal;
  std::vector<GroupApply> items;
};

// Applications to join a public group, decided by its owner or an administrator.
class GroupApplyStore {
 public:
  explicit GroupApplyStore(SharedDb& shared) : shared_(shared) {}

  // On success `audience` holds the owner and administrators, who decide it.
  GroupChange create(std::int64_t group_id, std::int64_t user_id, const std::string& remark,
                     std::int64_t now);
  // Pending applications to one group (owner and administrators only), newest first.
  // Listing marks them seen.
  GroupApplyList list(std::int64_t group_id, std::int64_t viewer);
  // Pending applications to every group the viewer owns or administers, newest first.
  std::vector<GroupApply> all(std::int64_t viewer);
  // The applicant joins, with a group_join line naming who let him in.
  GroupChange agree(std::int64_t apply_id, std::int64_t by, std::int64_t now);
  GroupChange decline(std::int64_t apply_id, std::int64_t by, const std::string& reply);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
