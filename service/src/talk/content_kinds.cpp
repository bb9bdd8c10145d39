/*
 * Validates the JSON body of a message send for each composed kind and turns it into the
 * MessageContent to store: the kind constant plus an object of checked fields. Each kind function
 * either returns that or throws ApiError 400 with a message for the user. register_content_kinds
 * and register_card_kind add the functions to SendKinds by name. Text parts go through html_escape
 * before storage, and every picture or video address must pass is_media_address.
 */
#include "talk/content_kinds.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "api_error.hpp"
#include "http/fields.hpp"
#include "http/number_fields.hpp"
#include "store/message_kinds.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxTextChars = 1024;    // what the composer lets through
constexpr std::size_t kMaxMixedChars = 65535;  // all text parts of one mixed message
constexpr std::size_t kMaxCodeChars = 65535;   // the code editor's limit
constexpr std::size_t kMaxMixedParts = 100;
constexpr std::size_t kMaxMentions = 500;
// Counted in bytes, unlike the character limits above, which utf8_length measures.
constexpr std::size_t kMaxAddressBytes = 2048;
constexpr std::size_t kMaxLangBytes = 32;
constexpr std::int64_t kMaxPixels = 100000;
constexpr std::int64_t kMaxDurationSeconds = 24 * 3600;
constexpr std::size_t kMaxPlaceChars = 255;
constexpr const char* kTooLong = "发送内容超长，请分条发送";

// Strips only ASCII spaces, tabs and line breaks. All-blank input gives an empty string, and ' hi
// \n' gives 'hi'.
std::string trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::string require_address(const json& body, const char* name) {
  auto address = require_string(body, name);
  if (!is_media_address(address)) {
    throw ApiError(400, std::string("参数 ") + name + " 不是有效的地址");
  }
  return address;
}

// An absent or null field means no mentions. Otherwise it must be an array of at most kMaxMentions
// integers from 0 to kMaxSafeInteger. Repeats are dropped in first-seen order, so [3, 0, 3]
// becomes [3, 0].
json mentions_of(const json& body) {
  auto it = body.find("mentions");
  auto ids = json::array();
  if (it == body.end() || it->is_null()) {
    return ids;
  }
  if (!it->is_array() || it->size() > kMaxMentions) {
    throw ApiError(400, "参数 mentions 必须是不超过 500 个用户编号的列表");
  }
  std::vector<std::int64_t> seen;
  for (const auto& id : *it) {
    // 0 stands for everybody in the group.
    if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
        id.get<std::int64_t>() > kMaxSafeInteger) {
      throw ApiError(400, "参数 mentions 只能包含用户编号");
    }
    auto value = id.get<std::int64_t>();
    if (std::find(seen.begin(), seen.end(), value) == seen.end()) {
      seen.push_back(value);
      ids.push_back(value);
    }
  }
  return ids;
}

// The limit applies to the trimmed text, in UTF-8 characters. content keeps the escaped form for
// display, and text keeps the unescaped one.
MessageContent text_kind(const SendRequest& request) {
  auto text = trimmed(require_string(request.body, "content"));
  if (text.empty()) {
    throw ApiError(400, "消息内容不能为空");
  }
  if (utf8_length(text) > kMaxTextChars) {
    throw ApiError(400, kTooLong);
  }
  return {
      kText,
      {{"content", html_escape(text)}, {"text", text}, {"mentions", mentions_of(request.body)}}};
}

MessageContent code_kind(const SendRequest& request) {
  auto lang = require_trimmed(request.body, "lang");
  // Only letters, digits and - _ + # are allowed, as in c++, c# or objective-c.
  bool plain = std::all_of(lang.begin(), lang.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '+' || c == '#';
  });
  if (lang.empty() || lang.size() > kMaxLangBytes || !plain) {
    throw ApiError(400, "参数 lang 不是有效的语言");
  }
  // The code is stored as sent, neither trimmed nor escaped. Trimming only decides whether it is
  // blank.
  auto code = require_string(request.body, "code");
  if (trimmed(code).empty()) {
    throw ApiError(400, "代码内容不能为空");
  }
  if (utf8_length(code) > kMaxCodeChars) {
    throw ApiError(400, "代码内容不能超过 65535 个字符");
  }
  return {kCode, {{"lang", lang}, {"code", code}}};
}

MessageContent image_kind(const SendRequest& request) {
  const auto& body = request.body;
  return {kImage,
          {{"url", require_address(body, "url")},
           {"width", optional_int(body, "width", 0, kMaxPixels, 0)},
           {"height", optional_int(body, "height", 0, kMaxPixels, 0)},
           {"size", optional_int(body, "size", 0, kMaxSafeInteger, 0)}}};
}

MessageContent video_kind(const SendRequest& request) {
  const auto& body = request.body;
  // An absent or empty cover is stored as an empty string. Any other value must pass as an
  // address.
  auto cover = body.contains("cover") && body["cover"] != "" ? require_address(body, "cover") : "";
  return {kVideo,
          {{"url", require_address(body, "url")},
           {"cover", cover},
           {"duration", optional_int(body, "duration", 0, kMaxDurationSeconds, 0)},
           {"size", optional_int(body, "size", 0, kMaxSafeInteger, 0)}}};
}

