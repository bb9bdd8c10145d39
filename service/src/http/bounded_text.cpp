/*
 * Checks trimmed JSON text fields for blankness and for a length counted in characters, throwing
 * ApiError 400 with a message built from the caller's label.
 */
#include "http/bounded_text.hpp"

#include "api_error.hpp"
#include "http/fields.hpp"
#include "utf8.hpp"

namespace quoril {

std::string require_bounded(const nlohmann::json& body, const char* name, const char* label,
                            std::size_t max_chars, Blank blank) {
  auto text = require_trimmed(body, name);
  if (text.empty() && blank == Blank::Refused) {
    throw ApiError(400, std::string(label) + "不能为空");
  }
  // utf8_length counts characters, not bytes, so a limit of 10 admits ten CJK characters that take
  // 30 bytes.
  if (utf8_length(text) > max_chars) {
    throw ApiError(400, std::string(label) + "最多 " + std::to_string(max_chars) + " 个字");
  }
  return text;
}

std::string optional_bounded(const nlohmann::json& body, const char* name, const char* label,
                             std::size_t max_chars) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) {
    return {};
  }
  return require_bounded(body, name, label, max_chars, Blank::Allowed);
}

}  // namespace quoril
