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

void RealtimeDispatcher::on_binary(Connection& connection) {
  send_error(connection, 400, "仅支持 JSON 文本消息");
}

void RealtimeDispatcher::on_text(Connection& connection, std::string_view text) {
  auto frame = parse_frame(text);
  if (!frame) {
    send_error(connection, 400, "消息格式错误：需要包含 event 的 JSON 对象");
    return;
  }
  if (frame->event == "ping") {
    connection.send(frame_text("pong", nullptr));
  } else if (frame->event == "pong") {
    // Answer to our own ping; receiving it already counted as activity.
  } else if (frame->event == "ack") {
    if (!frame->ackid.empty()) {
      connection.acknowledge(frame->ackid);
    }
  } else if (frame->event == "im.message.keyboard") {
    relay_keyboard(connection, frame->payload);
  } else {
    send_error(connection, 404, "未知事件：" + frame->event);
  }
}

void RealtimeDispatcher::relay_keyboard(Connection& connection, const nlohmann::json& payload) {
  auto peer = payload.is_object() ? payload.find("to_from_id") : payload.end();
  if (!payload.is_object() || peer == payload.end() || !peer->is_number_integer()) {
    send_error(connection, 400, "im.message.keyboard 缺少 to_from_id");
    return;
  }
  auto peer_id = peer->get<std::int64_t>();
  // Typing is only news to someone the sender already talks with; anyone else gets nothing.
  if (peer_id == connection.uid() || !contacts_.share_conversation(connection.uid(), peer_id)) {
    return;
  }
  hub_.publish({peer_id}, "im.message.keyboard",
               {{"from_id", connection.uid()}, {"to_from_id", peer_id}});
}

}  // namespace quoril
