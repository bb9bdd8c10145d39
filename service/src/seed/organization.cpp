/*
 * Builds a demo company directory once per store: a fixed two-level tree of departments, a list of
 * positions, the five demo users plus an optional extra account, and 36 generated staff spread
 * over departments and positions. The generated accounts reuse the first demo user's password
 * hash. A meta key is written only after everyone is placed, so later runs return early; a run
 * that stops before the key is written is repeated in full next time.
 */
#include "seed/organization.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace quoril {
namespace {

// Its value is the seeding time.
constexpr const char* kSeededKey = "demo_organization_seeded";
constexpr int kStaff = 36;

// The generated names combine these two twelve-entry lists.
constexpr std::array<const char*, 12> kSurnames{"杨", "黄", "赵", "吴", "周", "徐",
                                                "孙", "马", "朱", "胡", "郭", "何"};
constexpr std::array<const char*, 12> kGivenNames{"子涵", "浩然", "欣怡", "宇轩", "梓萱", "俊杰",
                                                  "雨桐", "博文", "思远", "佳琪", "晨曦", "一鸣"};

// Department and position ids as returned by the store, kept so the placements can refer to them.
struct Company {
  std::int64_t office, rnd, frontend, backend, testing, product, design, market, east, south,
      people;
  std::int64_t ceo, cto, manager, lead, senior, engineer, pm, designer, staff;
};

// Departments under kTopDepartment form the first level; the rest name a first-level department's
// id as parent.
Company build_company(OrganizeStore& org, std::int64_t now) {
  auto id = org.create_organization("Quoril 科技", now);
  Company c{};
  c.office = org.add_department(id, kTopDepartment, "总经办", 1);
  c.rnd = org.add_department(id, kTopDepartment, "研发中心", 2);
  c.frontend = org.add_department(id, c.rnd, "前端组", 1);
  c.backend = org.add_department(id, c.rnd, "后端组", 2);
  c.testing = org.add_department(id, c.rnd, "测试组", 3);
  c.product = org.add_department(id, kTopDepartment, "产品部", 3);
  c.design = org.add_department(id, c.product, "设计组", 1);
  c.market = org.add_department(id, kTopDepartment, "市场部", 4);
  c.east = org.add_department(id, c.market, "华东区", 1);
  c.south = org.add_department(id, c.market, "华南区", 2);
  c.people = org.add_department(id, kTopDepartment, "人事行政部", 5);
  c.ceo = org.add_position(id, "总经理", 1);
  c.cto = org.add_position(id, "技术总监", 2);
  c.manager = org.add_position(id, "部门经理", 3);
  c.lead = org.add_position(id, "组长", 4);
  c.senior = org.add_position(id, "高级工程师", 5);
  c.engineer = org.add_position(id, "工程师", 6);
  c.pm = org.add_position(id, "产品经理", 5);
  c.designer = org.add_position(id, "设计师", 6);
  c.staff = org.add_position(id, "专员", 7);
  return c;
}

}  // namespace

void seed_demo_organization(Store& store, const std::array<std::int64_t, 5>& users,
                            std::int64_t now) {
  // A zero id aborts before anything is written, including the meta key.
  for (auto id : users) {
    if (id == 0) {
      return;
    }
  }
  if (store.meta.get(kSeededKey)) {
    return;
  }
  // The first demo user's password hash is copied onto every generated account.
  auto first = store.accounts.user_by_id(users[0]);
  if (!first) {
    return;
  }
  auto c = build_company(store.organize, now);
  std::vector<Placement> placements{
      {users[0], c.rnd, {c.cto, c.manager}},      // 李明
      {users[1], c.product, {c.pm, c.manager}},   // 王芳
      {users[2], c.backend, {c.lead, c.senior}},  // 张伟
      {users[3], c.frontend, {c.engineer}},       // 刘洋
      {users[4], c.people, {c.staff}},            // 陈静
  };
  // This account is placed only when that mobile already belongs to someone.
  if (auto applicant = store.accounts.user_by_mobile("13800000006")) {
    placements.push_back({applicant->id, c.market, {c.staff}});
  }
  const std::array<std::int64_t, 9> departments{
      c.office, c.frontend, c.backend, c.testing, c.design, c.market, c.east, c.south, c.people};
  const std::array<std::int64_t, 4> positions{c.engineer, c.designer, c.staff, c.senior};
  // For i = 0..35, the mobile is "137" plus eight digits: i=0 gives 13700000001 and i=35 gives
  // 13700000036. The surname is i%12, and the given name is (i*5 + i/12)%12, so i=0 gets given
  // name 0 while i=12 gets (60+1)%12 = 1. This keeps names from repeating every twelve.
  for (int i = 0; i < kStaff; ++i) {
    char mobile[16];
    std::snprintf(mobile, sizeof mobile, "137%08d", i + 1);
    std::string name = std::string(kSurnames[i % kSurnames.size()]) +
                       kGivenNames[(i * 5 + i / kSurnames.size()) % kGivenNames.size()];
    auto id = store.accounts.create_user(NewUser{mobile, name, first->password_hash}, now);
    // A mobile that already exists yields nothing, so a repeated run creates no duplicates, but
    // that staff member is not placed either.
    if (!id) {
      continue;
    }
    // Positions cycle through four entries and departments through nine; i=0 is the exception,
    // taking the general manager position in the first department.
    std::vector<std::int64_t> held{positions[i % positions.size()]};
    if (i == 0) {
      held = {c.ceo};
    }
    placements.push_back({*id, departments[i % departments.size()], held});
  }
  // Everyone is placed in one call; the key is set only after it returns.
  store.organize.place(placements, now);
  store.meta.set(kSeededKey, std::to_string(now));
}

}  // namespace quoril
