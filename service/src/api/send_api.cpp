/*
 * Serves message sending. talk_mode, to_from_id and type are read first. A kind with its own
 * handler takes over the whole call; any other kind goes through a fixed order. First the client
 * msg_id and the body are read, then a stored retry is answered or a refusal raised, and only then
 * does the kind build the content. A quote snapshot is added for text and mixed messages, the
 * message is stored, and it is delivered when the store reports it newly stored.
 */
#include "api/send_api.hpp"

#include <algorithm>
#include <cctype>

#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "store/message_kinds.hpp"
#include "talk/message_delivery.hpp"
#include "talk/message_json.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Applies to both msg_id and quote_id.
constexpr std::size_t kMaxMsgIdLength = 64;

// Optional: kinds sent without the pending queue (files, emoticons, forwards) get one here.
std::string client_msg_id(const json& body) {
  auto it = body.find("msg_id");
  // An absent, null or empty msg_id means no client id. A value of any other non-string type fails
  // in require_string.
  if (it == body.end() || it->is_null() ||
      (it->is_string() && it->get_ref<const std::string&>().empty())) {
    return {};
  }
  auto id = require_string(body, "msg_id");
  // The lambda takes unsigned char, so bytes above 127 reach isalnum as non-negative values.
  bool plain = std::all_of(id.begin(), id.end(),
                           [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
  if (id.size() > kMaxMsgIdLength || !plain) {
    throw ApiError(400, "参数 msg_id 格式不正确");
  }
  return id;
}

const json& content_body(const json& body) {
  auto it = body.find("body");
  if (it == body.end() || it->is_null()) {
    throw ApiError(400, "缺少参数：body");
  }
  if (!it->is_object()) {
    throw ApiError(400, "参数 body 必须是对象");
  }
  return *it;
}

std::string quote_id_of(const json& body) {
  auto it = body.find("quote_id");
  if (it == body.end() || it->is_null()) {
    return {};
  }
  auto id = require_string(body, "quote_id");
  // An id over the limit gets the same answer as a quote that is not found.
  if (id.size() > kMaxMsgIdLength) {
    throw ApiError(400, "引用的消息不存在");
  }
  return id;
}

// What the answering message shows of the one it quotes, taken now; revoking the quoted
// message later blanks it (MessageStore::revoke).
std::string quote_snapshot(MessageStore& messages, const ConversationRef& where,
                           const std::string& quote_id) {
  auto quoted = messages.find(where, quote_id);
  if (!quoted) {
    throw ApiError(400, "引用的消息不存在");
  }
  // A revoked quoted message shows kRevokedText instead of its summary.
  auto content = quoted->is_revoked ? std::string(kRevokedText)
                                    : message_summary(quoted->msg_type, quoted->extra);
  return json{{"quote_id", quoted->msg_id},
              {"msg_type", quoted->msg_type},
              {"nickname", quoted->nickname},
              {"content", content}}
      .dump();
}

json send(const SendServices& services, const ApiCall& call) {
  auto talk_mode = static_cast<int>(require_int(call.body, "talk_mode", 1, 2));
  auto to_from_id = require_id(call.body, "to_from_id");
  auto type = require_string(call.body, "type");
  // Kinds with their own handler skip everything below: msg_id, body, the retry lookup and the
  // refusal check.
  if (const auto* handler = services.kinds.find_handler(type)) {
    return (*handler)(call);
  }
  const auto* kind = services.kinds.find(type);
  if (!kind) {
    // Only the first 32 characters of the unknown type are echoed back.
    throw ApiError(400, "不支持的消息类型：" + type.substr(0, 32));
  }
  auto msg_id = client_msg_id(call.body);
  const auto& body = content_body(call.body);
  auto where = ConversationRef::of(talk_mode, call.uid, to_from_id);

  // A retry of a stored message and a sender who may not speak are answered before the kind
  // builds anything: some kinds take something up (a finished upload) while building.
  if (!msg_id.empty()) {
    // A retry counts only when the earlier message is the caller's own. The same id from another
    // sender goes on to send and can end in IdTaken.
    if (auto earlier = services.messages.find(where, msg_id);
        earlier && earlier->from_id == call.uid) {
      return message_json(*earlier);
    }
  }
  if (auto refusal = services.messages.refusal(talk_mode, call.uid, to_from_id)) {
    throw ApiError(403, refusal_text(*refusal));
  }

  auto content = (*kind)(SendRequest{call.uid, talk_mode, to_from_id, body, call.now});
  NewMessage message(talk_mode, call.uid, to_from_id, content.msg_type, content.extra.dump(),
                     call.now);
  message.msg_id = msg_id;
  // quote_id is read only for text and mixed messages; other kinds ignore it.
  if (content.msg_type == kText || content.msg_type == kMixed) {
    if (auto quote_id = quote_id_of(call.body); !quote_id.empty()) {
      message.quote = quote_snapshot(services.messages, where, quote_id);
    }
  }

  auto outcome = services.messages.send(message);
  switch (outcome.status) {
    case SendStatus::Stored:
      // Stored with no message is an internal failure, not a client error, so it is thrown as a
      // runtime_error instead of an ApiError.
      if (!outcome.message) {
        throw std::runtime_error("stored message not found");
      }
      deliver_message(services.hub, services.messages, talk_mode, call.uid, to_from_id,
                      *outcome.message);
      return message_json(*outcome.message);
    case SendStatus::Repeated:
      // The same send arrived twice at once; the first one delivered it.
      return message_json(*outcome.message);
    case SendStatus::Refused:
      throw ApiError(403, refusal_text(outcome.refusal));
    // Leaves the switch and falls through to the 409 below.
    case SendStatus::IdTaken:
      break;
  }
  throw ApiError(409, "消息编号已被使用，请重新发送");
}

}  // namespace

// Turns each refusal into the message shown to the sender; send uses it both for the pre-check and
// for the store's own refusal.
std::string refusal_text(SendRefusal refusal) {
  switch (refusal) {
    case SendRefusal::NotMember:
      return "你不是该群成员，暂无权限发送消息";
    case SendRefusal::Dismissed:
      return "此群聊已解散";
    case SendRefusal::GroupMuted:
      return "此群聊已开启全员禁言";
    case SendRefusal::MemberMuted:
      return "你已被群主或管理员禁言";
    case SendRefusal::NotFriends:
      return "你们还不是好友，暂无权限发送消息";
  }
  // Reached only by a value outside the listed enumerators.
  return "暂无权限发送消息";
}

void register_send_api(Router& router, const SendServices& services) {
  router.add("/api/v1/message/send", Access::SignedIn,
             [services](const ApiCall& call) { return send(services, call); });
}

}  // namespace quoril
