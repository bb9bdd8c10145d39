/*
 * Seeds the organization benchmark once through seed_bench_once: 20 top departments with 24
 * sub-departments each, four positions, and 20000 users placed round-robin over departments and
 * positions. The users come from create_users and are all placed in one call to place.
 */
#include "seed/bench_organize.hpp"

#include <array>
#include <string>
#include <vector>

#include "app.hpp"
#include "seed/bench_accounts.hpp"

namespace quoril {
namespace {

constexpr BenchAccount kAccount{"bench_organize_seeded", "13600000000", "组织压测",
                                "bench organize",
                                "organization 压测集团: 20000 members, 500 departments"};
constexpr int kMembers = 20000;  // the bench user included
constexpr int kTopDepartments = 20;
constexpr int kSubDepartments = 24;  // below each top one: 20 + 480 = 500 departments

constexpr std::array<const char*, 16> kSurnames{"李", "王", "张", "刘", "陈", "杨", "黄", "赵",
                                                "吴", "周", "徐", "孙", "马", "朱", "胡", "郭"};
constexpr std::array<const char*, 16> kGivenNames{"子涵", "浩然", "欣怡", "宇轩", "梓萱", "俊杰",
                                                  "雨桐", "博文", "思远", "佳琪", "晨曦", "一鸣",
                                                  "若溪", "嘉懿", "明哲", "语嫣"};

// The surname follows i mod 16 and the given name (i / 16) mod 16, and i is appended so every
// nickname differs: i = 17 gives 王浩然17.
std::pair<std::string, std::string> member(int i) {
  if (i == 0) {
    return {kAccount.mobile, kAccount.nickname};
  }
  auto n = static_cast<std::size_t>(i);
  return {numbered("136%08d", i), std::string(kSurnames[n % kSurnames.size()]) +
                                      kGivenNames[(n / kSurnames.size()) % kGivenNames.size()] +
                                      std::to_string(i)};
}

void seed(App& app, const std::string& hash, std::int64_t now) {
  auto& org = app.store.organize;
  auto org_id = org.create_organization("压测集团", now);
  std::vector<std::int64_t> departments;
  for (int top = 1; top <= kTopDepartments; ++top) {
    auto parent = org.add_department(org_id, kTopDepartment, numbered("事业部%02d", top), top);
    // Each top department comes just before its 24 sub-departments, so the list holds 500 in tree
    // order.
    departments.push_back(parent);
    for (int sub = 1; sub <= kSubDepartments; ++sub) {
      departments.push_back(org.add_department(org_id, parent, numbered("项目组%02d", sub), sub));
    }
  }
  std::array<std::int64_t, 4> positions{
      org.add_position(org_id, "经理", 1), org.add_position(org_id, "组长", 2),
      org.add_position(org_id, "工程师", 3), org.add_position(org_id, "专员", 4)};

  std::vector<Placement> placements;
  for (auto [i, id] : create_users(app, kMembers, member, hash, now)) {
    auto n = static_cast<std::size_t>(i);
    // Department i mod 500 and position i mod 4: i = 501 goes to departments[1], the first
    // sub-department of 事业部01, as 组长. Unlike the contacts seed, this runs even when the bench user
    // was not made.
    placements.push_back(
        {id, departments[n % departments.size()], {positions[n % positions.size()]}});
  }
  org.place(placements, now);
}

}  // namespace

void seed_bench_organize(App& app) {
  seed_bench_once(app, kAccount,
                  [&app](const std::string& hash, std::int64_t now) { seed(app, hash, now); });
}

}  // namespace quoril
