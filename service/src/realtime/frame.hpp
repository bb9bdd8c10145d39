#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// One socket frame: a JSON object with `event`, optional `payload`, optional `ackid`.
struct Frame {
  std::string event;
  nlohmann::json payload;
  std::string ackid;
};

// Nothing when the text is not a JSON object with a string `event`.
std::optional<Frame> parse_frame(std::string_view text);
std::string frame_text(std::string_view event, const nlohmann::json& payload,
                       std::string_view ackid = {});

}  // namespace quoril
