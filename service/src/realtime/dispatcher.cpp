#include "realtime/dispatcher.hpp"

#include "realtime/frame.hpp"

namespace quoril {
namespace {

void send_error(Connection& connection, int code, const std::string& message) {
  connection.send(frame_text("event_error", {{"error_code", code}, {"error_message", message}}));
}

}  // namespace

void RealtimeDispatcher::on_open(Connection& connection) {
  connection.send(frame_text("connect", {{"uid", connection.uid()}}));
}

void RealtimeDispatcher::on_presence(std::int64_t uid) {
  background_([this, uid] {
    auto friends = contacts_.friend_ids(uid);
    // The state is read when the notice goes out, not when the change happened: two quick
    // changes whose jobs run out of order still leave the friends with the current state.
    hub_.signal(friends, "im.contact.status",
                {{"user_id", uid}, {"status", hub_.is_online(uid) ? 1 : 0}});
  });
}

void RealtimeDispatcher::on_binary(Connection& connection) {
  send_error(connection, 400, "仅支持 JSON 文本消息");
}

void RealtimeDispatcher::on_refused(Connection& connection) {
  send_error(connection, 429, "消息发送过于频繁，请稍后再试");
}

void RealtimeDispatcher::on_text(Connection& connection, std::string_view text) {
  auto parsed = parse_frame(text);
  if (auto* error = std::get_if<FrameError>(&parsed)) {
    send_error(connection, 400,
               *error == FrameError::TooDeep ? "消息嵌套层数过多"
                                             : "消息格式错误：需要包含 event 的 JSON 对象");
    return;
  }
  auto& frame = std::get<Frame>(parsed);
  if (frame.event == "ping") {
    connection.send(frame_text("pong", nullptr));
  } else if (frame.event == "pong") {
    // Answer to our own ping; receiving it already counted as activity.
  } else if (frame.event == "ack") {
    if (!frame.ackid.empty()) {
      connection.acknowledge(std::move(frame.ackid));
    }
  } else if (frame.event == "im.message.keyboard") {
    relay_keyboard(connection, frame.payload);
  } else {
    send_error(connection, 404, "未知事件：" + frame.event);
  }
}

void RealtimeDispatcher::relay_keyboard(Connection& connection, const nlohmann::json& payload) {
  auto peer = payload.is_object() ? payload.find("to_from_id") : payload.end();
  if (!payload.is_object() || peer == payload.end() || !peer->is_number_integer()) {
    send_error(connection, 400, "im.message.keyboard 缺少 to_from_id");
    return;
  }
  auto from = connection.uid();
  auto to = peer->get<std::int64_t>();
  // Clients send a typing notice every few seconds at most; more often adds nothing for the
  // receiver, so extra ones are dropped before they cost a query.
  if (to == from || !typing_.allow(from, to, TypingGate::Clock::now())) {
    return;
  }
  background_([this, from, to] {
    // Typing is only news to someone the sender already talks with; anyone else gets nothing.
    if (contacts_.share_conversation(from, to)) {
      hub_.signal({to}, "im.message.keyboard", {{"from_id", from}, {"to_from_id", to}});
    }
  });
}

}  // namespace quoril
