#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>

// Parameters of a header value, written over any character traits so that a test can count the
// comparisons they make: a part's header is request data, and a scan that searched the rest of
// it again at every ';' would do work quadratic in its length.

namespace quoril::http_header {

template <class Traits>
std::basic_string_view<char, Traits> trim(std::basic_string_view<char, Traits> text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The parameters of a value such as "form-data; name=\"a\"; filename=\"b.png\"", names in lower
// case. Quoted values may hold ';' and backslash escapes; a segment without '=' is skipped.
// Every character is looked at a bounded number of times.
template <class Traits>
std::map<std::string, std::string> params(std::basic_string_view<char, Traits> value) {
  using View = std::basic_string_view<char, Traits>;
  std::map<std::string, std::string> found;
  std::size_t i = value.find(';');
  while (i != View::npos && i < value.size()) {
    ++i;
    auto segment_end = std::min(value.find(';', i), value.size());
    auto eq = value.substr(0, segment_end).find('=', i);
    if (eq == View::npos) {
      i = segment_end;
      continue;
    }
    auto raw_name = trim(value.substr(i, eq - i));
    std::string name(raw_name.data(), raw_name.size());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t j = eq + 1;
    while (j < value.size() && (value[j] == ' ' || value[j] == '\t')) {
      ++j;
    }
    std::string parsed;
    if (j < value.size() && value[j] == '"') {
      for (++j; j < value.size() && value[j] != '"'; ++j) {
        if (value[j] == '\\' && j + 1 < value.size()) {
          ++j;
        }
        parsed.push_back(value[j]);
      }
      i = j < value.size() ? value.find(';', j) : View::npos;
    } else {
      auto text = trim(value.substr(j, segment_end - j));
      parsed.assign(text.data(), text.size());
      i = segment_end;
    }
    found.emplace(std::move(name), std::move(parsed));
  }
  return found;
}

}  // namespace quoril::http_header
