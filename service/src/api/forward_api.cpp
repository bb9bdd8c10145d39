/*
 * Handles forwarding. A request names one source conversation, message ids in it, and friend and
 * group targets. Only messages the caller can read there and that pass forwardable are kept, and
 * they are sorted by sequence. They become copies: one merged forward message per target, or a
 * copy of each message per target. The forward store writes all copies in one call, and each
 * stored copy is then delivered live. forward_records opens a merged forward by returning the
 * messages it carries as message JSON.
 */
#include "api/forward_api.hpp"

#include <algorithm>

#include "api/conversation_access.hpp"
#include "api/send_api.hpp"
#include "api_error.hpp"
#include "http/number_fields.hpp"
#include "store/message_kinds.hpp"
#include "talk/message_delivery.hpp"
#include "talk/message_json.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxMessages = 100;
constexpr std::size_t kMaxTargets = 100;
constexpr std::size_t kMaxCopies = 500;  // messages one request may create
constexpr std::size_t kMaxMsgIdLength = 64;
constexpr std::size_t kPreviewRecords = 4;

enum class Action { OneByOne = 1, Merged = 2 };

struct Target {
  int talk_mode;
  std::int64_t id;
};

// Lines of the system, votes (they belong to their group), sign-in notices and revoked
// messages carry nothing another conversation could show.
bool forwardable(const StoredMessage& message) {
  // A from_id of 0 is refused along with revoked messages, whatever their type. Otherwise only
  // types from kText to kForward in numeric order, plus kMixed, pass.
  if (message.is_revoked || message.from_id == 0) {
    return false;
  }
  return (message.msg_type >= kText && message.msg_type <= kForward) || message.msg_type == kMixed;
}

// A missing or null list counts as empty, so a request may name only users or only groups.
// require_id_list caps each list at kMaxTargets.
std::vector<std::int64_t> optional_ids(const json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) {
    return {};
  }
  return require_id_list(body, name, kMaxTargets);
}

const json& forward_body(const json& request) {
  auto it = request.find("body");
  if (it == request.end() || !it->is_object()) {
    throw ApiError(400, "缺少参数：body");
  }
  return *it;
}

// User ids become talk mode 1 targets and group ids become talk mode 2. Each list is capped on its
// own, so together they can exceed the cap. For example, 60 users and 60 groups give 120 targets,
// which the second check refuses.
std::vector<Target> targets_of(const json& body) {
  std::vector<Target> targets;
  for (auto id : optional_ids(body, "user_ids")) {
    targets.push_back({1, id});
  }
  for (auto id : optional_ids(body, "group_ids")) {
    targets.push_back({2, id});
  }
  if (targets.empty()) {
    throw ApiError(400, "请选择转发的好友或群聊");
  }
  if (targets.size() > kMaxTargets) {
    throw ApiError(400, "一次最多转发给 100 个好友或群聊");
  }
  return targets;
}

// The forward message that stands for `messages` (in the order they were sent): their ids,
// where they came from, and the first few lines for the bubble.
json merged_extra(const std::vector<StoredMessage>& messages, int talk_type) {
  auto ids = json::array();
  auto records = json::array();
  for (const auto& message : messages) {
    ids.push_back(message.msg_id);
    if (records.size() < kPreviewRecords) {
      records.push_back({{"nickname", message.nickname},
                         {"content", message_summary(message.msg_type, message.extra)}});
    }
  }
  return {{"msg_ids", std::move(ids)}, {"talk_type", talk_type}, {"records", std::move(records)}};
}

