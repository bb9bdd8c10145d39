#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

// The scans behind note_abstract and first_image, written over any character traits so that a
// test can count every comparison they make: a note is request data of up to megabytes, and a
// scan that searches the rest of the note again at every "![" or "](" would hold a worker for
// seconds on a note of nothing else.

namespace quoril::note_text {

// The first of `marks` at or after a position. The scans ask for positions that only move
// forward, so remembering the last answer means each part of the note is searched once, however
// many openings ask for the same closing mark.
template <class Traits>
class NextMark {
 public:
  using View = std::basic_string_view<char, Traits>;

  NextMark(View text, View marks) : text_(text), marks_(marks) {}

  std::size_t at_or_after(std::size_t from) {
    bool known = searched_from_ != View::npos && from >= searched_from_ &&
                 (found_ == View::npos || found_ >= from);
    if (!known) {
      searched_from_ = from;
      found_ = marks_.size() == 1 ? text_.find(marks_[0], from) : text_.find_first_of(marks_, from);
    }
    return found_;
  }

 private:
  View text_;
  View marks_;
  std::size_t searched_from_ = View::npos;  // nothing searched yet
  std::size_t found_ = View::npos;
};

inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <class Traits>
bool safe_image_address(std::basic_string_view<char, Traits> url) {
  std::string lower(url.data(), std::min<std::size_t>(url.size(), 8));
  for (auto& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower.starts_with("https://") || lower.starts_with("http://") ||
         (url.starts_with("/") && !url.starts_with("//"));
}

template <class Traits>
std::string abstract(std::basic_string_view<char, Traits> markdown, std::size_t max_characters) {
  using View = std::basic_string_view<char, Traits>;
  NextMark<Traits> next_bracket(markdown, "]");
  NextMark<Traits> next_paren(markdown, ")");
  // Position just past the ')' that closes a "(" at `open`, or npos.
  auto past_target = [&](std::size_t open) {
    if (open >= markdown.size() || markdown[open] != '(') {
      return View::npos;
    }
    auto close = next_paren.at_or_after(open);
    return close == View::npos ? close : close + 1;
  };
  std::string text;
  for (std::size_t i = 0; i < markdown.size();) {
    char c = markdown[i];
    if (c == '!' && i + 1 < markdown.size() && markdown[i + 1] == '[') {
      // A picture says nothing in plain text: drop it with its alt text and address.
      auto close = next_bracket.at_or_after(i);
      auto end = close == View::npos ? close : past_target(close + 1);
      if (end != View::npos) {
        i = end;
        continue;
      }
    }
    if (c == ']') {
      // A link keeps its words and loses its address.
      auto end = past_target(i + 1);
      i = end == View::npos ? i + 1 : end;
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
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == max_characters) {
      text.resize(i);
      break;
    }
  }
  return text;
}

template <class Traits>
std::string first_image(std::basic_string_view<char, Traits> markdown) {
  using View = std::basic_string_view<char, Traits>;
  NextMark<Traits> next_bracket(markdown, "]");
  NextMark<Traits> next_address_end(markdown, ") \t\r\n");
  for (auto start = markdown.find("!["); start != View::npos;
       start = markdown.find("![", start + 2)) {
    auto close = next_bracket.at_or_after(start);
    if (close == View::npos) {
      break;  // no picture can close after this one either
    }
    if (close + 1 >= markdown.size() || markdown[close + 1] != '(') {
      continue;
    }
    auto end = next_address_end.at_or_after(close + 2);
    if (end == View::npos) {
      break;  // nor can an address end
    }
    auto url = markdown.substr(close + 2, end - close - 2);
    if (safe_image_address(url)) {
      return {url.data(), url.size()};
    }
  }
  return {};
}

}  // namespace quoril::note_text
