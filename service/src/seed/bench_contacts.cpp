/*
 * Seeds the contacts benchmark once through seed_bench_once: the bench user and 5000 friends
 * sharing one password hash, eight friend groups the friends are spread over, and a group chat the
 * bench user owns with the first 1999 friends made.
 */
#include "seed/bench_contacts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app.hpp"
#include "seed/bench_accounts.hpp"

namespace quoril {
namespace {

constexpr BenchAccount kAccount{"bench_contacts_seeded", "13900000000", "压测用户",
                                "bench contacts", "5000 friends, group 压测大群 of 2000 members"};
constexpr int kFriends = 5000;
constexpr int kGroupMembers = 2000;  // the owner included
constexpr int kFriendGroups = 8;

void seed(App& app, const std::string& hash, std::int64_t now) {
  auto& store = app.store;
  // User 0 is the bench user, 1 … kFriends his friends.
  auto made = create_users(
      app, kFriends + 1,
      [](int i) {
        return i == 0 ? std::pair<std::string, std::string>{kAccount.mobile, kAccount.nickname}
                      : std::pair{numbered("139%08d", i), numbered("好友%04d", i)};
      },
      hash, now);
  // When the bench mobile is already taken, user 0 is not made and nothing beyond the users is
  // seeded.
  if (made.empty() || made.front().first != 0) {
    return;
  }
  auto user = made.front().second;
  std::vector<FriendGroupRow> rows;
  for (int g = 1; g <= kFriendGroups; ++g) {
    rows.push_back({0, numbered("分组%d", g)});
  }
  store.friend_groups.save(user, rows, now);
  // Listed back to get the groups as stored, with their ids.
  auto groups = store.friend_groups.list(user);

  std::vector<std::int64_t> friends;
  // Skips the bench user's own entry.
  for (auto [i, id] : std::vector(made.begin() + 1, made.end())) {
    store.contacts.add_friendship(user, id, now);
    if (!groups.empty()) {
      // Friend i goes to group i mod the group count: with 8 groups, friend 9 lands in groups[1].
      store.friend_groups.move_friend(user, id,
                                      groups[static_cast<std::size_t>(i) % groups.size()].id);
    }
    friends.push_back(id);
  }
  // The first 1999 friends plus the owner make the 2000 members.
  friends.resize(std::min<std::size_t>(friends.size(), kGroupMembers - 1));
  store.group_roster.create(user, "压测大群", friends, now);
}

}  // namespace

void seed_bench_contacts(App& app) {
  seed_bench_once(app, kAccount,
                  [&app](const std::string& hash, std::int64_t now) { seed(app, hash, now); });
}

}  // namespace quoril
