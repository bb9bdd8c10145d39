#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace quoril {

// Deeper frames are refused unparsed; real events nest a handful of levels.
inline constexpr std::size_t kMaxFrameDepth = 32;

// One socket frame: a JSON object with `event`, optional `payload`, optional `ackid`.
struct Frame {
  std::string event;
  nlohmann::json payload;
  std::string ackid;
};

enum class FrameError {
  NotAnEvent,  // not a JSON object with a string `event`
  TooDeep,     // nested deeper than kMaxFrameDepth
};

std::variant<Frame, FrameError> parse_frame(std::string_view text);
std::string frame_text(std::string_view event, const nlohmann::json& payload,
                       std::string_view ackid = {});

}  // namespace quoril
