#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quoril {

// Maps a URL path onto a regular file under `root`. Encoded or literal "..", backslashes, NUL
// bytes and symlinks leading outside the root all resolve to nothing.
std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root,
                                                    std::string_view url_path);

std::string content_type_for(const std::filesystem::path& file);

// True when the last path segment has a file extension ("/assets/app.js", not "/message").
bool looks_like_asset(std::string_view url_path);

}  // namespace quoril
