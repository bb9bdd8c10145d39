/*
 * Finds the cues of a to-do in one sentence by plain byte matching on UTF-8 text. It uses fixed
 * word lists for requests, deadlines and dates, a scan for numbered dates and clock times, a scan
 * for @mentions, and the sentence ending for questions. action_cues lowercases the sentence once
 * and runs every check on that copy, so the English words are listed in lowercase.
 */
#include "talk/action_items.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace quoril {
namespace {

constexpr std::array<std::string_view, 30> kRequestWords{
    "请",     "麻烦",      "需要",      "记得",        "务必",    "帮忙",     "帮我",     "尽快",
    "安排",   "负责",      "跟进",      "提交",        "完成",    "准备",     "处理",     "确认",
    "落实",   "别忘",      "please",    "todo",        "to do",   "need to",  "needs to", "must",
    "should", "make sure", "follow up", "action item", "can you", "could you"};

constexpr std::array<std::string_view, 14> kDeadlineWords{
    "之前", "以前", "截止",     "前完成", "前提交", "前给",     "前发",
    "到期", "最晚", "deadline", "due ",   "by end", "no later", "before "};

constexpr std::array<std::string_view, 30> kDateWords{
    "今天",     "明天",    "后天",      "今晚",   "明早",   "大后天",   "下周", "本周",
    "这周",     "周一",    "周二",      "周三",   "周四",   "周五",     "周六", "周日",
    "周末",     "星期",    "月底",      "月初",   "上午",   "下午",     "晚上", "today",
    "tomorrow", "tonight", "next week", "monday", "friday", "this week"};

// Works byte by byte, through unsigned char so that bytes above 0x7F are valid tolower arguments.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](auto word) { return text.find(word) != std::string_view::npos; });
}

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Digits followed by one of `units` (月 日 号 点), or a clock time, or an ISO date.
bool has_numbered_date(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kUnits{"月", "日", "号", "点", "时"};
  // Only the first digit of a run starts a check, because the previous byte must not be a digit.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_digit(text[at]) || (at > 0 && is_digit(text[at - 1]))) {
      continue;
    }
    auto end = at;
    while (end < text.size() && is_digit(text[end])) {
      ++end;
    }
    auto rest = text.substr(end);
    // Units compare as byte prefixes, each one a three-byte UTF-8 character. For example, in 5月20日
    // the run 5 is followed by 月.
    for (auto unit : kUnits) {
      if (rest.substr(0, unit.size()) == unit) {
        return true;
      }
    }
    // A clock time is an ASCII colon and two digits, as in 15:30. It can also be the three-byte
    // full-width colon, followed by digits at offsets 3 and 4.
    bool clock =
        (rest.size() >= 3 && rest[0] == ':' && is_digit(rest[1]) && is_digit(rest[2])) ||
        (rest.substr(0, 3) == "：" && rest.size() >= 5 && is_digit(rest[3]) && is_digit(rest[4]));
    // Exactly four digits, then a hyphen and a digit: 2024-05-20 matches at the run 2024, while
    // 12-05 does not.
    bool iso = end - at == 4 && rest.size() >= 3 && rest[0] == '-' && is_digit(rest[1]);
    if (clock || iso) {
      return true;
    }
  }
  return false;
}

bool has_mention(std::string_view text) {
  // Each @ is tried in turn. A mention needs a non-space byte after it and no ASCII letter or
  // digit before it, so @Li at the start counts and a trailing @ does not.
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    // "name@example.com" is an address, not a mention.
    bool after_word = at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]));
    bool named = at + 1 < text.size() && text[at + 1] != ' ';
    if (named && !after_word) {
      return true;
    }
  }
  return false;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

ActionCues action_cues(std::string_view sentence) {
  auto text = lower(sentence);
  auto end = std::string_view(text);
  // Trailing ASCII ! and . go first, then the full-width ！ and 。 of three bytes each. For example,
  // Can you?! is cut to can you? before the question test.
  while (!end.empty() && (end.back() == '!' || end.back() == '.')) {
    end.remove_suffix(1);
  }
  while (ends_with(end, "！") || ends_with(end, "。")) {
    end.remove_suffix(3);
  }
  ActionCues cues;
  cues.request = contains_any(text, kRequestWords);
  cues.deadline = contains_any(text, kDeadlineWords);
  cues.date = contains_any(text, kDateWords) || has_numbered_date(text);
  cues.mention = has_mention(text);
  // Only the question test uses the stripped end. The other cues search the whole lowercased text.
  cues.question =
      ends_with(end, "?") || ends_with(end, "？") || ends_with(end, "吗") || ends_with(end, "么");
  return cues;
}

}  // namespace quoril
