#pragma once

#include <cstddef>
#include <string_view>

namespace quoril {

// How much request body a path may carry, and whether it goes to disk instead of memory.
// Known before the body is read, from the request line alone.
struct BodyLimit {
  std::size_t max_bytes;
  bool to_file;
};

// Upload routes have their own entries; every other path gets `default_bytes` in memory.
BodyLimit body_limit_for(std::string_view path, std::size_t default_bytes);

}  // namespace quoril
