/*
 * Parses version text into three numbers plus a list of pre-release identifiers, then orders two
 * versions by core numbers first and pre-release second. Build metadata is ignored, and text that
 * does not parse makes the comparison return nothing.
 */
#include "version.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace quoril {
namespace {

struct Version {
  std::uint64_t core[3]{};
  std::vector<std::string_view> pre;
};

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  // "1..2" splits into "1", "" and "2". The last part is always pushed, so empty input yields one
  // empty part.
  for (auto at = s.find(sep); at != std::string_view::npos; at = s.find(sep)) {
    parts.push_back(s.substr(0, at));
    s.remove_prefix(at + 1);
  }
  parts.push_back(s);
  return parts;
}

std::optional<std::uint64_t> number(std::string_view s) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Rejects empty text, signs, trailing characters and values beyond 64 bits. Leading zeros pass,
  // so "01" reads as 1.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return n;
}

std::optional<Version> parse(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
    text.remove_prefix(1);
  // Everything from the first '+' is dropped, so "1.2.3+7" equals "1.2.3".
  text = text.substr(0, text.find('+'));
  Version v;
  const auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    v.pre = split(text.substr(dash + 1), '.');
    for (auto id : v.pre) {
      if (id.empty())
        return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  const auto parts = split(text, '.');
  if (parts.size() != 3)
    return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    auto n = number(parts[i]);
    if (!n)
      return std::nullopt;
    v.core[i] = *n;
  }
  return v;
}

int sign(auto a, auto b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Pre-release identifiers: numbers below words, numbers by value, words by text; a longer
// list wins a tie. A version without them is newer than any of its pre-releases.
int compare_pre(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  if (a.empty() || b.empty())
    return sign(b.size(), a.size());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto na = number(a[i]), nb = number(b[i]);
    int c = 0;
    if (na && nb)
      c = sign(*na, *nb);
    else if (na || nb)
      c = na ? -1 : 1;
    else
      c = a[i].compare(b[i]) < 0 ? -1 : (a[i] == b[i] ? 0 : 1);
    if (c != 0)
      return c;
  }
  // When all shared identifiers are equal, the longer list wins: "1.0.0-alpha" is older than
  // "1.0.0-alpha.1".
  return sign(a.size(), b.size());
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  const auto va = parse(a), vb = parse(b);
  if (!va || !vb)
    return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    if (va->core[i] != vb->core[i])
      return sign(va->core[i], vb->core[i]);
  }
  return compare_pre(va->pre, vb->pre);
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const auto c = compare_versions(candidate, current);
  // Unparseable text on either side counts as not newer.
  return c && *c > 0;
}

}  // namespace quoril
