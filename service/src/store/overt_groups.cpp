#include "store/overt_groups.hpp"

namespace quoril {
namespace {

// `text` as a LIKE pattern that matches it anywhere, its own wildcards taken literally.
std::string contains_pattern(const std::string& text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') {
      pattern.push_back('\\');
    }
    pattern.push_back(c);
  }
  return pattern + "%";
}

}  // namespace

OvertPage OvertGroupStore::page(std::int64_t page, std::int64_t page_size,
                                const std::string& name) {
  auto db = shared_.connection();
  auto stmt = db.prepare(
      "SELECT g.id, g.name, g.avatar, g.profile, "
      "(SELECT COUNT(*) FROM group_members m WHERE m.group_id = g.id) "
      "FROM chat_groups g WHERE g.is_overt = 1 AND g.is_dismiss = 0 "
      "AND LOWER(g.name) LIKE LOWER(?) ESCAPE '\\' ORDER BY g.id DESC LIMIT ? OFFSET ?");
  // One row beyond the page tells whether another page follows.
  stmt.bind(1, contains_pattern(name)).bind(2, page_size + 1).bind(3, (page - 1) * page_size);
  OvertPage result;
  while (stmt.step()) {
    if (static_cast<std::int64_t>(result.items.size()) == page_size) {
      result.next = true;
      break;
    }
    result.items.push_back(
        OvertGroup{stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.int64(4)});
  }
  return result;
}

}  // namespace quoril
