#pragma once

#include <string_view>

namespace quoril {

// MIME type for a served path, chosen by its extension (case-insensitive). Shared by the
// shell's embedded files and the service's static files so both serve the same types.
std::string_view content_type_for(std::string_view path);

}  // namespace quoril
