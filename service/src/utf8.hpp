#pragma once

#include <cstddef>
#include <string_view>

namespace quoril {

// Characters (code points) of UTF-8 text: every byte that does not continue a sequence.
inline std::size_t utf8_length(std::string_view text) {
  std::size_t characters = 0;
  for (unsigned char c : text) {
    characters += (c & 0xC0) != 0x80;
  }
  return characters;
}

}  // namespace quoril
