#include "url_pattern.h"

#include <algorithm>
#include <cctype>

namespace quoril {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with single backtrack point: linear enough for URL-sized input.
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

bool url_matches_any(const std::vector<std::string>& patterns, std::string_view url) {
  // Whitespace and control characters are never part of a URL we launch; they are how
  // argument smuggling into the desktop's handlers starts.
  const bool clean = std::none_of(url.begin(), url.end(), [](unsigned char ch) {
    return std::iscntrl(ch) != 0 || std::isspace(ch) != 0;
  });
  if (!clean || url.empty())
    return false;
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob_match(p, url); });
}

bool url_has_origin(std::string_view url, std::string_view origin) {
  if (origin.empty() || !url.starts_with(origin))
    return false;
  if (url.size() == origin.size())
    return true;
  const char next = url[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string origin_of(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0)
    return {};
  const auto end = url.find_first_of("/?#", sep + 3);
  const auto origin = url.substr(0, end);
  return origin.size() == sep + 3 ? std::string() : std::string(origin);
}

}  // namespace quoril
