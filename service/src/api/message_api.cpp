/*
 * Registers the /api/v1/message routes. Each first resolves the conversation through
 * require_conversation. Records pages toward older messages from a cursor, or toward newer ones
 * from newer_cursor. Records-around builds one page centred on a single message. Revoke applies
 * revoke_refusal, marks the message and publishes im.message.revoke to the conversation's
 * audience. Delete passes the ids to delete_for for the caller. revoke_refusal is also exported
 * for callers outside these routes.
 */
#include "api/message_api.hpp"

#include <algorithm>

#include "api/conversation_access.hpp"
#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "talk/message_json.hpp"

namespace quoril {
namespace {

constexpr std::int64_t kDefaultPage = 30;
constexpr std::int64_t kMaxPage = 100;
constexpr std::size_t kMaxDeleteIds = 100;
constexpr std::size_t kMaxMsgIdLength = 64;

Conversation conversation(const MessageServices& services, const ApiCall& call) {
  return require_conversation(call.body, call.uid, services.accounts, services.groups);
}

nlohmann::json json_items(const std::vector<StoredMessage>& page) {
  auto items = nlohmann::json::array();
  for (const auto& message : page) {
    items.push_back(message_json(message));
  }
  return items;
}

// The `limit` messages just after `newer_cursor`, newest first; `newer_cursor` in the reply is
// the newest of them while still newer ones follow, 0 once the page reaches the newest.
nlohmann::json newer_records(const MessageServices& services, const ApiCall& call,
                             const Conversation& target, std::int64_t limit) {
  // newer_cursor must be at least 1 here; any other direction never reads it.
  auto after = require_int(call.body, "newer_cursor", 1, kMaxSafeInteger);
  // One extra message is fetched only to learn whether more newer messages exist beyond this page.
  auto page =
      services.messages.page_newer(call.uid, target.ref, after, static_cast<int>(limit + 1));
  bool more = static_cast<std::int64_t>(page.size()) > limit;
  // With newest first, the extra message sits at the front. For limit 2 after 10, a reply of
  // [13,12,11] becomes [12,11], with newer_cursor 12 and cursor 11.
  if (more) {
    page.erase(page.begin());
  }
  // An empty page echoes the caller's own cursor so older paging is not reset.
  auto cursor = page.empty() ? optional_int(call.body, "cursor", 0, kMaxSafeInteger, 0)
                             : page.back().sequence;
  return {{"items", json_items(page)},
          {"cursor", cursor},
          {"newer_cursor", more ? page.front().sequence : 0},
          {"limit", limit}};
}

nlohmann::json records(const MessageServices& services, const ApiCall& call) {
  auto target = conversation(services, call);
  auto limit = optional_int(call.body, "limit", 1, kMaxPage, kDefaultPage);
  // The "older" default applies only when the key is missing; an explicit null is accepted below
  // as older, and a non-string such as 5 is refused.
  auto direction = call.body.value("direction", nlohmann::json("older"));
  if (direction == "newer") {
    return newer_records(services, call, target, limit);
  }
  if (!direction.is_null() && direction != "older") {
    throw ApiError(400, "参数 direction 只能是 older 或 newer");
  }
  auto cursor = optional_int(call.body, "cursor", 0, kMaxSafeInteger, 0);
  auto page = services.messages.page(call.uid, target.ref, cursor, static_cast<int>(limit));
  // The next page starts below the oldest message returned; an empty page keeps the cursor.
  auto next = page.empty() ? cursor : page.back().sequence;
  return {{"items", json_items(page)}, {"cursor", next}, {"limit", limit}};
}

// The page around one message (a search result): up to half of it newer messages, the rest
// older, fewer on one side when the other has not enough; newest first, with the cursors to
// page on both ways.
nlohmann::json records_around(const MessageServices& services, const ApiCall& call) {
  auto target = conversation(services, call);
  auto msg_id = require_string(call.body, "msg_id");
  auto limit = optional_int(call.body, "limit", 1, kMaxPage, kDefaultPage);
  auto found = services.messages.find_visible(call.uid, target.ref, msg_id);
  if (!found) {
    throw ApiError(404, "消息不存在");
  }
  // The found message takes one place of the page. limit 1 leaves 0 others and returns just that
  // message.
  auto others = static_cast<std::size_t>(limit - 1);
  // Asking for one more than can be shown lets newer_cursor tell whether newer messages remain.
  auto newer = services.messages.page_newer(call.uid, target.ref, found->sequence,
                                            static_cast<int>(others + 1));
  auto older =
      services.messages.page(call.uid, target.ref, found->sequence, static_cast<int>(others));
  // Newer messages get half the room, or more when the older side is short. With limit 30 (others
  // 29): 30 newer and 29 older give 14 newer and 15 older; 30 newer and only 5 older give 24 newer
  // and 5 older.
  auto newer_taken = std::min(newer.size(), std::max(others / 2, others - older.size()));
  auto older_taken = std::min(older.size(), others - newer_taken);
  // Newest first, the last newer_taken entries are the ones closest to the found message.
  std::vector<StoredMessage> page(newer.end() - static_cast<std::ptrdiff_t>(newer_taken),
                                  newer.end());
  page.push_back(*found);
  page.insert(page.end(), older.begin(), older.begin() + static_cast<std::ptrdiff_t>(older_taken));
  // The page always holds the found message, so back() and front() are valid.
  return {{"items", json_items(page)},
          {"cursor", page.back().sequence},
          {"newer_cursor", newer.size() > newer_taken ? page.front().sequence : 0},
          {"limit", limit}};
}

nlohmann::json revoke(const MessageServices& services, const ApiCall& call) {
  auto target = conversation(services, call);
  auto msg_id = require_string(call.body, "msg_id");
  auto message = services.messages.find(target.ref, msg_id);
  if (!message) {
    throw ApiError(404, "消息不存在");
  }
  // The author gets 400 for a message past the window, and anyone else gets 403. This check runs
  // before the revoked check, so an old message is refused even if it was already revoked.
  if (auto refusal = revoke_refusal(*message, call.uid, call.now)) {
    throw ApiError(message->from_id == call.uid ? 400 : 403, *refusal);
  }
  // Revoking again answers success without storing or publishing anything.
  if (message->is_revoked) {
    return nlohmann::json::object();
  }
  // If the author's account is missing, the remark starts with an empty nickname.
  auto author = services.accounts.user_by_id(call.uid);
  auto remark = (author ? author->nickname : std::string()) + "撤回了一条消息";
  services.messages.revoke(target.ref, message->sequence, remark);
  // Only the author revokes, so to_from_id (the receiver or the group) and from_id let each
  // side find its own session key.
  services.hub.publish(services.messages.audience(target.ref), "im.message.revoke",
                       {{"talk_mode", target.talk_mode},
                        {"to_from_id", target.to_from_id},
                        {"from_id", call.uid},
                        {"msg_id", message->msg_id},
                        {"remark", remark}});
  return nlohmann::json::object();
}

nlohmann::json remove(const MessageServices& services, const ApiCall& call) {
  auto target = conversation(services, call);
  auto ids = require_text_list(call.body, "msg_ids", kMaxDeleteIds, kMaxMsgIdLength);
  // Any false result from delete_for is reported as 404.
  if (!services.messages.delete_for(call.uid, target.ref, ids)) {
    throw ApiError(404, "消息不存在");
  }
  return nlohmann::json::object();
}

}  // namespace

// Authorship is checked before age. With a 120-second window, a message sent 119 seconds ago can
// still be revoked, and one sent 120 seconds ago cannot.
std::optional<std::string> revoke_refusal(const StoredMessage& message, std::int64_t uid,
                                          std::int64_t now) {
  if (message.from_id != uid) {
    return "只能撤回自己发送的消息";
  }
  if (now - message.created_at >= kRevokeWindowSeconds) {
    return "发送超过2分钟的消息不能撤回";
  }
  return std::nullopt;
}

void register_message_api(Router& router, const MessageServices& services) {
  router.add("/api/v1/message/records", Access::SignedIn,
             [services](const ApiCall& call) { return records(services, call); });
  router.add("/api/v1/message/records-around", Access::SignedIn,
             [services](const ApiCall& call) { return records_around(services, call); });
  router.add("/api/v1/message/revoke", Access::SignedIn,
             [services](const ApiCall& call) { return revoke(services, call); });
  router.add("/api/v1/message/delete", Access::SignedIn,
             [services](const ApiCall& call) { return remove(services, call); });
}

}  // namespace quoril
