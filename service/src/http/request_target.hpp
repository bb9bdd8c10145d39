#pragma once

#include <string>
#include <string_view>

namespace quoril {

// The request line's target split at the first '?'; both parts still percent-encoded.
struct RequestTarget {
  std::string path;
  std::string query;
};

RequestTarget split_target(std::string_view target);

// The value of `key` in a query string ("a=1&b=2"), as written; empty when absent.
std::string query_value(std::string_view query, std::string_view key);

}  // namespace quoril
