#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/shared_db.hpp"

namespace quoril {

// The parent of a department at the top of its organization's tree.
inline constexpr std::int64_t kTopDepartment = -1;

struct Department {
  std::int64_t id = 0;
  std::int64_t parent_id = kTopDepartment;
  std::string name;
  std::string ancestors;   // the ids above it, from the top, joined by commas
  std::int64_t count = 0;  // members in it and in the departments below it
};

struct OrgDirectory {
  std::string name;  // the organization's
  std::int64_t member_count = 0;
  std::vector<Department> departments;  // in their order among siblings, parents first
};

struct Position {
  std::string name;
  std::int64_t sort = 0;
};

// A member as a colleague sees him; `remark` is the viewer's own for him, if any.
struct OrgMember {
  std::int64_t user_id = 0;
  std::string nickname;
  std::string avatar;
  int gender = 0;
  std::string motto;
  std::string remark;
  std::int64_t dept_id = 0;
  std::string dept_ancestors;
  std::vector<Position> positions;
};

struct Placement {
  std::int64_t user_id = 0;
  std::int64_t dept_id = 0;
  std::vector<std::int64_t> position_ids;
};

// Organizations: departments, positions and the enterprise users placed in them. A user belongs
// to one organization at most, and only its members see its directory.
class OrganizeStore {
 public:
  explicit OrganizeStore(SharedDb& shared) : shared_(shared) {}

  // The viewer's organization; nothing when he belongs to none.
  std::optional<OrgDirectory> directory(std::int64_t viewer);
  // Every member of the viewer's organization (none when he belongs to none).
  std::vector<OrgMember> members(std::int64_t viewer);

  // Building an organization (the seeds do; there is no administration API).
  std::int64_t create_organization(const std::string& name, std::int64_t now);
  // `parent_id` kTopDepartment or a department of the same organization.
  std::int64_t add_department(std::int64_t org_id, std::int64_t parent_id, const std::string& name,
                              std::int64_t sort);
  std::int64_t add_position(std::int64_t org_id, const std::string& name, std::int64_t sort);
  // Places each user in his department with his positions, all in one step; a user who
  // belongs to an organization already stays where he is.
  void place(const std::vector<Placement>& placements, std::int64_t now);

 private:
  SharedDb& shared_;
};

}  // namespace quoril
