/*
 * Parses client frames after a depth check and builds the text of outgoing frames.
 */
#include "realtime/frame.hpp"

#include "realtime/json_depth.hpp"

namespace quoril {

std::variant<Frame, FrameError> parse_frame(std::string_view text) {
  // Runs first, so deeply nested input never reaches the parser.
  if (!json_depth_within(text, kMaxFrameDepth)) {
    return FrameError::TooDeep;
  }
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    return FrameError::NotAnEvent;
  }
  auto event = json.find("event");
  if (event == json.end() || !event->is_string()) {
    return FrameError::NotAnEvent;
  }
  Frame frame{std::move(event->get_ref<std::string&>()), nullptr, {}};
  if (auto payload = json.find("payload"); payload != json.end()) {
    frame.payload = std::move(*payload);
  }
  // A non-string ackid is ignored rather than rejected, which leaves the frame without one.
  if (auto ackid = json.find("ackid"); ackid != json.end() && ackid->is_string()) {
    frame.ackid = std::move(ackid->get_ref<std::string&>());
  }
  return frame;
}

std::string frame_text(std::string_view event, const nlohmann::json& payload,
                       std::string_view ackid) {
  nlohmann::json frame{{"event", event}, {"payload", payload}};
  if (!ackid.empty()) {
    frame["ackid"] = ackid;
  }
  // Replace mode substitutes invalid UTF-8 in strings instead of throwing, so a payload carrying
  // such bytes still yields a frame.
  return frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quoril
