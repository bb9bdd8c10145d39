#pragma once

#include <string>
#include <string_view>

#include "api/send_kinds.hpp"

namespace quoril {

// The kinds people compose: text, code, image, mixed (text and pictures), video.
void register_content_kinds(SendKinds& kinds);

// Text as it is stored for display: & < > ' " written as entities, nothing else changed.
std::string html_escape(std::string_view text);

// An address a picture or video may be shown from: http(s), or a path on this service.
bool is_media_address(std::string_view address);

}  // namespace quoril
