#pragma once

#include <cstddef>
#include <string>

namespace quoril {

// Character traits that count every character comparison the string view algorithms make, so
// the work of a scan is measured in steps rather than in time a busy machine makes unreliable.
struct CountingTraits : std::char_traits<char> {
  static inline std::size_t steps = 0;

  static bool eq(char a, char b) {
    ++steps;
    return a == b;
  }
  static int compare(const char* a, const char* b, std::size_t n) {
    steps += n;
    return std::char_traits<char>::compare(a, b, n);
  }
  static const char* find(const char* s, std::size_t n, char c) {
    for (std::size_t i = 0; i < n; ++i) {
      ++steps;
      if (s[i] == c) {
        return s + i;
      }
    }
    return nullptr;
  }
};

}  // namespace quoril
