/*
 * Builds the session list's one-line message summaries: a text message shows its own content cut
 * to kSummaryChars characters, and every other kind shows a fixed bracketed label.
 */
#include "store/message_kinds.hpp"

#include <nlohmann/json.hpp>

namespace quoril {
namespace {

constexpr std::size_t kSummaryChars = 100;

// The cases follow the MessageKind numbers. Any number not listed gets the unknown-message label.
std::string_view kind_summary(int msg_type) {
  switch (msg_type) {
    case 1:
      return "[文本消息]";
    case 2:
      return "[代码消息]";
    case 3:
      return "[图片消息]";
    case 4:
      return "[语音消息]";
    case 5:
      return "[视频消息]";
    case 6:
      return "[文件消息]";
    case 7:
      return "[位置消息]";
    case 8:
      return "[名片消息]";
    case 9:
      return "[转发消息]";
    case 10:
      return "[登录消息]";
    case 11:
      return "[投票消息]";
    case 12:
      return "[图文消息]";
    case 13:
      return "[群公告]";
    case 1000:
      return "[系统消息]";
    case 1101:
      return "[创建群消息]";
    case 1102:
      return "[加入群消息]";
    case 1103:
      return "[退出群消息]";
    case 1104:
      return "[踢出群消息]";
    case 1105:
      return "[撤回消息]";
    case 1106:
      return "[群解散消息]";
    case 1107:
      return "[群禁言消息]";
    case 1108:
      return "[群解除禁言消息]";
    case 1109:
      return "[群成员禁言消息]";
    case 1110:
      return "[群成员解除禁言消息]";
    default:
      return "[未知消息]";
  }
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string shorten_text(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  std::size_t end = 0;
  // Each pass takes one lead byte and all of its continuation bytes, so chars counts code points.
  // For 你好 (three bytes each) with max_chars 1, end stops at 3.
  while (end < text.size()) {
    if (chars == max_chars) {
      break;
    }
    ++end;
    while (end < text.size() && is_continuation(text[end])) {
      ++end;
    }
    ++chars;
  }
  auto cut = text.substr(0, end);
  // For "a&amp;b" with max_chars 3, the cut is "a&a". Its '&' has no ';' after it and lies 2 bytes
  // from the end, so the cut shrinks to "a". An '&' 10 or more bytes back is kept.
  if (end < text.size()) {
    // A trailing "&am" of a cut "&amp;" would show as garbage; drop the partial entity.
    auto amp = cut.rfind('&');
    if (amp != std::string_view::npos && cut.find(';', amp) == std::string_view::npos &&
        cut.size() - amp < 10) {
      cut = cut.substr(0, amp);
    }
  }
  return std::string(cut);
}

std::string message_summary(int msg_type, std::string_view extra) {
  if (msg_type == kText) {
    // Parsing without exceptions yields a discarded value on malformed JSON. That value is not an
    // object, so a broken body, like one without a string content, falls back to the kind label.
    auto body = nlohmann::json::parse(extra, nullptr, false);
    if (body.is_object() && body.contains("content") && body["content"].is_string()) {
      return shorten_text(body["content"].get_ref<const std::string&>(), kSummaryChars);
    }
  }
  return std::string(kind_summary(msg_type));
}

}  // namespace quoril