json forward(const ForwardServices& services, const ApiCall& call) {
  auto source = require_conversation(call.body, call.uid, services.accounts, services.groups);
  const auto& body = forward_body(call.body);
  // require_int bounds action to 1 or 2, so the cast always yields one of the two Action values.
  auto action = static_cast<Action>(require_int(body, "action", 1, 2));
  auto msg_ids = require_text_list(body, "msg_ids", kMaxMessages, kMaxMsgIdLength);
  auto targets = targets_of(body);

  // Only what the sender can read himself leaves the conversation.
  auto found = services.forwards.readable(call.uid, source.ref, msg_ids);
  // No result from readable is answered with 404. Found messages that fail forwardable are dropped
  // next, and if none remain the request is a 400.
  if (!found) {
    throw ApiError(404, "消息不存在");
  }
  std::vector<StoredMessage> messages;
  std::copy_if(found->begin(), found->end(), std::back_inserter(messages), forwardable);
  if (messages.empty()) {
    throw ApiError(400, "所选消息不支持转发");
  }
  // Sorting by sequence puts the copies and the merged preview in the order the messages were
  // sent, whatever order msg_ids arrived in.
  std::sort(messages.begin(), messages.end(),
            [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
  // For example, OneByOne with 10 messages to 60 targets makes 600 copies, which is over
  // kMaxCopies (500) and refused. Merged makes 60 copies and passes.
  auto copies_per_target = action == Action::Merged ? 1 : messages.size();
  if (copies_per_target * targets.size() > kMaxCopies) {
    throw ApiError(400, "转发的消息过多，请分批转发");
  }

  std::vector<ForwardCopy> copies;
  for (const auto& target : targets) {
    if (action == Action::Merged) {
      // A merged copy carries the sequences of the forwarded messages, which forward_records later
      // opens.
      std::vector<std::int64_t> items;
      for (const auto& message : messages) {
        items.push_back(message.sequence);
      }
      copies.push_back({NewMessage(target.talk_mode, call.uid, target.id, kForward,
                                   merged_extra(messages, source.talk_mode).dump(), call.now),
                        std::move(items)});
      continue;
    }
    for (const auto& message : messages) {
      // A copy of a merged forward opens the same messages as the original.
      auto items = message.msg_type == kForward ? services.forwards.items_of(message.sequence)
                                                : std::vector<std::int64_t>{};
      // A one-by-one copy keeps the source message's type and extra text unchanged; only the
      // sender, target and time are new.
      copies.push_back({NewMessage(target.talk_mode, call.uid, target.id, message.msg_type,
                                   message.extra, call.now),
                        std::move(items)});
    }
  }

  // A refusal throws 403 before any delivery happens.
  auto outcome = services.forwards.store(copies);
  if (outcome.refusal) {
    throw ApiError(403, refusal_text(*outcome.refusal));
  }
  // stored[i] is paired with copies[i] by index, which relies on the store returning stored
  // messages in the order of copies.
  for (std::size_t i = 0; i < outcome.stored.size(); ++i) {
    const auto& copy = copies[i].message;
    deliver_message(services.hub, services.messages, copy.talk_mode, call.uid, copy.to_from_id,
                    outcome.stored[i]);
  }
  return json::object();
}

// Returns what carried yields for the caller and these ids. An empty result is a 404, so an
// unknown id and one the caller may not open get the same answer.
json forward_records(const ForwardServices& services, const ApiCall& call) {
  auto talk_mode = static_cast<int>(require_int(call.body, "talk_mode", 1, 2));
  auto msg_ids = require_text_list(call.body, "msg_ids", kMaxMessages, kMaxMsgIdLength);
  auto found = services.forwards.carried(call.uid, talk_mode, msg_ids);
  if (found.empty()) {
    throw ApiError(404, "消息不存在");
  }
  auto items = json::array();
  for (const auto& message : found) {
    items.push_back(message_json(message));
  }
  return {{"items", std::move(items)}};
}

}  // namespace

void register_forward_api(Router& router, SendKinds& kinds, const ForwardServices& services) {
  // forward is added as a handler of message/send, not as its own route.
  kinds.add_handler("forward", [services](const ApiCall& call) { return forward(services, call); });
  router.add("/api/v1/message/forward-records", Access::SignedIn,
             [services](const ApiCall& call) { return forward_records(services, call); });
}

}  // namespace quoril
