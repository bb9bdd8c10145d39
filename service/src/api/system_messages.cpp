/*
 * Writes lines authored by the system into a group's conversation and delivers them live.
 * group_event_extra and system_text_extra build the `extra` payloads. post_group_event checks that
 * payload against its kind, appends it to the store and sends the stored row to the group's
 * audience through the hub. The check runs before the append, so a payload missing its fields
 * never reaches the store.
 */
#include "api/system_messages.hpp"

#include <stdexcept>

#include "api/message_delivery.hpp"
#include "talk/message_kinds.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Kinds whose `extra` must also carry a non-empty `members` array, besides the acting user.
bool names_members(int msg_type) {
  switch (msg_type) {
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

// Kinds that need only the acting user; a `members` key, if present, is not checked for them.
bool names_owner_only(int msg_type) {
  switch (msg_type) {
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

// Plain lines (kSystem) need only a string `content`. Every other accepted kind needs an integer
// owner_id and a string owner_name. Example: kGroupKick with owner fields and `members` [] fails
// at the last check, while kGroupQuit with the same payload passes.
void check_extra(int msg_type, const json& extra) {
  if (!extra.is_object()) {
    throw std::invalid_argument("system message extra must be an object");
  }
  if (msg_type == kSystem) {
    if (!extra.contains("content") || !extra["content"].is_string()) {
      throw std::invalid_argument("system message needs its content");
    }
    return;
  }
  if (!names_members(msg_type) && !names_owner_only(msg_type)) {
    throw std::invalid_argument("not a kind of system message: " + std::to_string(msg_type));
  }
  if (!extra.contains("owner_id") || !extra["owner_id"].is_number_integer() ||
      !extra.contains("owner_name") || !extra["owner_name"].is_string()) {
    throw std::invalid_argument("group event needs the acting user");
  }
  if (names_members(msg_type) &&
      (!extra.contains("members") || !extra["members"].is_array() || extra["members"].empty())) {
    throw std::invalid_argument("group event needs the users acted on");
  }
}

}  // namespace

json group_event_extra(const EventUser& owner, const std::vector<EventUser>& members) {
  json extra{{"owner_id", owner.user_id}, {"owner_name", owner.nickname}};
  // An empty list leaves `members` out entirely, so a kind in names_members built this way would
  // then be refused by check_extra.
  if (!members.empty()) {
    auto list = json::array();
    for (const auto& member : members) {
      list.push_back({{"user_id", member.user_id}, {"nickname", member.nickname}});
    }
    extra["members"] = std::move(list);
  }
  return extra;
}

json system_text_extra(const std::string& content) {
  return {{"content", content}};
}

StoredMessage post_group_event(Hub& hub, MessageStore& messages, std::int64_t group_id,
                               int msg_type, const json& extra, std::int64_t now) {
  check_extra(msg_type, extra);
  // Talk mode 2 with sender 0 is the group's conversation, written as the system; the same triple
  // selects the audience below.
  auto stored = messages.append(NewMessage(2, 0, group_id, msg_type, extra.dump(), now));
  // An empty result becomes an exception, so nothing is delivered or returned for a message that
  // was not stored.
  if (!stored) {
    throw std::runtime_error("system message not stored");
  }
  deliver_group_message(hub, messages.audience(ConversationRef::of(2, 0, group_id)), group_id,
                        *stored);
  return *stored;
}

}  // namespace quoril
