#pragma once

#include <charconv>
#include <stdexcept>
#include <string>

namespace quoril {

// The whole of `text` as a number of at least `min_value`; throws std::invalid_argument naming
// `flag` otherwise.
template <typename T>
T parse_number(const std::string& flag, const std::string& text, T min_value) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < min_value) {
    throw std::invalid_argument(flag + ": not a valid number: " + text);
  }
  return value;
}

}  // namespace quoril
