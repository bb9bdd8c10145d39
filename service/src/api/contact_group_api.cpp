/*
 * Lists and saves the caller's friend groups. `list` puts a made-up entry with id 0 first; its
 * count covers every friend. `save` checks the whole submitted list before making a single store
 * call, so a bad item rejects the request before anything is written.
 */
#include "api/contact_group_api.hpp"

#include <set>

#include "api_error.hpp"
#include "http/bounded_text.hpp"
#include "http/number_fields.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxFriendGroups = 8;
constexpr std::size_t kMaxGroupName = 20;

json list(const ContactGroupServices& services, const ApiCall& call) {
  auto items = json::array();
  // This entry's count is the caller's total number of friends, not the count of any stored group.
  items.push_back(
      {{"id", 0}, {"name", "全部"}, {"count", services.contacts.friend_ids(call.uid).size()}});
  for (const auto& g : services.friend_groups.list(call.uid)) {
    items.push_back({{"id", g.id}, {"name", g.name}, {"count", g.count}});
  }
  return {{"items", std::move(items)}};
}

json save(const ContactGroupServices& services, const ApiCall& call) {
  auto it = call.body.find("items");
  if (it == call.body.end() || !it->is_array()) {
    throw ApiError(400, "参数 items 必须是列表");
  }
  // No more than 8 groups, checked before any item is read.
  if (it->size() > kMaxFriendGroups) {
    throw ApiError(400, "最多只能设置 8 个分组");
  }
  std::vector<FriendGroupRow> rows;
  std::set<std::string> names;
  std::set<std::int64_t> ids;
  for (const auto& item : *it) {
    if (!item.is_object()) {
      throw ApiError(400, "参数 items 的每一项必须是对象");
    }
    // Ids of 0 may repeat. Nonzero ids must be unique.
    FriendGroupRow row{require_int(item, "id", 0, kMaxSafeInteger),
                       require_bounded(item, "name", "分组名称", kMaxGroupName, Blank::Refused)};
    // Names are compared byte for byte, so the same name twice is refused.
    if (!names.insert(row.name).second) {
      throw ApiError(400, "分组名称不能重复：" + row.name);
    }
    if (row.id != 0 && !ids.insert(row.id).second) {
      throw ApiError(400, "参数 items 含有重复的分组");
    }
    rows.push_back(std::move(row));
  }
  // Any outcome other than Done is reported as a missing group.
  if (services.friend_groups.save(call.uid, rows, call.now) != FriendGroupOutcome::Done) {
    throw ApiError(404, "分组不存在");
  }
  return json::object();
}

}  // namespace

void register_contact_group_api(Router& router, const ContactGroupServices& services) {
  router.add("/api/v1/contact-group/list", Access::SignedIn,
             [services](const ApiCall& call) { return list(services, call); });
  router.add("/api/v1/contact-group/save", Access::SignedIn,
             [services](const ApiCall& call) { return save(services, call); });
}

}  // namespace quoril
