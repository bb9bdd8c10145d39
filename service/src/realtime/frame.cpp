#include "realtime/frame.hpp"

namespace quoril {

std::optional<Frame> parse_frame(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    return std::nullopt;
  }
  auto event = json.find("event");
  if (event == json.end() || !event->is_string()) {
    return std::nullopt;
  }
  Frame frame{event->get<std::string>(), json.value("payload", nlohmann::json()), {}};
  if (auto ackid = json.find("ackid"); ackid != json.end() && ackid->is_string()) {
    frame.ackid = ackid->get<std::string>();
  }
  return frame;
}

std::string frame_text(std::string_view event, const nlohmann::json& payload,
                       std::string_view ackid) {
  nlohmann::json frame{{"event", event}, {"payload", payload}};
  if (!ackid.empty()) {
    frame["ackid"] = ackid;
  }
  return frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quoril
