/*
 * Holds the checks used when a user edits a profile. Each require_* reads one body field, keeps
 * the current value where one is given and the field is absent, and throws ApiError 400 on bad
 * input. require_profile combines them into a Profile. Birthdays, picture addresses and emails are
 * also checked here for other callers.
 */
#include "api/profile_fields.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "api_error.hpp"
#include "files/media_types.hpp"
#include "files/stored_names.hpp"
#include "http/fields.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

constexpr std::size_t kMaxMotto = 500;
constexpr std::size_t kMaxAddress = 255;
constexpr std::size_t kMaxEmail = 100;
constexpr std::string_view kMediaPrefix = "/files/media/";

// A missing gender keeps the current one.
int require_gender(const nlohmann::json& body, int current) {
  auto it = body.find("gender");
  if (it == body.end()) {
    return current;
  }
  // 0 not set, 1 male, 2 female, 3 unknown.
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 3) {
    throw ApiError(400, "参数 gender 必须是 0 到 3 的整数");
  }
  return it->get<int>();
}

std::string require_motto(const nlohmann::json& body, const std::string& current) {
  if (!body.contains("motto")) {
    return current;
  }
  auto motto = require_string(body, "motto");
  // Length is counted in UTF-8 characters, so 500 Chinese characters pass even though they take
  // about 1500 bytes.
  if (utf8_length(motto) > kMaxMotto) {
    throw ApiError(400, "参数 motto 不能超过 500 个字符");
  }
  return motto;
}

// There are three outcomes: nullopt keeps the stored birthday, an empty string (from null or
// blank) clears it, and otherwise a checked date is returned.
std::optional<std::string> require_birthday(const nlohmann::json& body, std::int64_t now) {
  auto it = body.find("birthday");
  if (it == body.end()) {
    return std::nullopt;  // keep what is stored
  }
  if (it->is_null()) {
    return std::string();
  }
  auto text = require_trimmed(body, "birthday");
  if (!text.empty() && !is_birthday(text, now)) {
    throw ApiError(400, "参数 birthday 必须是 yyyy-MM-dd 格式的有效日期");
  }
  return text;
}

bool is_email_char(char c) {
  // Printable ASCII without blanks and the characters that structure a mail header.
  return c > ' ' && c < 0x7f && std::string_view("<>()[]\\,;:\"").find(c) == std::string_view::npos;
}

}  // namespace

// A missing account is reported as 401 so the client signs in again.
User require_account(AccountStore& accounts, std::int64_t uid) {
  auto user = accounts.user_by_id(uid);
  if (!user) {
    throw ApiError(401, "账号不存在，请重新登录");
  }
  return *user;
}

bool is_birthday(const std::string& text, std::int64_t now) {
  using namespace std::chrono;
  // The shape is checked first, so stoi below only ever sees digits.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return false;
  }
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  year_month_day date{year(std::stoi(text.substr(0, 4))),
                      month(static_cast<unsigned>(std::stoi(text.substr(5, 2)))),
                      day(static_cast<unsigned>(std::stoi(text.substr(8, 2))))};
  // ok() rejects dates such as 2023-02-30; years before 1900 are refused too.
  if (!date.ok() || date.year() < year(1900)) {
    return false;
  }
  // Both sides are whole UTC days, so today's date is accepted and tomorrow's is not.
  return sys_days(date) <= floor<days>(sys_seconds(seconds(now)));
}

Profile require_profile(const nlohmann::json& body, const User& current, std::int64_t now) {
  return Profile{require_nickname(body),
                 body.contains("avatar") ? require_picture_address(body, "avatar") : current.avatar,
                 require_gender(body, current.gender), require_motto(body, current.motto),
                 require_birthday(body, now)};
}

std::string require_picture_address(const nlohmann::json& body, const char* name) {
  auto address = require_trimmed(body, name);
  // An empty address is accepted, and clears the picture.
  if (address.empty()) {
    return address;
  }
  // For "/files/media/x.png", find('/', 1) is 6, so is_stored_file_path receives "media/x.png".
  bool stored = address.size() <= kMaxAddress && address.starts_with(kMediaPrefix) &&
                is_stored_file_path(std::string_view(address).substr(1 + address.find('/', 1)));
  // The extension must map to an image type; any other media kind is refused.
  auto type = stored ? media_type_for_extension(extension_of(address)) : std::nullopt;
  if (!type || type->kind != MediaKind::Image) {
    throw ApiError(400, std::string("参数 ") + name + " 必须是上传的图片地址");
  }
  return address;
}

std::string require_email(const nlohmann::json& body, const char* name) {
  auto email = require_trimmed(body, name);
  // The address is lowercased before checking, so it is also returned lowercase.
  std::transform(email.begin(), email.end(), email.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto at = email.find('@');
  // The address needs exactly one '@', not at the start, and a '.' at least two places after it;
  // for "a@.b" the search starts past the dot and fails. It may not end with '.' and has a
  // 100-byte limit.
  bool ok = !email.empty() && email.size() <= kMaxEmail && at != std::string::npos && at > 0 &&
            email.find('@', at + 1) == std::string::npos &&
            email.find('.', at + 2) != std::string::npos && email.back() != '.' &&
            std::all_of(email.begin(), email.end(), is_email_char);
  if (!ok) {
    throw ApiError(400, "邮箱格式不正确");
  }
  return email;
}

}  // namespace quoril
