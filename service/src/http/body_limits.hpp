#pragma once

#include <cstddef>
#include <string_view>

namespace quoril {

// How much request body a request may carry, and whether it goes to disk instead of memory.
// Known before the body is read, from the request line alone.
struct BodyLimit {
  std::size_t max_bytes;
  bool to_file;
  // What the body carries is kept as the user's own file, so its declared size must fit in
  // what is left of his storage quota.
  bool counts_to_quota = false;
};

// POSTs to upload routes have their own entries; every other request gets `default_bytes` in
// memory (only a POST uploads: a preflight or a stray method on an upload path takes no file).
BodyLimit body_limit_for(std::string_view method, std::string_view path, std::size_t default_bytes);

}  // namespace quoril
