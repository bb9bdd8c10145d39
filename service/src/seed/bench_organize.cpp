#include "seed/bench_organize.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app.hpp"
#include "security/random.hpp"

namespace quoril {
namespace {

constexpr const char* kSeededKey = "bench_organize_seeded";
constexpr const char* kMobile = "13600000000";
constexpr int kMembers = 20000;  // the bench user included
constexpr int kTopDepartments = 20;
constexpr int kSubDepartments = 24;  // below each top one: 20 + 480 = 500 departments

constexpr std::array<const char*, 16> kSurnames{"李", "王", "张", "刘", "陈", "杨", "黄", "赵",
                                                "吴", "周", "徐", "孙", "马", "朱", "胡", "郭"};
constexpr std::array<const char*, 16> kGivenNames{"子涵", "浩然", "欣怡", "宇轩", "梓萱", "俊杰",
                                                  "雨桐", "博文", "思远", "佳琪", "晨曦", "一鸣",
                                                  "若溪", "嘉懿", "明哲", "语嫣"};

std::string numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

void seed(App& app, const std::string& hash, std::int64_t now) {
  auto& store = app.store;
  auto& org = store.organize;
  auto org_id = org.create_organization("压测集团", now);
  std::vector<std::int64_t> departments;
  for (int top = 1; top <= kTopDepartments; ++top) {
    auto parent = org.add_department(org_id, kTopDepartment, numbered("事业部%02d", top), top);
    departments.push_back(parent);
    for (int sub = 1; sub <= kSubDepartments; ++sub) {
      departments.push_back(org.add_department(org_id, parent, numbered("项目组%02d", sub), sub));
    }
  }
  std::array<std::int64_t, 4> positions{
      org.add_position(org_id, "经理", 1), org.add_position(org_id, "组长", 2),
      org.add_position(org_id, "工程师", 3), org.add_position(org_id, "专员", 4)};

  std::vector<Placement> placements;
  for (int i = 0; i < kMembers; ++i) {
    auto mobile = i == 0 ? std::string(kMobile) : numbered("136%08d", i);
    auto name = i == 0 ? std::string("组织压测")
                       : std::string(kSurnames[i % kSurnames.size()]) +
                             kGivenNames[(i / kSurnames.size()) % kGivenNames.size()] +
                             std::to_string(i);
    auto id = store.accounts.create_user(NewUser{mobile, name, hash}, now);
    if (!id) {
      continue;
    }
    auto dept = departments[static_cast<std::size_t>(i) % departments.size()];
    placements.push_back({*id, dept, {positions[static_cast<std::size_t>(i) % positions.size()]}});
  }
  org.place(placements, now);
}

}  // namespace

void seed_bench_organize(App& app) {
  auto now = App::now_seconds();
  std::optional<std::string> password = app.config.demo_password;
  if (!app.store.meta.get(kSeededKey)) {
    if (!password) {
      password = random_hex(6);
    }
    seed(app, app.passwords.hash(*password), now);
    app.store.meta.set(kSeededKey, std::to_string(now));
  } else if (password) {
    if (auto user = app.store.accounts.user_by_mobile(kMobile);
        user && !app.passwords.verify(user->password_hash, *password)) {
      app.store.accounts.set_password_hash(user->id, app.passwords.hash(*password), now);
    }
  }
  app.log(std::string("bench organize: ") + kMobile + "  组织压测  password: " +
          (password ? *password : std::string("(as printed at first start)")) +
          "  (organization 压测集团: 20000 members, 500 departments)");
}

}  // namespace quoril
