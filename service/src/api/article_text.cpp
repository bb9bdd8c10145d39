/*
 * Derives plain text from a note's markdown. note_abstract walks the text one byte at a time. It
 * drops images and link targets entirely, skips markup characters, and folds whitespace and table
 * pipes into single spaces. It then trims trailing spaces and cuts the result to a character
 * count. first_image scans each `![...](` in turn and returns the first address that
 * `safe_image_address` accepts.
 */
#include "api/article_text.hpp"

#include <cctype>

namespace quoril {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Position just past the ')' that closes a "(" at `open`, or npos.
std::size_t past_target(std::string_view text, std::size_t open) {
  // `open` must point at a '('. The target then runs to the first ')' after it, with no nesting.
  if (open >= text.size() || text[open] != '(') {
    return std::string_view::npos;
  }
  auto close = text.find(')', open);
  return close == std::string_view::npos ? close : close + 1;
}

bool safe_image_address(std::string_view url) {
  auto lower = std::string(url.substr(0, 8));
  for (auto& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // A path on this service is allowed, but "//" is refused, since it would name another host.
  return lower.starts_with("https://") || lower.starts_with("http://") ||
         (url.starts_with("/") && !url.starts_with("//"));
}

}  // namespace

std::string note_abstract(std::string_view markdown, std::size_t max_characters) {
  std::string text;
  for (std::size_t i = 0; i < markdown.size();) {
    char c = markdown[i];
    // An image without `](...)` falls through: its '!' is kept as text and its '[' is skipped
    // below.
    if (c == '!' && i + 1 < markdown.size() && markdown[i + 1] == '[') {
      // A picture says nothing in plain text: drop it with its alt text and address.
      auto close = markdown.find(']', i);
      auto end = close == std::string_view::npos ? close : past_target(markdown, close + 1);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    // A ']' not followed by a target is simply dropped.
    if (c == ']') {
      // A link keeps its words and loses its address.
      auto end = past_target(markdown, i + 1);
      i = end == std::string_view::npos ? i + 1 : end;
      continue;
    }
    if (c == '#' || c == '>' || c == '*' || c == '`' || c == '~' || c == '[' || c == '_') {
      ++i;
      continue;
    }
    if (is_blank(c) || c == '|') {  // table cells read as words apart
      if (!text.empty() && text.back() != ' ') {
        text += ' ';
      }
      ++i;
      continue;
    }
    text += c;
    ++i;
  }
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only UTF-8 lead bytes are counted. With max 2 and "héllo", 'h' counts 1 and 'é' counts 2,
    // then 'l' at byte 3 matches, so the result is "hé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == max_characters) {
      text.resize(i);
      break;
    }
  }
  return text;
}

std::string first_image(std::string_view markdown) {
  for (auto start = markdown.find("!["); start != std::string_view::npos;
       start = markdown.find("![", start + 2)) {
    auto close = markdown.find(']', start);
    if (close == std::string_view::npos || close + 1 >= markdown.size() ||
        markdown[close + 1] != '(') {
      continue;
    }
    // The address ends at ')' or at any whitespace, so a title after a space is left out. An
    // address with no end is skipped.
    auto end = markdown.find_first_of(") \t\r\n", close + 2);
    if (end == std::string_view::npos) {
      continue;
    }
    auto url = markdown.substr(close + 2, end - close - 2);
    if (safe_image_address(url)) {
      return std::string(url);
    }
  }
  return {};
}

}  // namespace quoril
