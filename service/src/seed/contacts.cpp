#include "seed/contacts.hpp"

#include <string>

namespace quoril {
namespace {

constexpr const char* kSeededKey = "demo_contacts_seeded";
constexpr std::int64_t kHour = 3600;

std::int64_t group_id_named(Store& store, std::int64_t member, const std::string& name) {
  for (const auto& group : store.groups.list_for(member)) {
    if (group.name == name) {
      return group.group_id;
    }
  }
  return 0;
}

// Two groups for each demo user: the next two users are colleagues, the one after that a
// badminton partner; the rest stay unfiled.
void file_friends(Store& store, const std::array<std::int64_t, 5>& users, std::int64_t now) {
  for (std::size_t i = 0; i < users.size(); ++i) {
    store.friend_groups.save(users[i], {{0, "同事"}, {0, "球友"}}, now);
    auto groups = store.friend_groups.list(users[i]);
    if (groups.size() != 2) {
      continue;
    }
    store.friend_groups.move_friend(users[i], users[(i + 1) % users.size()], groups[0].id);
    store.friend_groups.move_friend(users[i], users[(i + 2) % users.size()], groups[0].id);
    store.friend_groups.move_friend(users[i], users[(i + 3) % users.size()], groups[1].id);
  }
}

}  // namespace

void seed_demo_contacts(Store& store, const std::array<std::int64_t, 5>& users, std::int64_t now) {
  for (auto id : users) {
    if (id == 0) {  // the demo accounts are incomplete; nothing to file
      return;
    }
  }
  if (store.meta.get(kSeededKey)) {
    return;
  }
  file_friends(store, users, now);

  auto first = store.accounts.user_by_id(users[0]);
  std::optional<std::int64_t> applicant;
  if (first) {
    applicant = store.accounts.create_user(NewUser{"13800000006", "赵磊", first->password_hash},
                                           now - 2 * kHour);
  }
  if (applicant) {
    store.contact_applies.create(*applicant, users[0], "你好，我是市场部的赵磊，想加你为好友",
                                 now - kHour);
    // Applications go to public groups only; the badminton group is the public one.
    auto sport = group_id_named(store, users[2], "周末羽毛球");
    if (sport != 0) {
      store.group_settings.set_overt(sport, users[2], true);
      store.group_applies.create(sport, *applicant, "周六我也想一起打球", now - kHour / 2);
    }
  }
  store.meta.set(kSeededKey, std::to_string(now));
}

}  // namespace quoril
