/*
 * Registers two signed-in directory routes. Both hand the caller's uid to the organize store.
 * Department-list puts a synthetic whole-organization entry ahead of the departments.
 * Personnel-list maps each member with their positions and department.
 */
#include "api/organize_api.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

json department_list(const OrganizeServices& services, const ApiCall& call) {
  auto items = json::array();
  auto directory = services.organize.directory(call.uid);
  // A caller without a directory gets an empty list, not an error.
  if (!directory) {
    return {{"items", std::move(items)}};
  }
  // The whole organization heads the list; the top departments hang below it.
  items.push_back({{"dept_id", kTopDepartment},
                   {"parent_id", 0},
                   {"dept_name", directory->name},
                   {"ancestors", ""},
                   {"count", directory->member_count}});
  // Departments keep the store's order and their own parent ids and ancestors.
  for (const auto& d : directory->departments) {
    items.push_back({{"dept_id", d.id},
                     {"parent_id", d.parent_id},
                     {"dept_name", d.name},
                     {"ancestors", d.ancestors},
                     {"count", d.count}});
  }
  return {{"items", std::move(items)}};
}

json personnel_list(const OrganizeServices& services, const ApiCall& call) {
  auto items = json::array();
  // Each member's positions keep their sort value, so clients can order them.
  for (const auto& m : services.organize.members(call.uid)) {
    auto positions = json::array();
    for (const auto& p : m.positions) {
      positions.push_back({{"name", p.name}, {"sort", p.sort}});
    }
    items.push_back({{"user_id", m.user_id},
                     {"nickname", m.nickname},
                     {"avatar", m.avatar},
                     {"gender", m.gender},
                     {"motto", m.motto},
                     {"remark", m.remark},
                     {"position_items", std::move(positions)},
                     {"dept_item", {{"dept_id", m.dept_id}, {"ancestors", m.dept_ancestors}}}});
  }
  return {{"items", std::move(items)}};
}

}  // namespace

void register_organize_api(Router& router, const OrganizeServices& services) {
  router.add("/api/v1/organize/department-list", Access::SignedIn,
             [services](const ApiCall& call) { return department_list(services, call); });
  router.add("/api/v1/organize/personnel-list", Access::SignedIn,
             [services](const ApiCall& call) { return personnel_list(services, call); });
}

}  // namespace quoril
