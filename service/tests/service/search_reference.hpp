#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quoril::test {

// What a message offers to search: the text shown, and what is searchable besides (a code
// message's language).
struct SearchText {
  std::string plain;
  std::string also;
};

// The matching rule written out plainly, apart from the service's code, for the characters the
// tests use (ASCII and full-width Latin, common ideographs, emoji): every blank- or
// punctuation-separated part of the keyword must be found, a Latin word as the start of a word,
// ideographs as a substring, an emoji as itself. The matches in `plain` as [begin, end) in
// UTF-16 units, merged where they overlap; nothing when a part is missing.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> reference_match(
    const std::string& keyword, const SearchText& text);

}  // namespace quoril::test
