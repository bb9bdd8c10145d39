#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "search/pieces.hpp"

namespace quoril::search {

// A match in a message's plain text: [begin, end) in UTF-16 code units.
struct Hit {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const Hit&) const = default;
};

// The rule that decides a result, whatever the index proposed: every term is found in `plain`
// or in `also` (what is searchable but not shown as text, such as a code message's language).
// Returns the matches in `plain`, in order and merged where they overlap; nothing when a term is
// missing or there are no terms.
std::optional<std::vector<Hit>> match(const std::vector<Term>& terms, std::string_view plain,
                                      std::string_view also = {});

}  // namespace quoril::search
