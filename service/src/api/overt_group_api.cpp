/*
 * Lists public groups for signed-in users, 20 per page, optionally filtered by a name search of up
 * to 30 characters. Every group reports kMaxGroupMembers as its max_num, and the store's next
 * value tells clients whether to page on.
 */
#include "api/overt_group_api.hpp"

#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"
#include "store/group_rules.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kPageSize = 20;
// Far beyond any real list; it keeps the offset arithmetic small.
constexpr std::int64_t kMaxPage = 100000;
constexpr std::size_t kMaxSearch = 30;

json overt_list(const OvertGroupServices& services, const ApiCall& call) {
  // page runs from 1 to 100000 and defaults to 1.
  auto page = optional_int(call.body, "page", 1, kMaxPage, 1);
  auto name = optional_bounded(call.body, "name", "搜索内容", kMaxSearch);
  // The page number is passed through unchanged; turning it into an offset is left to the store.
  auto result = services.groups.page(page, kPageSize, name);
  auto items = json::array();
  for (const auto& g : result.items) {
    items.push_back({{"group_id", g.group_id},
                     {"name", g.name},
                     {"avatar", g.avatar},
                     {"profile", g.profile},
                     {"count", g.count},
                     {"max_num", kMaxGroupMembers}});
  }
  return {{"items", std::move(items)}, {"next", result.next}};
}

}  // namespace

void register_overt_group_api(Router& router, const OvertGroupServices& services) {
  router.add("/api/v1/group/overt-list", Access::SignedIn,
             [services](const ApiCall& call) { return overt_list(services, call); });
}

}  // namespace quoril
