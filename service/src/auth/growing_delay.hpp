#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "auth/expiring_map.hpp"

namespace quoril {

// Failures per key: the first `free_failures - 1` cost nothing; from then on each failure
// blocks the key for a delay that doubles from `base` up to `max`. A key is forgotten
// `forget_after` seconds after its last failure. Not thread-safe: the owner locks.
class GrowingDelay {
 public:
  struct Rule {
    int free_failures;
    std::int64_t base;
    std::int64_t max;
    std::int64_t forget_after;
  };

  explicit GrowingDelay(Rule rule) : rule_(rule) {}

  // Seconds left on the key's current delay, if any.
  std::optional<std::int64_t> blocked_for(const std::string& key, std::int64_t now);
  void failure(const std::string& key, std::int64_t now);
  void clear(const std::string& key) { entries_.erase(key); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    int failures = 0;
    std::int64_t blocked_until = 0;
  };

  Rule rule_;
  ExpiringMap<Entry> entries_;
};

}  // namespace quoril
