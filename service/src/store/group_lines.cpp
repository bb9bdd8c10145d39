#include "store/group_lines.hpp"

#include <stdexcept>

namespace quoril {

StoredMessage append_group_line(Database& db, std::int64_t group_id, int kind,
                                const nlohmann::json& extra, std::int64_t now) {
  auto line = append_message(db, NewMessage(2, 0, group_id, kind, extra.dump(), now));
  if (!line) {  // only a repeated msg_id is skipped, and lines always get a fresh one
    throw std::runtime_error("group line not stored");
  }
  return *line;
}

std::string nickname_of(Database& db, std::int64_t user_id) {
  auto stmt = db.prepare("SELECT nickname FROM users WHERE id = ?");
  stmt.bind(1, user_id);
  return stmt.step() ? stmt.text(0) : std::string();
}

nlohmann::json acted_by(Database& db, std::int64_t user_id) {
  return {{"owner_id", user_id}, {"owner_name", nickname_of(db, user_id)}};
}

nlohmann::json acted_on(Database& db, std::int64_t actor, const std::vector<std::int64_t>& users) {
  auto extra = acted_by(db, actor);
  auto members = nlohmann::json::array();
  for (auto id : users) {
    members.push_back({{"user_id", id}, {"nickname", nickname_of(db, id)}});
  }
  extra["members"] = std::move(members);
  return extra;
}

void drop_group_session(Database& db, std::int64_t user_id, std::int64_t group_id) {
  db.prepare(
        "UPDATE talk_sessions SET is_delete = 1, is_top = 2, unread_num = 0 "
        "WHERE user_id = ? AND talk_mode = 2 AND to_from_id = ?")
      .bind(1, user_id)
      .bind(2, group_id)
      .run();
}

}  // namespace quoril
