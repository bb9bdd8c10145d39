#include "seed/bench_contacts.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "app.hpp"
#include "security/random.hpp"

namespace quoril {
namespace {

constexpr const char* kSeededKey = "bench_contacts_seeded";
constexpr const char* kMobile = "13900000000";
constexpr int kFriends = 5000;
constexpr int kGroupMembers = 2000;  // the owner included
constexpr int kFriendGroups = 8;

std::string numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

void seed(App& app, const std::string& hash, std::int64_t now) {
  auto& store = app.store;
  auto user = store.accounts.create_user(NewUser{kMobile, "压测用户", hash}, now);
  if (!user) {
    return;
  }
  std::vector<FriendGroupRow> rows;
  for (int g = 1; g <= kFriendGroups; ++g) {
    rows.push_back({0, numbered("分组%d", g)});
  }
  store.friend_groups.save(*user, rows, now);
  auto groups = store.friend_groups.list(*user);

  std::vector<std::int64_t> friends;
  for (int i = 1; i <= kFriends; ++i) {
    auto id = store.accounts.create_user(
        NewUser{numbered("139%08d", i), numbered("好友%04d", i), hash}, now);
    if (!id) {
      continue;
    }
    store.contacts.add_friendship(*user, *id, now);
    if (!groups.empty()) {
      store.friend_groups.move_friend(*user, *id, groups[i % groups.size()].id);
    }
    friends.push_back(*id);
  }
  friends.resize(std::min<std::size_t>(friends.size(), kGroupMembers - 1));
  store.group_roster.create(*user, "压测大群", friends, now);
}

}  // namespace

void seed_bench_contacts(App& app) {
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
  app.log(std::string("bench contacts: ") + kMobile + "  压测用户  password: " +
          (password ? *password : std::string("(as printed at first start)")) +
          "  (5000 friends, group 压测大群 of 2000 members)");
}

}  // namespace quoril
