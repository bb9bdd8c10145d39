#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace quoril {

enum class Blank { Allowed, Refused };

// A trimmed text field of at most `max_chars` characters; ApiError(400) naming it by `label`
// (as the user knows it) when it is longer, or blank where `blank` refuses that.
std::string require_bounded(const nlohmann::json& body, const char* name, const char* label,
                            std::size_t max_chars, Blank blank);
// As require_bounded with blanks allowed, the field optional: absent or null reads as empty.
std::string optional_bounded(const nlohmann::json& body, const char* name, const char* label,
                             std::size_t max_chars);

}  // namespace quoril