MessageContent mixed_kind(const SendRequest& request) {
  auto it = request.body.find("items");
  // There must be 1 to kMaxMixedParts parts, each an object of type 1 for text or 3 for a picture.
  // Type 2 passes require_int's range and is refused in the last branch.
  if (it == request.body.end() || !it->is_array() || it->empty() || it->size() > kMaxMixedParts) {
    throw ApiError(400, "参数 items 必须是 1 到 100 个图文片段的列表");
  }
  auto items = json::array();
  std::size_t chars = 0;
  for (const auto& part : *it) {
    if (!part.is_object()) {
      throw ApiError(400, "参数 items 的片段必须是对象");
    }
    auto type = require_int(part, "type", 1, 3);
    if (type == 3) {
      items.push_back({{"type", 3}, {"content", require_address(part, "content")}});
    } else if (type == 1) {
      auto text = require_string(part, "content");
      if (trimmed(text).empty()) {
        continue;  // a blank line between two pictures says nothing
      }
      // Counted untrimmed and summed over all text parts. The total is checked against
      // kMaxMixedChars only after the loop.
      chars += utf8_length(text);
      items.push_back({{"type", 1}, {"content", html_escape(text)}});
    } else {
      throw ApiError(400, "参数 items 的片段类型只能是文字或图片");
    }
  }
  if (chars > kMaxMixedChars) {
    throw ApiError(400, kTooLong);
  }
  // Parts that were all blank text leave nothing, and that is refused like an empty text message.
  if (items.empty()) {
    throw ApiError(400, "消息内容不能为空");
  }
  return {kMixed, {{"items", std::move(items)}}};
}

double require_degrees(const json& body, const char* name, double limit) {
  auto it = body.find(name);
  // The negated comparison also refuses NaN, for which every comparison is false. Latitude 90
  // passes and 90.5 does not.
  if (it == body.end() || !it->is_number() || !(std::abs(it->get<double>()) <= limit)) {
    throw ApiError(400, std::string("参数 ") + name + " 不是有效的坐标");
  }
  return it->get<double>();
}

MessageContent location_kind(const SendRequest& request) {
  const auto& body = request.body;
  auto latitude = require_degrees(body, "latitude", 90);
  auto longitude = require_degrees(body, "longitude", 180);
  std::string description;
  // The description is optional: absent or null leaves it empty, which passes the length check.
  if (body.contains("description") && !body["description"].is_null()) {
    description = trimmed(require_string(body, "description"));
  }
  if (utf8_length(description) > kMaxPlaceChars) {
    throw ApiError(400, "位置描述不能超过 255 个字符");
  }
  return {kLocation,
          {{"latitude", latitude}, {"longitude", longitude}, {"description", description}}};
}

}  // namespace

// Works per byte. The bytes of a multi-byte UTF-8 character never equal these ASCII characters and
// pass through unchanged, so a<b becomes a&lt;b.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool is_media_address(std::string_view address) {
  if (address.empty() || address.size() > kMaxAddressBytes) {
    return false;
  }
  // No blanks or control characters: they have no place in an address and let text pass
  // itself off as one.
  if (std::any_of(address.begin(), address.end(),
                  [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
    return false;
  }
  auto lower = std::string(address.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  bool web = (lower.starts_with("https://") && address.size() > 8) ||
             (lower.starts_with("http://") && address.size() > 7);
  // A path must start with a single slash. //host/a.png would name another host and is refused.
  bool own_path = address.front() == '/' && !address.starts_with("//");
  return web || own_path;
}

void register_content_kinds(SendKinds& kinds) {
  kinds.add("text", text_kind);
  kinds.add("code", code_kind);
  kinds.add("image", image_kind);
  kinds.add("mixed", mixed_kind);
  kinds.add("video", video_kind);
  kinds.add("location", location_kind);
}

void register_card_kind(SendKinds& kinds, AccountStore& accounts, ContactStore& contacts) {
  // The lambda holds accounts and contacts by reference, so both must outlive kinds.
  kinds.add("card", [&accounts, &contacts](const SendRequest& request) -> MessageContent {
    auto user_id = require_id(request.body, "user_id");
    // Only people the sender knows: a card must not reveal who is behind any number.
    auto user = user_id == request.uid || contacts.contact(request.uid, user_id)
                    ? accounts.user_by_id(user_id)
                    : std::nullopt;
    // A missing user and one who is not a contact get the same error, so the answer cannot tell
    // them apart.
    if (!user) {
      throw ApiError(400, "名片中的用户不存在或不是你的好友");
    }
    // The nickname and avatar are copied as they are now, so later changes never reach the stored
    // card.
    return {kCard, {{"user_id", user->id}, {"nickname", user->nickname}, {"avatar", user->avatar}}};
  });
}

}  // namespace quoril
