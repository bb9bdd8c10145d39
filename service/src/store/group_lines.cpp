/*
 * Checks and stores the system lines written into a group conversation when the group changes, and
 * builds the JSON `extra` payloads those lines carry. Callers build an extra with
 * group_event_extra, system_text_extra, acted_by or acted_on. They then pass it to
 * append_group_line, which checks it against the kind with check_extra before storing it in the
 * caller's transaction. nickname_of reads a user's nickname as it is now, so each line keeps the
 * name from the moment it was written. drop_group_session hides a group from one user's session
 * list.
 */
#include "store/group_lines.hpp"

#include <stdexcept>

#include "store/message_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// The kinds that name the users acted on; all but a new group need at least one.
bool names_members(int kind) {
  switch (kind) {
    case kGroupCreate:
    case kGroupJoin:
    case kGroupKick:
    case kMemberMute:
    case kMemberUnmute:
      return true;
    default:
      return false;
  }
}

// Kinds that name only the acting user: their extra needs owner_id and owner_name, and no members
// list is required.
bool names_owner_only(int kind) {
  switch (kind) {
    case kGroupQuit:
    case kMessageRevoke:
    case kGroupDismiss:
    case kGroupMute:
    case kGroupUnmute:
      return true;
    default:
      return false;
  }
}

// Clients draw a line from these fields alone; one without them would show as an empty row.
void check_extra(int kind, const json& extra) {
  // The kind decides which fields are required, so the checks run in order: object shape, then
  // plain system text, then whether the kind is known, then the actor fields, then the members
  // list.
  if (!extra.is_object()) {
    throw std::invalid_argument("group line extra must be an object");
  }
  // A plain system line carries no actor and needs only a string `content`, so it returns before
  // the actor check.
  if (kind == kSystem) {
    if (!extra.contains("content") || !extra["content"].is_string()) {
      throw std::invalid_argument("group line needs its content");
    }
    return;
  }
  // Any other kind must be in one of the two event sets; an unknown kind is thrown out instead of
  // being stored as a line clients cannot draw.
  if (!names_members(kind) && !names_owner_only(kind)) {
    throw std::invalid_argument("not a kind of group line: " + std::to_string(kind));
  }
  // Every event kind names its actor: owner_id must be a JSON integer and owner_name a string, the
  // shape group_event_extra and acted_by produce.
  if (!extra.contains("owner_id") || !extra["owner_id"].is_number_integer() ||
      !extra.contains("owner_name") || !extra["owner_name"].is_string()) {
    throw std::invalid_argument("group event needs the acting user");
  }
  // Member-naming kinds need a `members` array, and only kGroupCreate may leave it empty (an owner
  // creating a group alone); acted_on always writes the key, even for an empty list.
  if (names_members(kind) && (!extra.contains("members") || !extra["members"].is_array() ||
                              (extra["members"].empty() && kind != kGroupCreate))) {
    throw std::invalid_argument("group event needs the users acted on");
  }
}

// An id with no user row gets an empty nickname from nickname_of, not an error.
EventUser event_user(Database& db, std::int64_t user_id) {
  return {user_id, nickname_of(db, user_id)};
}

// Each entry is {user_id, nickname}, kept in the order given.
json member_list(const std::vector<EventUser>& members) {
  auto list = json::array();
  for (const auto& member : members) {
    list.push_back({{"user_id", member.user_id}, {"nickname", member.nickname}});
  }
  return list;
}

}  // namespace

json group_event_extra(const EventUser& owner, const std::vector<EventUser>& members) {
  json extra{{"owner_id", owner.user_id}, {"owner_name", owner.nickname}};
  // An empty list leaves the `members` key out entirely; callers that need the key present with an
  // empty list use acted_on.
  if (!members.empty()) {
    extra["members"] = member_list(members);
  }
  return extra;
}

json system_text_extra(const std::string& content) {
  return {{"content", content}};
}

StoredMessage append_group_line(Database& db, std::int64_t group_id, int kind, const json& extra,
                                std::int64_t now) {
  check_extra(kind, extra);
  // The extra is stored as its serialized JSON text, which is where clients read the fields from.
  auto line = append_message(db, NewMessage(2, 0, group_id, kind, extra.dump(), now));
  if (!line) {  // only a repeated msg_id is skipped, and lines always get a fresh one
    throw std::runtime_error("group line not stored");
  }
  return *line;
}

std::string nickname_of(Database& db, std::int64_t user_id) {
  auto stmt = db.prepare("SELECT nickname FROM users WHERE id = ?");
  stmt.bind(1, user_id);
  // No matching row yields an empty string, so a line can still be written for that id.
  return stmt.step() ? stmt.text(0) : std::string();
}

json acted_by(Database& db, std::int64_t user_id) {
  // The empty member list makes group_event_extra omit `members`, leaving just owner_id and
  // owner_name.
  return group_event_extra(event_user(db, user_id), {});
}

json acted_on(Database& db, std::int64_t actor, const std::vector<std::int64_t>& users) {
  std::vector<EventUser> members;
  // One nickname query per user, in the order of `users`.
  for (auto id : users) {
    members.push_back(event_user(db, id));
  }
  // Always a list, even the empty one of a group its owner created alone.
  auto extra = acted_by(db, actor);
  extra["members"] = member_list(members);
  return extra;
}

void drop_group_session(Database& db, std::int64_t user_id, std::int64_t group_id) {
  // Only this user's group session row (talk_mode 2) is touched: it is marked deleted, its is_top
  // is set to 2 and its unread count is zeroed.
  db.prepare(
        "UPDATE talk_sessions SET is_delete = 1, is_top = 2, unread_num = 0 "
        "WHERE user_id = ? AND talk_mode = 2 AND to_from_id = ?")
      .bind(1, user_id)
      .bind(2, group_id)
      .run();
}

}  // namespace quoril
