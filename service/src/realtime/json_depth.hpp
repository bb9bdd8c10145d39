#pragma once

#include <cstddef>
#include <string_view>

namespace quoril {

// True when no array or object in `text` nests deeper than `max_depth`. Brackets inside
// strings do not count. A linear scan without building anything, so a hostile document can be
// refused before a parser turns it into a tree that later code walks recursively (copying,
// comparing and printing a JSON tree all recurse once per level).
bool json_depth_within(std::string_view text, std::size_t max_depth);

}  // namespace quoril
