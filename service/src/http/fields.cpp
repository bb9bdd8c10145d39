/*
 * Reads and validates single fields of a JSON request body, throwing ApiError with status 400 and
 * a message for the user when a field is absent, has the wrong type or breaks its rules. The
 * nickname and mobile readers build on require_string. decrypt_new_password works on the text that
 * require_encrypted returns.
 */
#include "http/fields.hpp"

#include "api_error.hpp"
#include "security/password.hpp"
#include "utf8.hpp"

namespace quoril {

bool is_mobile(const std::string& text) {
  // Accepts exactly eleven ASCII digits starting with '1': "13800000000" passes, while
  // "23800000000" or a twelve-digit number fails. The size test comes first, so text[0] is never
  // read on empty text.
  if (text.size() != 11 || text[0] != '1') {
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

std::string require_string(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  // Absent and null are both treated as missing. A value that is present but of another type, such
  // as a number or false, gets the separate type message.
  if (it == body.end() || it->is_null()) {
    throw ApiError(400, std::string("缺少参数：") + name);
  }
  if (!it->is_string()) {
    throw ApiError(400, std::string("参数 ") + name + " 必须是字符串");
  }
  return it->get<std::string>();
}

std::string require_trimmed(const nlohmann::json& body, const char* name) {
  auto text = require_string(body, name);
  auto first = text.find_first_not_of(" \t\r\n");
  // Text that is all blanks trims to empty instead of throwing. Callers such as require_nickname
  // decide whether empty is allowed.
  if (first == std::string::npos) {
    return {};
  }
  // For "  Ann \n", first is 2 and the last non-blank index is 4, so substr(2, 3) yields "Ann".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string require_nickname(const nlohmann::json& body) {
  constexpr std::size_t kMaxNickname = 30;
  auto nickname = require_trimmed(body, "nickname");
  if (nickname.empty()) {
    throw ApiError(400, "昵称不能为空");
  }
  // Length is counted in UTF-8 characters, not bytes, so 30 Chinese characters (90 bytes) still
  // pass.
  if (utf8_length(nickname) > kMaxNickname) {
    throw ApiError(400, "昵称不能超过 30 个字符");
  }
  return nickname;
}

std::string require_mobile(const nlohmann::json& body, const char* name) {
  auto mobile = require_string(body, name);
  if (!is_mobile(mobile)) {
    throw ApiError(400, "手机号格式不正确");
  }
  return mobile;
}

std::string require_encrypted(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) {
    throw ApiError(400, std::string("缺少参数：") + name);
  }
  // The client sends false when it could not encrypt (for example a password over 245 bytes).
  if (!it->is_string()) {
    throw ApiError(400, "密码无法加密，请刷新页面后重试");
  }
  return it->get<std::string>();
}

std::string decrypt_new_password(const ServiceKeys& keys, const std::string& encrypted) {
  auto password = keys.decrypt(encrypted);
  // A failed decryption is a 400 asking the user to refresh, because the page would then load the
  // current public key.
  if (!password) {
    throw ApiError(400, "密码无法解密，请刷新页面后重试");
  }
  // The minimum is compared against a character count, not a byte count.
  if (utf8_length(*password) < kMinPasswordLength) {
    throw ApiError(400, "密码至少需要 6 个字符");
  }
  return *password;
}

}  // namespace quoril
