#pragma once

#include <string_view>

namespace quoril {

// MIME type for a served path, chosen by its extension (case-insensitive).
std::string_view content_type_for(std::string_view path);

}  // namespace quoril
